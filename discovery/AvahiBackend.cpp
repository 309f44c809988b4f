#include "AvahiBackend.h"

#include <QLoggingCategory>
#include <QPointer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace {

// Off unless switched on (QT_LOGGING_RULES): each search's connections and reports.
Q_LOGGING_CATEGORY(lcAvahi, "orvella.discovery.avahi", QtWarningMsg)

// Avahi spells types and domains without the final dot.
QByteArray avahiName(const QString &text)
{
    QString t = text;
    while (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t.toUtf8();
}

QByteArray socketAddress(const AvahiAddress *address, uint16_t port)
{
    if (address->proto == AVAHI_PROTO_INET) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = address->data.ipv4.address; // already in network order
        return QByteArray(reinterpret_cast<const char *>(&sa), sizeof sa);
    }
    if (address->proto == AVAHI_PROTO_INET6) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(port);
        memcpy(&sa.sin6_addr, address->data.ipv6.address, sizeof sa.sin6_addr);
        return QByteArray(reinterpret_cast<const char *>(&sa), sizeof sa);
    }
    return {};
}

std::optional<QByteArray> txtRecord(AvahiStringList *txt)
{
    if (!txt)
        return std::nullopt;
    QByteArray wire(int(avahi_string_list_serialize(txt, nullptr, 0)), '\0');
    wire.resize(qsizetype(avahi_string_list_serialize(txt, wire.data(), size_t(wire.size()))));
    return wire;
}

} // namespace

// One search. Its avahi browser exists only while the daemon runs; the backend makes a
// new one each time the daemon (re)appears, so a late or restarted daemon is picked up.
class AvahiBrowser : public BonjourBrowser
{
public:
    AvahiBrowser(AvahiBackend *backend, QByteArray type, QByteArray domain)
        : m_backend(backend), m_type(std::move(type)), m_domain(std::move(domain))
    {}
    ~AvahiBrowser() override { stop(); }

    void stop() override
    {
        release();
        if (m_backend) {
            m_backend->detach(this);
            m_backend = nullptr;
        }
    }

    void begin(AvahiClient *client)
    {
        release();
        // A new daemon connection: what the previous one announced is now unconfirmed.
        // The new daemon reports again what still exists; the rest is withdrawn once it
        // has reported all it knows (see callback()).
        m_stale += std::exchange(m_known, {});
        qCDebug(lcAvahi) << "browsing" << m_type << "with" << m_stale.size() << "unconfirmed";
        m_browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, m_type.constData(),
                                              m_domain.constData(), AvahiLookupFlags(0), &AvahiBrowser::callback, this);
    }

    void release()
    {
        if (m_browser)
            avahi_service_browser_free(m_browser);
        m_browser = nullptr;
    }

    // The backend is going away: keep nothing of it.
    void orphan()
    {
        release();
        m_backend = nullptr;
    }

private:
    static void callback(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                         const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *self)
    {
        auto *b = static_cast<AvahiBrowser *>(self);
        qCDebug(lcAvahi) << "event" << event << (name ? name : "") << "interface" << interface;
        if (event == AVAHI_BROWSER_ALL_FOR_NOW) {
            const QList<BonjourService> gone = std::exchange(b->m_stale, {});
            const QPointer<AvahiBrowser> alive(b); // a receiver may stop the search
            for (const BonjourService &service : gone) {
                if (!alive)
                    return;
                emit b->removed(service);
            }
            return;
        }
        if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE)
            return;
        const BonjourService service{int(interface), int(protocol), QString::fromUtf8(name), QString::fromUtf8(type),
                                     QString::fromUtf8(domain)};
        b->m_stale.removeAll(service);
        b->m_known.removeAll(service);
        if (event == AVAHI_BROWSER_NEW) {
            b->m_known.append(service);
            emit b->found(service);
        } else {
            emit b->removed(service);
        }
    }

    AvahiBackend *m_backend;
    QByteArray m_type;
    QByteArray m_domain;
    AvahiServiceBrowser *m_browser = nullptr;
    QList<BonjourService> m_known; // reported found by the current daemon connection
    QList<BonjourService> m_stale; // found under an earlier connection, not yet again
};

// Resolves one service for a limited time. Every address the daemon reports within that
// time is passed on; after it the resolver is freed.
class AvahiResolver : public BonjourResolver
{
public:
    AvahiResolver(AvahiBackend *backend, const BonjourService &service, int timeoutMs) : m_backend(backend)
    {
        if (AvahiClient *client = backend->runningClient()) {
            m_resolver = avahi_service_resolver_new(client, AvahiIfIndex(service.interfaceIndex),
                                                    AvahiProtocol(service.protocol), service.name.toUtf8().constData(),
                                                    avahiName(service.type).constData(),
                                                    avahiName(service.domain).constData(), AVAHI_PROTO_INET,
                                                    AvahiLookupFlags(0), &AvahiResolver::callback, this);
        }
        if (m_resolver) {
            m_backend->m_resolvers.append(this);
            m_limit.setSingleShot(true);
            connect(&m_limit, &QTimer::timeout, this, [this] { release(); });
            m_limit.start(timeoutMs);
        }
    }
    ~AvahiResolver() override
    {
        release();
        if (m_backend)
            m_backend->m_resolvers.removeAll(this);
    }

    void release()
    {
        m_limit.stop();
        if (m_resolver)
            avahi_service_resolver_free(m_resolver);
        m_resolver = nullptr;
    }

    void orphan()
    {
        release();
        m_backend = nullptr;
    }

private:
    static void callback(AvahiServiceResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *,
                         const char *, const char *, const char *, const AvahiAddress *address, uint16_t port,
                         AvahiStringList *txt, AvahiLookupResultFlags, void *self)
    {
        // A failure (time-out, service gone) just yields nothing.
        if (event != AVAHI_RESOLVER_FOUND || !address)
            return;
        auto *r = static_cast<AvahiResolver *>(self);
        QList<QByteArray> addresses;
        const QByteArray record = socketAddress(address, port);
        if (!record.isEmpty())
            addresses.append(record);
        emit r->resolved(txtRecord(txt), addresses);
    }

    AvahiBackend *m_backend;
    AvahiServiceResolver *m_resolver = nullptr;
    QTimer m_limit;
};

AvahiBackend::AvahiBackend()
{
    m_retry.setInterval(5000);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &AvahiBackend::ensureClient);
}

AvahiBackend::~AvahiBackend()
{
    for (AvahiBrowser *b : std::as_const(m_browsers))
        b->orphan();
    for (AvahiResolver *r : std::as_const(m_resolvers))
        r->orphan();
    m_browsers.clear();
    m_resolvers.clear();
    freeClient();
}

// Everything made on the client goes before the client: freeing the client frees its
// browsers and resolvers behind our back.
void AvahiBackend::releaseLookups()
{
    for (AvahiBrowser *b : std::as_const(m_browsers))
        b->release();
    for (AvahiResolver *r : std::as_const(m_resolvers))
        r->release();
}

AvahiClient *AvahiBackend::runningClient() const
{
    return m_running ? m_client : nullptr;
}

void AvahiBackend::clientCallback(AvahiClient *client, int state, void *self)
{
    static_cast<AvahiBackend *>(self)->stateChanged(client, state);
}

void AvahiBackend::ensureClient()
{
    if (m_client)
        return;
    int error = 0;
    // The callback can run before avahi_client_new returns; it is handed the client.
    m_client = avahi_client_new(
        m_poll.poll(), AVAHI_CLIENT_NO_FAIL,
        [](AvahiClient *c, AvahiClientState s, void *self) { clientCallback(c, int(s), self); }, this, &error);
    if (!m_client)
        m_retry.start(); // typically no system bus at all: try again later
}

void AvahiBackend::freeClient()
{
    releaseLookups();
    m_running = false;
    if (m_client)
        avahi_client_free(m_client);
    m_client = nullptr;
}

void AvahiBackend::stateChanged(AvahiClient *client, int state)
{
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // Connected to the daemon. Its own host-name troubles do not keep it from browsing.
        if (m_running)
            return;
        m_running = true;
        for (AvahiBrowser *b : std::as_const(m_browsers))
            b->begin(client);
        break;
    case AVAHI_CLIENT_CONNECTING:
        // No daemon yet; the client waits for it to appear.
        m_running = false;
        releaseLookups();
        break;
    case AVAHI_CLIENT_FAILURE:
    default:
        // The daemon went away (or the bus did): this client is done for. A new one, made
        // outside of this callback, waits for the daemon to come back (NO_FAIL), or, with
        // no bus at all, is tried again later.
        m_running = false;
        releaseLookups();
        QTimer::singleShot(0, this, [this, client] {
            if (m_client != client)
                return;
            freeClient();
            ensureClient();
        });
        break;
    }
}

std::unique_ptr<BonjourBrowser> AvahiBackend::browse(const QString &type, const QString &domain)
{
    ensureClient();
    auto browser = std::make_unique<AvahiBrowser>(this, avahiName(type), avahiName(domain));
    m_browsers.append(browser.get());
    if (AvahiClient *client = runningClient())
        browser->begin(client);
    return browser;
}

std::unique_ptr<BonjourResolver> AvahiBackend::resolve(const BonjourService &service, int timeoutMs)
{
    return std::make_unique<AvahiResolver>(this, service, timeoutMs);
}

void AvahiBackend::detach(AvahiBrowser *browser)
{
    m_browsers.removeAll(browser);
}

std::unique_ptr<BonjourBackend> systemBonjour()
{
    return std::make_unique<AvahiBackend>();
}
