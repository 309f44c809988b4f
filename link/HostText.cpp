#include "HostText.h"

#include <QStringList>
#include <QUrl>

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

namespace {

// A bare IPv6 address, with or without a zone ("fe80::1%eth0").
bool ipv6(const QString &text)
{
    const qsizetype percent = text.indexOf(u'%');
    if (percent == 0 || percent == text.size() - 1)
        return false;
    QUrl url;
    url.setHost(percent < 0 ? text : text.left(percent), QUrl::StrictMode);
    return url.isValid() && url.host().contains(u':') && (percent < 0 || !text.mid(percent + 1).contains(u'%'));
}

bool digitsAndDots(const QString &text)
{
    for (QChar c : text)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return true;
}

// Four decimal numbers 0…255. Leading zeros are refused: the system would read
// "010" as octal 8 and reach another device than the one typed.
bool dottedQuad(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p.startsWith(u'0')) || p.toInt() > 255)
            return false;
    }
    return true;
}

// Labels of letters, digits, hyphens (and underscores, which resolvers accept), after
// the international form of the name is taken.
bool dnsName(const QString &text)
{
    QString ace = QString::fromLatin1(QUrl::toAce(text));
    if (ace.isEmpty() || ace.size() > 254)
        return false;
    if (ace.endsWith(u'.'))
        ace.chop(1);
    for (const QString &label : ace.split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label) {
            const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                            || c == u'-' || c == u'_';
            if (!ok)
                return false;
        }
    }
    return true;
}

} // namespace

HostTextFault hostTextFault(const QString &text)
{
    if (text.contains(u'[') || text.contains(u']'))
        return HostTextFault::characters;
    const qsizetype colons = text.count(u':');
    if (colons > 1) {
        // Only a bare IPv6 address: the link takes such text whole, so brackets or a
        // port after it would become part of the name it looks up.
        return ipv6(text) ? HostTextFault::none : HostTextFault::characters;
    }
    const HostAndPort split = parseHostText(text);
    if (colons == 1 && split.host == text)
        return HostTextFault::port; // the part after the colon was no port number
    if (colons == 1 && split.port == 0)
        return HostTextFault::port;
    if (split.host.isEmpty())
        return HostTextFault::characters;
    if (digitsAndDots(split.host))
        return dottedQuad(split.host) ? HostTextFault::none : HostTextFault::ipv4;
    return dnsName(split.host) ? HostTextFault::none : HostTextFault::characters;
}

bool sameHostText(const QString &a, const QString &b)
{
    const HostAndPort x = parseHostText(a);
    const HostAndPort y = parseHostText(b);
    return x.port == y.port && x.host.compare(y.host, Qt::CaseInsensitive) == 0;
}
