/*
 * Tracks the reliable traffic of one client in both directions. accept() advances the incoming
 * sequence and ack() reports its last id, while reliable() files outgoing packets that
 * acknowledge() removes and due() resends. Packet ids have 15 bits and wrap from 0x7FFF to 0.
 * Nothing is transmitted here; the caller sends every datagram it gets back.
 */
#include "SimSession.h"

#include "Wire.h"

SimSession::SimSession(quint16 clientSid, quint16 ownSid, qint64 now)
    : m_clientSid(clientSid), m_ownSid(ownSid), m_lastRx(now), m_helloSent(now), m_lastReliable(now)
{}

QByteArray SimSession::helloReply(quint16 clientSid, quint8 code)
{
    QByteArray h = wire::header(wire::FlagHello, wire::HelloSize, clientSid, 0, 0);
    h.append(char(code));
    h.append(7, '\0');
    return h;
}

bool SimSession::acknowledge(quint16 id)
{
    if (m_phase == Phase::Greeting)
        return goLive();
    m_inFlight.erase(id);
    return false;
}

bool SimSession::goLive()
{
    if (m_phase == Phase::Live)
        return false;
    m_phase = Phase::Live;
    return true;
}

SimSession::Accept SimSession::accept(quint16 packetId, qint64 now)
{
    packetId &= 0x7FFF;
    // The subtraction wraps: with 1 expected, id 3 gives 2, a gap, and id 0x7FFF gives 0x7FFE, a
    // duplicate.
    const quint16 ahead = quint16((packetId - m_expected) & 0x7FFF);
    if (ahead != 0) {
        // Within half the id space behind us: already taken.
        if (ahead >= 0x4000)
            return Accept::Duplicate;
        if (m_gapSince < 0)
            m_gapSince = now;
        if (now - m_gapSince < GapGiveUpMs)
            return Accept::OutOfOrder;
    }
    m_expected = quint16((packetId + 1) & 0x7FFF);
    ++m_taken;
    m_gapSince = -1;
    return Accept::New;
}

QByteArray SimSession::ack() const
{
    return wire::ack(m_ownSid, quint16((m_expected - 1) & 0x7FFF));
}

QByteArray SimSession::reliable(const QByteArray &payload, qint64 now)
{
    m_nextId = quint16((m_nextId + 1) & 0x7FFF);
    QByteArray packet = wire::reliable(m_ownSid, m_nextId, payload);
    if (m_inFlight.size() >= MaxInFlight)
        m_inFlight.erase(m_inFlight.begin());
    m_inFlight[m_nextId] = Pending{packet, now, 1};
    m_lastReliable = now;
    return packet;
}

QList<QByteArray> SimSession::due(qint64 now)
{
    QList<QByteArray> out;
    if (m_phase == Phase::Greeting) {
        // The count starts at 1 for the first reply, so at most nine repeats follow from here.
        if (now - m_helloSent >= HelloRepeatMs && m_helloTries < HelloRepeats) {
            m_helloSent = now;
            ++m_helloTries;
            out.append(helloReply());
        }
        return out;
    }
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        Pending &p = it->second;
        if (now - p.sent < ResendAfterMs) {
            ++it;
            continue;
        }
        if (p.tries >= MaxTransmissions) {
            it = m_inFlight.erase(it);
            continue;
        }
        QByteArray copy = p.packet;
        // The flag goes on a copy; the stored packet stays as first built.
        copy[0] = char(quint8(copy[0]) | wire::FlagRetransmit);
        out.append(copy);
        p.sent = now;
        ++p.tries;
        m_lastReliable = now;
        ++it;
    }
    // A resend in the loop sets m_lastReliable to now, so no keep-alive joins it.
    if (now - m_lastReliable >= KeepAliveMs)
        out.append(reliable({}, now));
    return out;
}
