#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

// One found switcher. `host` (dotted-decimal IPv4) is its identity in the list; `via`
// says how it was found: "Bonjour" or "Netzsuche".
struct DiscoveredMixer
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(QString via MEMBER via)
public:
    QString name;
    QString host;
    QString via;

    QString id() const { return host; }
    friend bool operator==(const DiscoveredMixer &, const DiscoveredMixer &) = default;
};

inline size_t qHash(const DiscoveredMixer &m, size_t seed = 0)
{
    return qHashMulti(seed, m.name, m.host, m.via);
}

namespace discovery {
inline const QString ViaBonjour = QStringLiteral("Bonjour");
inline const QString ViaScan = QStringLiteral("Netzsuche");
} // namespace discovery

Q_DECLARE_METATYPE(DiscoveredMixer)
