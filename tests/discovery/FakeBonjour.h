#pragma once

// A Bonjour backend the test drives by hand: announce, resolve and withdraw services.

#include "BonjourBackend.h"

#include <QHostAddress>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>

// Lets a test play the Bonjour daemon without a network. The code under test asks the backend for
// browsers and resolvers and owns what it gets; each object enters itself in a list held by the
// backend and leaves it when destroyed, so the lists show what is live at that moment. The test
// picks an object from a list and emits its signals directly. The backend must outlive the objects
// it made, because their destructors write to its lists.
class FakeBackend;

class FakeBrowser : public BonjourBrowser
{
public:
    FakeBrowser(QList<FakeBrowser *> *live, int serial, QString type, QString domain)
        : live(live), serial(serial), type(std::move(type)), domain(std::move(domain))
    {
        live->append(this);
    }
    ~FakeBrowser() override { live->removeAll(this); }
    void stop() override { stopped = true; }

    QList<FakeBrowser *> *live;
    int serial; // 1 for the first browser the backend made
    QString type;
    QString domain;
    bool stopped = false;
};

class FakeResolver : public BonjourResolver
{
public:
    FakeResolver(QList<FakeResolver *> *live, BonjourService service, int timeoutMs)
        : live(live), service(std::move(service)), timeoutMs(timeoutMs)
    {
        live->append(this);
    }
    ~FakeResolver() override { live->removeAll(this); }

    QList<FakeResolver *> *live;
    BonjourService service;
    int timeoutMs;
};

class FakeBackend : public BonjourBackend
{
public:
    std::unique_ptr<BonjourBrowser> browse(const QString &type, const QString &domain) override
    {
        // Counts calls, not live browsers: two searches, a restart and two more give 4 here while
        // `browsers` holds 2.
        ++browseCalls;
        return std::make_unique<FakeBrowser>(&browsers, browseCalls, type, domain);
    }
    std::unique_ptr<BonjourResolver> resolve(const BonjourService &service, int timeoutMs) override
    {
        return std::make_unique<FakeResolver>(&resolvers, service, timeoutMs);
    }

    static BonjourService service(const QString &name, const QString &type = QStringLiteral("_blackmagic._tcp."),
                                  int interfaceIndex = 2)
    {
        return BonjourService{interfaceIndex, 0, name, type, QStringLiteral("local.")};
    }

    // Skips stopped browsers, and gives null when no running one has this type.
    FakeBrowser *browserFor(const QString &type) const
    {
        for (FakeBrowser *b : browsers)
            if (b->type == type && !b->stopped)
                return b;
        return nullptr;
    }

    // Needs a running browser for the type of `s`, so the discovery must have been started first.
    void announce(const BonjourService &s) { emit browserFor(s.type)->found(s); }
    void withdraw(const BonjourService &s) { emit browserFor(s.type)->removed(s); }

    // Reports a resolution for every live resolver of `s`; false when there is none.
    bool resolved(const BonjourService &s, const std::optional<QByteArray> &txt, const QList<QByteArray> &addresses)
    {
        bool any = false;
        // Walks a copy, because a receiver may destroy its resolver during the signal, which edits
        // `resolvers`. `r` is not touched after the emit for the same reason.
        for (FakeResolver *r : QList<FakeResolver *>(resolvers)) {
            if (r->service == s) {
                emit r->resolved(txt, addresses);
                any = true;
            }
        }
        return any;
    }

    // Announces and resolves in one go.
    void appear(const BonjourService &s, const QString &address, const std::optional<QByteArray> &txt = std::nullopt)
    {
        announce(s);
        resolved(s, txt, {v4(address)});
    }

    static QByteArray v4(const QString &address, quint16 port = 9910)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        return QByteArray(reinterpret_cast<const char *>(&sa), sizeof sa);
    }
    static QByteArray v6(const QString &address, quint16 port = 9910)
    {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(port);
        const Q_IPV6ADDR a = QHostAddress(address).toIPv6Address();
        // These 16 bytes are in network order already, so nothing is swapped.
        memcpy(&sa.sin6_addr, a.c, 16);
        return QByteArray(reinterpret_cast<const char *>(&sa), sizeof sa);
    }
    // A TXT record in wire form from its strings.
    static QByteArray txt(const QList<QByteArray> &items)
    {
        QByteArray wire;
        for (const QByteArray &item : items) {
            // The length has one byte, so an item may have at most 255 bytes; "class" becomes 5
            // and its five letters.
            wire.append(char(item.size()));
            wire.append(item);
        }
        return wire;
    }

    QList<FakeBrowser *> browsers;
    QList<FakeResolver *> resolvers;
    int browseCalls = 0;
};
