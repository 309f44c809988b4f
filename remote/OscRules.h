#pragma once

// The OSC way in, without sockets or clocks: who may send (AllowList), what a datagram
// asks for (decodePacket), what goes back to the senders that registered (Tally,
// Subscribers) and how dropped input is reported without flooding standard error
// (DropLog). OscServer and its receive thread are the I/O around these.
//
// Addresses (OSC address patterns are matched literally: a wildcard is an unknown
// address, so no pattern can fire many scenes at once):
//   /orvella/scene/{n}/fire         n from 1, the scene's place in the show order
//   /orvella/scene/id/{uuid}/fire   the scene's id
//   /orvella/subscribe [port]       tally to the sender's address at this port (none:
//                                   the port it sent from)
// A fire takes no argument (a press) or one int or float: 1 a press, 0 a release.
// Bundles are taken message by message in order, their time tags not waited for: a
// press is meant now, and nothing from outside is held in memory for later.
//
// liblo reads and writes the messages; the bundle frame is walked here, with a bound on
// depth and count.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace osc {

// Datagrams above this are dropped unread: a fire is a few dozen bytes.
constexpr int maxDatagramBytes = 4096;
// Messages taken from one datagram, bundles included; the rest is dropped.
constexpr int maxMessagesPerPacket = 64;
constexpr int maxBundleDepth = 4;

// The senders allowed to fire: addresses and subnets ("127.0.0.1,192.168.10.0/24").
// Blank is this machine only (127.0.0.0/8 and ::1).
class AllowList
{
public:
    AllowList(); // this machine only
    // None for a list with an entry that is neither an address nor a subnet; `bad` then
    // holds that entry.
    static std::optional<AllowList> parse(const QString &text, QString *bad = nullptr);

    bool allows(const QHostAddress &sender) const;
    // Every entry lies within loopback: then the port listens on loopback only.
    bool loopbackOnly() const;
    bool hasIPv4() const;
    // The entries as the operator reads them, ", " between.
    QString text() const;

private:
    QList<QPair<QHostAddress, int>> m_nets;
};

// One thing a message asks for.
struct Command
{
    enum class Kind { fireNumber, fireId, subscribe };
    Kind kind = Kind::fireNumber;
    int number = 0;    // fireNumber
    QUuid id;          // fireId
    bool press = true; // fires: false for a release
    quint16 port = 0;  // subscribe: 0 for the sender's own port
    QByteArray path;   // the address as sent
};

struct Decoded
{
    QList<Command> commands;
    QStringList dropped; // one German reason per message (or datagram) not taken
};

Decoded decodePacket(const QByteArray &datagram);
// One message's address, type tags and arguments (a leading ',' on types optional).
// Also what the tests and the benchmark send.
QByteArray encodeMessage(const QByteArray &path, const QList<int> &ints);
QByteArray encodeMessage(const QByteArray &path, const QString &word);

// What a registered sender is told: the scene on air that was fired last (0 for none),
// the LIVE mark of every scene by its place in the show order, the link's status word.
struct Tally
{
    int live = 0;
    QList<bool> sceneLive;
    QString link = QStringLiteral("idle");

    bool operator==(const Tally &) const = default;
};
// Everything, for a sender that just registered.
QList<QByteArray> tallyMessages(const Tally &now);
// Only what differs; a scene no longer in the order goes to 0.
QList<QByteArray> tallyMessages(const Tally &before, const Tally &now);

struct Target
{
    QHostAddress address;
    quint16 port = 0;
    bool operator==(const Target &o) const { return address == o.address && port == o.port; }
};

// "host:port[,host:port…]" (IPv6 as [addr]:port, "localhost" as 127.0.0.1); none when
// an entry is not such a target, `bad` then holds it. Blank is no target.
std::optional<QList<Target>> parseTargets(const QString &text, QString *bad = nullptr);

// Registrations by /orvella/subscribe: few, and each ends unless renewed.
class Subscribers
{
public:
    static constexpr int maxCount = 16;
    static constexpr qint64 lifetimeMs = 5 * 60 * 1000;

    enum class Result { added, renewed, full };
    Result subscribe(const Target &target, qint64 nowMs);
    void expire(qint64 nowMs);
    QList<Target> targets() const;
    int size() const { return int(m_until.size()); }

private:
    QList<QPair<Target, qint64>> m_until; // registration order, each with its end
};

// Input dropped from outside: the first drop is reported at once, later ones at most
// once a second with the count of what was dropped meanwhile.
class DropLog
{
public:
    static constexpr qint64 intervalMs = 1000;
    // A line for standard error now, or none while the count is held.
    std::optional<QString> drop(const QString &reason, qint64 nowMs);
    // The held count once its second is over (a timer calls this); none when nothing is held.
    std::optional<QString> flush(qint64 nowMs);
    qint64 total() const { return m_total; }

private:
    std::optional<qint64> m_lastLine;
    qint64 m_held = 0;
    qint64 m_total = 0;
    QString m_lastReason;
};

// Text from outside made safe for a terminal line: printable ASCII, at most 64 characters.
QString printable(const QByteArray &bytes);

} // namespace osc

Q_DECLARE_METATYPE(osc::Command)
