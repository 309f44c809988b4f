#include "HostText.h"

HostAndPort parseHostText(const QString &text)
{
    const HostAndPort whole{text, 9910};
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || text.contains(u']') || text.count(u':') > 1)
        return whole;
    const QString portText = text.mid(colon + 1);
    if (portText.isEmpty() || portText.size() > 5)
        return whole;
    for (QChar c : portText) {
        if (c < u'0' || c > u'9')
            return whole;
    }
    const int port = portText.toInt();
    if (port > 65535)
        return whole;
    return {text.left(colon), quint16(port)};
}
