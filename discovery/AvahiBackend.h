#pragma once

#include "AvahiPoll.h"
#include "BonjourBackend.h"

#include <QList>
#include <QTimer>

#include <memory>

struct AvahiClient;
class AvahiBrowser;
class AvahiResolver;

// DNS-SD through avahi-daemon on the main loop. The client is made with NO_FAIL: while
// the daemon (or the system bus) is missing, searches wait quietly, and they are started
// again whenever the daemon appears or comes back.
class AvahiBackend : public QObject, public BonjourBackend
{
    Q_OBJECT
public:
    AvahiBackend();
    ~AvahiBackend() override;

    std::unique_ptr<BonjourBrowser> browse(const QString &type, const QString &domain) override;
    std::unique_ptr<BonjourResolver> resolve(const BonjourService &service, int timeoutMs) override;

    // The client when the daemon is reachable and running, else null.
    AvahiClient *runningClient() const;

private:
    friend class AvahiBrowser;
    friend class AvahiResolver;
    static void clientCallback(AvahiClient *client, int state, void *self);
    void ensureClient();
    void freeClient();
    void stateChanged(AvahiClient *client, int state);
    void detach(AvahiBrowser *browser);
    void releaseLookups();

    AvahiPollAdapter m_poll;
    AvahiClient *m_client = nullptr;
    bool m_running = false;
    QList<AvahiBrowser *> m_browsers;   // live browsers, restarted with the daemon
    QList<AvahiResolver *> m_resolvers; // resolvers still at work
    QTimer m_retry;                     // makes a new client when the bus was missing or failed
};
