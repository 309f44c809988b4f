#pragma once

// The small DNS-SD surface discovery needs: browse one service type, resolve one found
// service. The build has one real backend (avahi-daemon's client library or the dns_sd.h
// interface, see systemBonjour()); tests drive a fake one.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One announcement as the browser reports it. Equal values denote the same announcement,
// so a removal matches the service that was found.
struct BonjourService
{
    int interfaceIndex = -1;
    int protocol = -1;
    QString name; // instance name, as announced
    QString type;
    QString domain;
    friend bool operator==(const BonjourService &, const BonjourService &) = default;
};

// Searches one service type until stopped or destroyed. Events arrive on the thread
// that created it, in the order the network reported them.
class BonjourBrowser : public QObject
{
    Q_OBJECT
public:
    virtual void stop() = 0;

signals:
    void found(const BonjourService &service);
    void removed(const BonjourService &service);
};

// Resolves one service; gives up after its time limit. Destroying it abandons the work.
class BonjourResolver : public QObject
{
    Q_OBJECT
signals:
    // txt: the TXT record in its wire form (length-prefixed strings), or nothing when
    // the service has none. addresses: socket address records (sockaddr_in / _in6 bytes).
    void resolved(const std::optional<QByteArray> &txt, const QList<QByteArray> &addresses);
};

class BonjourBackend
{
public:
    virtual ~BonjourBackend() = default;
    // A browser that is already searching for `type` in `domain`. Never null; a search
    // that cannot start simply reports nothing.
    virtual std::unique_ptr<BonjourBrowser> browse(const QString &type, const QString &domain) = 0;
    // A resolver already at work on `service`, stopping after `timeoutMs`. Never null.
    virtual std::unique_ptr<BonjourResolver> resolve(const BonjourService &service, int timeoutMs) = 0;
};

// The real backend this build was made with (ORVELLA_BONJOUR).
std::unique_ptr<BonjourBackend> systemBonjour();
