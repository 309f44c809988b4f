#include "MixerDiscovery.h"

#include "SubnetScanner.h"

#include <QCollator>
#include <QFutureWatcher>
#include <QLocale>
#include <QStringDecoder>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

const QStringList MixerDiscovery::types = {QStringLiteral("_blackmagic._tcp."), QStringLiteral("_switcher_ctrl._udp.")};
const QString MixerDiscovery::domain = QStringLiteral("local.");

MixerDiscovery::MixerDiscovery(QObject *parent) : MixerDiscovery(systemBonjour(), {}, parent) {}

MixerDiscovery::MixerDiscovery(std::unique_ptr<BonjourBackend> backend, ScanFunction scan, QObject *parent,
                               SearchedFunction searched)
    : QObject(parent), m_backend(std::move(backend)), m_scan(std::move(scan)), m_searched(std::move(searched))
{
    if (!m_scan) {
        m_scan = [](double timeout) { return SubnetScanner::scan(timeout); };
        if (!m_searched)
            m_searched = [] { return SubnetScanner::searchedNetworks(); };
    }
}

MixerDiscovery::~MixerDiscovery()
{
    // Resolvers and browsers go before the backend that made them.
    m_services.clear();
    m_browsers.clear();
}

QVariantList MixerDiscovery::mixerList() const
{
    QVariantList list;
    list.reserve(m_mixers.size());
    for (const DiscoveredMixer &m : m_mixers)
        list.append(QVariantMap{
            {QStringLiteral("name"), m.name}, {QStringLiteral("host"), m.host}, {QStringLiteral("via"), m.via}});
    return list;
}

void MixerDiscovery::start()
{
    if (!m_browsers.empty())
        return;
    for (const QString &type : types) {
        std::unique_ptr<BonjourBrowser> browser = m_backend->browse(type, domain);
        connect(browser.get(), &BonjourBrowser::found, this, &MixerDiscovery::serviceFound);
        connect(browser.get(), &BonjourBrowser::removed, this, &MixerDiscovery::serviceRemoved);
        m_browsers.push_back(std::move(browser));
    }
}

void MixerDiscovery::restart()
{
    for (const auto &browser : m_browsers)
        browser->stop();
    m_browsers.clear();
    m_services.clear(); // pending resolutions are abandoned

    const qsizetype before = m_mixers.size();
    m_mixers.removeIf([](const DiscoveredMixer &m) { return m.via == discovery::ViaBonjour; });
    if (m_mixers.size() != before)
        emit mixersChanged();

    start();
}

void MixerDiscovery::serviceFound(const BonjourService &service)
{
    // The same announcement reported again (a restarted daemon reports everything
    // anew) replaces its record instead of adding a second one.
    std::erase_if(m_services, [&](const Service &s) { return s.service == service; });
    Service entry{service, m_backend->resolve(service, ResolveTimeoutMs)};
    connect(entry.resolver.get(), &BonjourResolver::resolved, this,
            [this, service](const std::optional<QByteArray> &txt, const QList<QByteArray> &addresses) {
                serviceResolved(service, txt, addresses);
            });
    m_services.push_back(std::move(entry));
}

void MixerDiscovery::serviceRemoved(const BonjourService &service)
{
    std::erase_if(m_services, [&](const Service &s) { return s.service == service; });
    // A switcher is often announced on several interfaces (a VPN, a container bridge)
    // and over IPv4 and IPv6; its entry stays while any announcement of the name does.
    if (std::any_of(m_services.cbegin(), m_services.cend(),
                    [&](const Service &s) { return s.service.name == service.name; }))
        return;

    const qsizetype before = m_mixers.size();
    m_mixers.removeIf(
        [&](const DiscoveredMixer &m) { return m.via == discovery::ViaBonjour && m.name == service.name; });
    if (m_mixers.size() != before)
        emit mixersChanged();
}

void MixerDiscovery::serviceResolved(const BonjourService &service, const std::optional<QByteArray> &txt,
                                     const QList<QByteArray> &addresses)
{
    if (!acceptsTxt(txt))
        return;
    const std::optional<QString> host = ipv4(addresses);
    if (!host)
        return;
    add(DiscoveredMixer{service.name, *host, discovery::ViaBonjour});
}

QMap<QString, QByteArray> MixerDiscovery::decodeTxt(const QByteArray &txt)
{
    // Length-prefixed "key=value" strings. A string without "=" is a key without value;
    // one that starts with "=" has no key and is skipped. A length that runs past the end
    // makes the record unreadable, which counts as empty.
    QMap<QString, QByteArray> entries;
    qsizetype at = 0;
    while (at < txt.size()) {
        const int length = quint8(txt[at]);
        ++at;
        if (at + length > txt.size())
            return {};
        const QByteArray item = txt.mid(at, length);
        at += length;
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        if (key.isEmpty())
            continue;
        const QString keyText = QString::fromUtf8(key);
        if (!entries.contains(keyText))
            entries.insert(keyText, eq < 0 ? QByteArray() : item.mid(eq + 1));
    }
    return entries;
}

bool MixerDiscovery::acceptsTxt(const std::optional<QByteArray> &txt)
{
    if (!txt)
        return true;
    const QMap<QString, QByteArray> entries = decodeTxt(*txt);
    const auto it = entries.constFind(QStringLiteral("class"));
    if (it == entries.cend())
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString value = utf8.decode(*it);
    if (utf8.hasError())
        return true;
    return value.toLower().contains(QLatin1String("atem"));
}

std::optional<QString> MixerDiscovery::ipv4(const QList<QByteArray> &addresses)
{
    for (const QByteArray &record : addresses) {
        if (record.size() < qsizetype(sizeof(sockaddr_in)))
            continue;
        sockaddr_in sa;
        memcpy(&sa, record.constData(), sizeof sa);
        if (sa.sin_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        if (!inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text))
            continue;
        return QString::fromLatin1(text);
    }
    return std::nullopt;
}

namespace {

// File-manager order in the user's locale. Qt compares plain code points in the C locale
// (which ignores numeric mode), so a machine without a language setting gets the
// language-neutral collation instead.
QCollator nameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

// Merges one find: a new host is appended and the list sorted by name as a file manager
// would (case ignored, digit runs by value, stable); a Bonjour entry is never replaced by
// a scan find; otherwise the entry is replaced where it stands.
void MixerDiscovery::add(const DiscoveredMixer &mixer)
{
    const auto it = std::find_if(m_mixers.begin(), m_mixers.end(),
                                 [&](const DiscoveredMixer &m) { return m.host == mixer.host; });
    if (it == m_mixers.end()) {
        m_mixers.append(mixer);
        const QCollator collator = nameCollator();
        std::stable_sort(m_mixers.begin(), m_mixers.end(), [&](const DiscoveredMixer &a, const DiscoveredMixer &b) {
            return collator.compare(a.name, b.name) < 0;
        });
        emit mixersChanged();
        return;
    }
    if (it->via == discovery::ViaBonjour && mixer.via != discovery::ViaBonjour)
        return;
    if (*it == mixer)
        return;
    *it = mixer;
    emit mixersChanged();
}

void MixerDiscovery::setScanning(bool on)
{
    if (m_scanning == on)
        return;
    m_scanning = on;
    emit scanningChanged();
}

void MixerDiscovery::scanSubnet()
{
    if (m_scanning)
        return;
    setScanning(true);
    setScanNote({});
    m_scanWatcher = new QFutureWatcher<ScanResult>(this);
    connect(m_scanWatcher, &QFutureWatcher<ScanResult>::finished, this, &MixerDiscovery::scanFinished);
    m_scanWatcher->setFuture(QtConcurrent::run([scan = m_scan, searched = m_searched] {
        return ScanResult{scan(ScanTimeout), searched ? searched() : QStringList()};
    }));
}

void MixerDiscovery::scanFinished()
{
    const ScanResult result = m_scanWatcher->result();
    m_scanWatcher->deleteLater();
    m_scanWatcher = nullptr;
    for (const QString &address : result.found)
        add(DiscoveredMixer{QStringLiteral("ATEM ") + address, address, discovery::ViaScan});
    if (m_mixers.isEmpty()) {
        QString note = QStringLiteral("Kein Mischer im Netz gefunden");
        if (!result.searched.isEmpty())
            note += QStringLiteral(" (durchsucht: %1)").arg(result.searched.join(QStringLiteral(", ")));
        setScanNote(note);
    }
    setScanning(false);
}

void MixerDiscovery::setScanNote(const QString &note)
{
    if (note == m_scanNote)
        return;
    m_scanNote = note;
    emit scanNoteChanged();
}
