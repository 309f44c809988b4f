#pragma once

// One client's session as the switcher keeps it, with no socket and no clock of its own:
// times come in as milliseconds of a monotonic clock, datagrams to send come out.
//
// How it works:
// - Greeting: the hello has been answered with the client's own session id. The reply is
//   repeated every HelloRepeatMs until the client acknowledges it (its ack may be lost);
//   the first packet back from the client makes the session live.
// - Live: every packet to the client carries the session's own id (0x8000 | n). Our
//   reliable packets wait in `inFlight` until the client acknowledges that exact id
//   (the client acknowledges each packet on its own), and are resent with the
//   retransmission flag every ResendAfterMs, at most MaxTransmissions times in all.
//   When nothing reliable went out for KeepAliveMs, an empty reliable packet keeps the
//   client's liveness watch (and our own) fed.
// - The client's reliable packets are taken strictly in packet-id order, starting at 1,
//   and acknowledged with the last id taken in order. The client treats an ack as
//   "everything up to here arrived", so acknowledging a packet that overtook a lost one
//   would make the client forget the lost one. A packet ahead of a gap is dropped (the
//   client resends it); an older one is a duplicate. If a gap stays open for GapGiveUpMs
//   (the client gave up on the missing packet) we skip ahead rather than stall for good.

#include <QByteArray>
#include <QList>

#include <map>

class SimSession
{
public:
    static constexpr qint64 HelloRepeatMs = 500;
    static constexpr int HelloRepeats = 10;
    static constexpr qint64 ResendAfterMs = 500;
    static constexpr int MaxTransmissions = 10;
    static constexpr qint64 KeepAliveMs = 1000;
    static constexpr qint64 GapGiveUpMs = 3000;
    static constexpr std::size_t MaxInFlight = 4096; // memory bound for a client that never acks

    enum class Phase { Greeting, Live };
    enum class Accept { New, Duplicate, OutOfOrder };

    SimSession(quint16 clientSid, quint16 ownSid, qint64 now);

    Phase phase() const { return m_phase; }
    quint16 clientSid() const { return m_clientSid; }
    quint16 ownSid() const { return m_ownSid; }
    qint64 lastRx() const { return m_lastRx; }
    void touch(qint64 now) { m_lastRx = now; }

    // The 20-byte hello reply: 2 accepts, 3 refuses.
    static QByteArray helloReply(quint16 clientSid, quint8 code);
    QByteArray helloReply() const { return helloReply(m_clientSid, 2); }

    // The client acknowledged our packet `id` (or, while greeting, our hello reply).
    // Returns true when this made the session live.
    bool acknowledge(quint16 id);
    bool goLive();

    // A reliable packet from the client.
    Accept accept(quint16 packetId, qint64 now);
    // The ack to send after accept(), if any packet has been taken in order yet.
    bool hasAckToSend() const { return m_taken > 0; }
    QByteArray ack() const;

    // Builds one of our reliable packets around `payload` and tracks it until acked.
    QByteArray reliable(const QByteArray &payload, qint64 now);

    // Resends, hello repeats and keep-alives that are due at `now`.
    QList<QByteArray> due(qint64 now);

    std::size_t inFlightCount() const { return m_inFlight.size(); }

private:
    struct Pending
    {
        QByteArray packet;
        qint64 sent = 0;
        int tries = 1;
    };

    Phase m_phase = Phase::Greeting;
    quint16 m_clientSid;
    quint16 m_ownSid;
    qint64 m_lastRx;
    qint64 m_helloSent;
    int m_helloTries = 1;

    quint16 m_nextId = 0;      // id of our last reliable packet
    qint64 m_lastReliable = 0; // when our last reliable packet (or resend) went out
    std::map<quint16, Pending> m_inFlight;

    quint16 m_expected = 1; // next client packet id we take
    qint64 m_taken = 0;     // client packets taken in order so far
    qint64 m_gapSince = -1; // when a packet first arrived ahead of a gap
};
