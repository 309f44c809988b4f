#include "DnssdBackend.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <dns_sd.h>

#ifdef ORVELLA_DNSSD_ON_AVAHI
#include <avahi-common/malloc.h>
#endif

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Off unless switched on (QT_LOGGING_RULES): each search's connections and reports.
Q_LOGGING_CATEGORY(lcDnssd, "orvella.discovery.dnssd", QtWarningMsg)

// Not in every dns_sd.h (Avahi's lacks it): the daemon is not running.
constexpr DNSServiceErrorType ServiceNotRunning = -65563;

// Whether a failed request is worth making again later. The daemon missing, gone or
// restarting is waited out, as the Avahi backend waits for avahi-daemon; a request the
// interface refuses as such would fail the same way every time.
bool worthRetrying(DNSServiceErrorType error)
{
    switch (error) {
    case ServiceNotRunning:      // mDNSResponder or the Bonjour service is not running
    case kDNSServiceErr_Unknown: // Avahi's library: no daemon, no system bus, or it went away
        return true;
    case kDNSServiceErr_BadParam:
    case kDNSServiceErr_BadFlags:
    case kDNSServiceErr_BadInterfaceIndex:
    case kDNSServiceErr_Unsupported:
    case kDNSServiceErr_Invalid: return false;
    default: return true;
    }
}

QByteArray socketAddress(const QByteArray &ipv4, uint16_t portInNetworkOrder)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = portInNetworkOrder;
    memcpy(&sa.sin_addr, ipv4.constData(), sizeof sa.sin_addr);
    return QByteArray(reinterpret_cast<const char *>(&sa), sizeof sa);
}

// One request to the daemon: its DNSServiceRef and the notifier that hands what arrives
// on its socket to DNSServiceProcessResult. reset() deallocates the reference at once,
// also from inside one of its own callbacks (the interface allows that).
class Request
{
public:
    using Broken = std::function<void(DNSServiceErrorType)>;

    Request() = default;
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;
    ~Request() { reset(); }

    explicit operator bool() const { return m_ref != nullptr; }

    // Takes over a reference just made. `broken` is told when the connection to the
    // daemon fails, after the request was released. False (and the reference
    // deallocated) when the reference has no socket to watch.
    bool take(DNSServiceRef ref, Broken broken = {})
    {
        reset();
        const int fd = DNSServiceRefSockFD(ref);
        if (fd < 0) {
            DNSServiceRefDeallocate(ref);
            return false;
        }
        m_ref = ref;
        m_broken = std::move(broken);
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        m_notifier = notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, notifier] {
            const DNSServiceErrorType error = DNSServiceProcessResult(m_ref);
            // A callback may have released this request, or destroyed its owner: then
            // its notifier is switched off, and nothing of it may be touched.
            if (!notifier->isEnabled() || error == kDNSServiceErr_NoError)
                return;
            Broken broken = std::move(m_broken);
            reset();
            if (broken)
                broken(error);
        });
        return true;
    }

    void reset()
    {
        if (m_notifier) {
            // Possibly inside its own activation: switched off now, deleted later.
            m_notifier->setEnabled(false);
            m_notifier->deleteLater();
            m_notifier = nullptr;
        }
        if (m_ref)
            DNSServiceRefDeallocate(m_ref);
        m_ref = nullptr;
        m_broken = {};
    }

private:
    DNSServiceRef m_ref = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    Broken m_broken;
};

// One search, made again whenever it fails for want of a daemon. dns_sd.h has no "all
// reported" event, so after a new connection what the earlier one reported stays listed
// for SettleMs; what has not been reported again by then is withdrawn.
class DnssdBrowser : public BonjourBrowser
{
public:
    DnssdBrowser(QByteArray type, QByteArray domain) : m_type(std::move(type)), m_domain(std::move(domain))
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &DnssdBrowser::begin);
        m_settle.setSingleShot(true);
        m_settle.setInterval(DnssdBackend::SettleMs);
        connect(&m_settle, &QTimer::timeout, this, &DnssdBrowser::withdrawStale);
        begin();
    }

    void stop() override
    {
        m_request.reset();
        m_retry.stop();
        m_settle.stop();
    }

private:
    void begin()
    {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType error = DNSServiceBrowse(&ref, 0, kDNSServiceInterfaceIndexAny, m_type.constData(),
                                                           m_domain.constData(), &DnssdBrowser::reply, this);
        if (error != kDNSServiceErr_NoError) {
            failed(error);
            return;
        }
        qCDebug(lcDnssd) << "browsing" << m_type << "with" << m_stale.size() << "unconfirmed";
        if (!m_request.take(ref, [this](DNSServiceErrorType e) { failed(e); })) {
            failed(kDNSServiceErr_Unknown);
            return;
        }
        m_failing.invalidate();
        if (!m_stale.isEmpty())
            m_settle.start();
    }

    void failed(DNSServiceErrorType error)
    {
        qCDebug(lcDnssd) << "search" << m_type << "failed:" << error;
        m_request.reset();
        m_settle.stop();
        // What this connection reported is unconfirmed now, not gone: the next one
        // reports again what still exists.
        for (const BonjourService &service : std::exchange(m_known, {})) {
            if (!m_stale.contains(service))
                m_stale.append(service);
        }
        if (!worthRetrying(error))
            return;
        if (!m_failing.isValid())
            m_failing.start();
        m_retry.start(m_failing.elapsed() < DnssdBackend::FastRetriesForMs ? DnssdBackend::RetryFastMs
                                                                           : DnssdBackend::RetrySlowMs);
    }

    static void DNSSD_API reply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                DNSServiceErrorType error, const char *name, const char *type, const char *domain,
                                void *self)
    {
        auto *b = static_cast<DnssdBrowser *>(self);
        if (error != kDNSServiceErr_NoError) {
            b->failed(error);
            return;
        }
        if (!name || !type || !domain)
            return;
        // The interface has no protocol: one report covers IPv4 and IPv6.
        const BonjourService service{int(interfaceIndex), -1, QString::fromUtf8(name), QString::fromUtf8(type),
                                     QString::fromUtf8(domain)};
        qCDebug(lcDnssd) << ((flags & kDNSServiceFlagsAdd) ? "add" : "remove") << service.name << "interface"
                         << interfaceIndex;
        if (flags & kDNSServiceFlagsAdd)
            b->add(service);
        else
            b->remove(service);
    }

    // Avahi's library reports an announcement once per IP protocol, both times alike:
    // the service is found with the first report and removed with the last.
    void add(const BonjourService &service)
    {
        m_stale.removeAll(service);
        const bool first = !m_known.contains(service);
        m_known.append(service);
        if (first)
            emit found(service);
    }

    void remove(const BonjourService &service)
    {
        if (m_known.removeOne(service) && !m_known.contains(service))
            emit removed(service);
    }

    void withdrawStale()
    {
        const QList<BonjourService> gone = std::exchange(m_stale, {});
        const QPointer<DnssdBrowser> alive(this); // a receiver may stop the search
        for (const BonjourService &service : gone) {
            if (!alive)
                return;
            qCDebug(lcDnssd) << "not reported again:" << service.name;
            emit removed(service);
        }
    }

    QByteArray m_type;
    QByteArray m_domain;
    Request m_request;
    QTimer m_retry;
    QElapsedTimer m_failing; // since the first of the failures in a row
    QTimer m_settle;
    QList<BonjourService> m_known; // one entry per report of the current connection
    QList<BonjourService> m_stale; // reported by an earlier connection, not yet again
};

// Resolves one service for a limited time: its host name, port and TXT record, then
// the host's IPv4 address on the interface it was found on (DNSServiceQueryRecord, which
// every dns_sd.h has). Each address that arrives within the time is passed on.
class DnssdResolver : public BonjourResolver
{
public:
    DnssdResolver(const BonjourService &service, int timeoutMs)
    {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType error = DNSServiceResolve(
            &ref, 0, uint32_t(service.interfaceIndex), service.name.toUtf8().constData(),
            service.type.toUtf8().constData(), service.domain.toUtf8().constData(), &DnssdResolver::resolveReply, this);
        // A resolution that cannot start finds nothing, as one that times out.
        if (error != kDNSServiceErr_NoError || !m_resolve.take(ref))
            return;
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] {
            m_address.reset();
            m_resolve.reset();
        });
        m_limit.start(timeoutMs);
    }

private:
    static void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                       DNSServiceErrorType error, const char *, const char *host, uint16_t port,
                                       uint16_t txtLength, const unsigned char *txt, void *self)
    {
        auto *r = static_cast<DnssdResolver *>(self);
        if (error != kDNSServiceErr_NoError || !host) {
            r->m_resolve.reset(); // failed or gone: no more comes of it
            return;
        }
        r->m_txt = txt && txtLength > 0
                       ? std::optional<QByteArray>(QByteArray(reinterpret_cast<const char *>(txt), txtLength))
                       : std::nullopt;
        r->m_port = port;
        if (host != r->m_host || !r->m_address) {
            r->m_host = host;
            r->m_ipv4.clear();
            r->lookUp(interfaceIndex);
            return;
        }
        // The same host again with new service data: its address is known already.
        if (!r->m_ipv4.isEmpty())
            emit r->resolved(r->m_txt, {socketAddress(r->m_ipv4, r->m_port)});
    }

    void lookUp(uint32_t interfaceIndex)
    {
        m_address.reset();
        DNSServiceRef ref = nullptr;
        if (DNSServiceQueryRecord(&ref, 0, interfaceIndex, m_host.constData(), kDNSServiceType_A, kDNSServiceClass_IN,
                                  &DnssdResolver::addressReply, this)
            == kDNSServiceErr_NoError)
            m_address.take(ref);
    }

    static void DNSSD_API addressReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                       const char *, uint16_t type, uint16_t, uint16_t length, const void *data,
                                       uint32_t, void *self)
    {
        auto *r = static_cast<DnssdResolver *>(self);
        if (error != kDNSServiceErr_NoError) {
            r->m_address.reset();
            return;
        }
        // An address that expires changes nothing: entries go with their service.
        if (!(flags & kDNSServiceFlagsAdd) || type != kDNSServiceType_A || length != 4 || !data)
            return;
        r->m_ipv4 = QByteArray(static_cast<const char *>(data), 4);
        emit r->resolved(r->m_txt, {socketAddress(r->m_ipv4, r->m_port)});
    }

    Request m_resolve;
    Request m_address;
    QTimer m_limit;
    std::optional<QByteArray> m_txt;
    uint16_t m_port = 0; // network byte order, as the interface gives it
    QByteArray m_host;
    QByteArray m_ipv4; // the host's last address (4 bytes, network order)
};

#ifdef ORVELLA_DNSSD_ON_AVAHI
// Avahi's compatibility library leaves the callback fields of a new request that do not
// belong to its kind unset. When the daemon goes away it calls the first of them that is
// not null, which for a resolution or an address query can be garbage: the program
// crashed at random on a daemon restart. Its memory comes through Avahi's allocator, and
// one that hands out zeroed blocks makes those fields null.
void *zeroedMalloc(size_t size)
{
    return calloc(1, size);
}
const AvahiAllocator zeroingAllocator{zeroedMalloc, free, realloc, calloc};
#endif

} // namespace

DnssdBackend::DnssdBackend()
{
#ifdef ORVELLA_DNSSD_ON_AVAHI
    // Before the library allocates anything; blocks it allocated before are freed as ever.
    avahi_set_allocator(&zeroingAllocator);
#endif
    // Avahi's library warns on standard error and in the system log that a program uses
    // it instead of Avahi's own; here that is deliberate, and the warning only noise.
    if (!qEnvironmentVariableIsSet("AVAHI_COMPAT_NOWARN"))
        qputenv("AVAHI_COMPAT_NOWARN", "1");
}

std::unique_ptr<BonjourBrowser> DnssdBackend::browse(const QString &type, const QString &domain)
{
    return std::make_unique<DnssdBrowser>(type.toUtf8(), domain.toUtf8());
}

std::unique_ptr<BonjourResolver> DnssdBackend::resolve(const BonjourService &service, int timeoutMs)
{
    return std::make_unique<DnssdResolver>(service, timeoutMs);
}

std::unique_ptr<BonjourBackend> systemBonjour()
{
    return std::make_unique<DnssdBackend>();
}
