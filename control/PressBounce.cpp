#include "PressBounce.h"

#include <iterator>

bool PressBounce::accept(const QString &device, const QUuid &scene, qint64 nowMs)
{
    const auto it = m_last.constFind(device);
    if (it != m_last.cend() && it->scene == scene) {
        const qint64 since = nowMs - it->at;
        if (since >= 0 && since < m_windowMs)
            return false;
    }
    // Devices whose window is over have nothing left to swallow: forget them, so a
    // sender that names many devices does not grow the table.
    for (auto e = m_last.begin(); e != m_last.end();)
        e = nowMs - e->at >= m_windowMs ? m_last.erase(e) : std::next(e);
    m_last.insert(device, Last{scene, nowMs});
    return true;
}
