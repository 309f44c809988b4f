// How it works
// ------------
// Session: connectTo() opens a socket (an OpenSocket event) and sends a hello. The hello
// is repeated every second; after five unanswered hellos a fresh socket with a new
// session id is opened. A hello reply (or any reliable packet) establishes the session.
// Every reliable packet from the switcher is acknowledged at once with its own id,
// duplicates included. Its command blocks are parsed into the shadow state in the
// switcher's packet-id order (15-bit circular, from 1 in each session), one published
// snapshot per packet: a packet that overtook a lost one is held until the gap fills, and
// an id at or behind the apply point is a duplicate or a stale resend and is never
// parsed again. That order is what makes the mirror right: a late resend of an older
// change must not overwrite a newer one, and "InCm" must not count before the packets
// that precede it. A gap that stays open for GapBound means the switcher gave up on that
// packet: during the initial dump the session is started afresh (the dump would stay
// incomplete), later the held packets are applied.
//
// Our own reliable packets stay in flight until acknowledged (circular rule: an ack
// covers up to 16383 ids back) and are resent every 0.25 s, ten transmissions at most.
// A switcher that takes packets strictly in order acknowledges the same id again for
// every packet that overtook a lost one; the first such repeat resends at once the
// in-flight packets after that id, in id order, so a loss costs a round trip instead of
// the 0.25 s timer. An established session that hears nothing for 5 s is replaced.
//
// Still transfer: a state machine of its own (StillTransfer.cpp). The core hands it the
// transfer blocks in packet order and the tick, and sends, logs and publishes what it
// asks for at once, so its packets take their ids in the order it made them. A new
// socket interrupts a running transfer (no unlock: the session it was for is gone).
//
// Timers (all checked in tick(), which the shell calls every 50 ms):
//   helloSent + 1 s      repeat the hello (or give up after five and reopen)
//   lastRx + 5 s         liveness: reconnect
//   inFlight.sent + 0.25 s  resend
//   inFlight.first + 0.5 s  say that the switcher does not answer (until it does)
//   held.arrived + 2 s   a gap in the switcher's packets: fresh session or skip it
//   the still transfer's own: re-announcement and time-outs (StillTransfer::tick)

#include "LinkCore.h"

#include "HostText.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

} // namespace

QString LinkStatus::word(Kind kind)
{
    switch (kind) {
    case failed: return QStringLiteral("failed");
    case idle: break;
    case connecting: return QStringLiteral("connecting");
    case connected: return QStringLiteral("connected");
    }
    return QStringLiteral("idle");
}

QString LinkStatus::describe() const
{
    return kind == failed ? QStringLiteral("failed(\"%1\")").arg(text) : word(kind);
}

wire::Commands switchingCommands(std::optional<quint16> program, SceneTransition transition,
                                 const QMap<int, quint16> &aux, std::optional<quint16> publishedProgram)
{
    wire::Commands out;
    for (auto it = aux.constBegin(); it != aux.constEnd(); ++it) {
        if (it.key() < 0 || it.key() > 255)
            continue;
        QByteArray body;
        body.append(char(0x01));
        body.append(char(it.key()));
        wire::appendU16(body, it.value());
        out.append({"CAuS", body});
    }
    if (program) {
        QByteArray body(2, '\0');
        wire::appendU16(body, *program);
        if (transition == SceneTransition::cut) {
            out.append({"CPgI", body});
        } else if (publishedProgram != program) {
            out.append({"CPvI", body});
            out.append({"DAut", zeros(4)});
        }
    }
    return out;
}

wire::Commands previewCommands(quint16 source)
{
    QByteArray body(2, '\0');
    wire::appendU16(body, source);
    return {{"CPvI", body}};
}

LinkCore::LinkCore(Random random) : m_random(std::move(random)) {}

quint32 LinkCore::draw(quint32 lo, quint32 hi)
{
    if (m_random)
        return std::clamp(m_random(lo, hi), lo, hi);
    return QRandomGenerator::global()->bounded(lo, hi + 1);
}

std::vector<LinkCore::Event> LinkCore::takeEvents()
{
    std::vector<Event> out;
    out.swap(m_events);
    return out;
}

void LinkCore::takeEvents(std::vector<Event> &into)
{
    into.clear();
    into.swap(m_events);
}

QList<quint16> LinkCore::inFlightIds() const
{
    QList<quint16> ids;
    for (const auto &entry : m_inFlight)
        ids.append(entry.first);
    return ids;
}

void LinkCore::log(QString line)
{
    m_events.push_back(Log{std::move(line)});
}

void LinkCore::send(QByteArray bytes)
{
    if (!m_conn)
        return;
    ++m_counters.datagrams;
    m_events.push_back(Datagram{std::move(bytes)});
}

// ---- session ------------------------------------------------------------------------

void LinkCore::connectTo(const QString &wantHost, Time now)
{
    m_wantHost = wantHost;
    openSocket(now);
}

void LinkCore::disconnect()
{
    m_wantHost.reset();
    if (m_conn)
        m_events.push_back(CloseSocket{});
    m_conn = false;
    m_established = false;
}

void LinkCore::openSocket(Time now)
{
    if (m_conn)
        m_events.push_back(CloseSocket{});
    m_conn = false;
    m_established = false;
    if (!m_wantHost)
        return;
    const HostAndPort target = parseHostText(*m_wantHost);

    m_sid = quint16(draw(0, 0x7EFF) + 0x0100);
    m_nextId = 0;
    m_inFlight.clear();
    m_gaveUp = false;
    setUnanswered(false);
    m_applyNext = 1;
    m_held.clear();
    m_lastAck.reset();
    m_gapResent = false;
    m_probeBackoff = 0;
    m_helloTries = 0;
    m_state = SwitcherState{};

    m_transfer.interrupt();
    drainTransfer(now);

    m_events.push_back(OpenSocket{target.host, target.port});
    m_conn = true;
    sendHello(now);
}

void LinkCore::setUnanswered(bool unanswered)
{
    if (unanswered == m_unanswered)
        return;
    m_unanswered = unanswered;
    m_events.push_back(Unanswered{unanswered});
}

void LinkCore::sendHello(Time now)
{
    m_helloSent = now;
    ++m_helloTries;
    send(wire::hello(m_sid));
}

void LinkCore::sendAck(quint16 remoteId)
{
    send(wire::ack(m_sid, remoteId));
}

void LinkCore::socketFailed(const QString &error)
{
    log(QStringLiteral("socket failed: ") + error);
}

void LinkCore::handleDatagram(const QByteArray &bytes, Time now)
{
    if (bytes.size() < wire::HeaderSize)
        return;
    const int length = wire::lengthField(bytes);
    if (length < wire::HeaderSize || length > bytes.size())
        return;

    m_lastRx = now;
    reportHeard(now);
    m_sid = wire::u16(bytes, 2);
    const quint16 remoteId = wire::u16(bytes, 10);
    const quint8 flags = wire::flags(bytes);

    if (flags & wire::FlagHello) {
        if (length >= 13 && quint8(bytes[12]) == wire::HelloReplyRefuse) {
            m_events.push_back(StatusChange{LinkStatus::makeFailed(linkFailureText(LinkFailure::noFreeConnection))});
        } else {
            m_established = true;
            sendAck(remoteId);
        }
        return;
    }

    if (flags & wire::FlagAck)
        handleAck(wire::u16(bytes, 4), now);

    if (flags & wire::FlagReliable) {
        m_established = true;
        sendAck(remoteId);
        receiveReliable(remoteId & 0x7FFF, bytes.left(length), now);
    }
}

void LinkCore::handleAck(quint16 acked, Time now)
{
    // Only a packet sent once gives a round trip: an answer to a resend could belong to
    // any of its transmissions.
    if (const auto it = m_inFlight.find(acked); it != m_inFlight.end() && !it->second.resent)
        sampleRoundTrip(now - it->second.sent);
    bool taken = false;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if ((quint16(acked - it->first) & 0x4000) == 0) {
            it = m_inFlight.erase(it);
            taken = true;
        } else {
            ++it;
        }
    }
    if (taken) {
        m_ackProgress = now;
        m_probeBackoff = 0;
        m_gaveUp = false;
    }
    // The switcher takes packets only in order and drops those that overtake a missing
    // one. While it takes some, the rest were refused for their place, not lost: their
    // transmissions count from here. Giving one up would leave a hole that holds every
    // later packet (a scene's switching among them) until the switcher skips it.
    if (taken)
        for (auto &entry : m_inFlight)
            entry.second.tries = 1;
    const bool repeated = m_lastAck == acked;
    if (!repeated)
        m_gapResent = false;
    m_lastAck = acked;
    // Everything left in flight lies after `acked`. A repeat of that ack means the
    // switcher is waiting for the next one and dropping what overtook it.
    if (!repeated || m_gapResent || m_inFlight.empty())
        return;
    m_gapResent = true;
    std::vector<quint16> ids;
    ids.reserve(m_inFlight.size());
    for (const auto &entry : m_inFlight)
        ids.push_back(entry.first);
    // Circular order after `acked`: ids just past the wrap point come last.
    std::sort(ids.begin(), ids.end(),
              [acked](quint16 a, quint16 b) { return quint16(a - acked - 1) < quint16(b - acked - 1); });
    for (quint16 id : ids) {
        InFlight &f = m_inFlight[id];
        if (f.tries < MaxTransmissions) // the timer forgets those
            retransmit(f, now);
    }
}

void LinkCore::sampleRoundTrip(Clock::duration sample)
{
    // The usual smoothing: gains 1/8 for the mean and 1/4 for the deviation.
    if (!m_srtt) {
        m_srtt = sample;
        m_rttvar = sample / 2;
        return;
    }
    const Clock::duration error = sample > *m_srtt ? sample - *m_srtt : *m_srtt - sample;
    m_rttvar = (3 * m_rttvar + error) / 4;
    m_srtt = (7 * *m_srtt + sample) / 8;
}

std::map<quint16, LinkCore::InFlight>::iterator LinkCore::oldestInFlight()
{
    // Circular order after the last acknowledged id (ids wrap at 15 bits).
    const quint16 base = m_lastAck.value_or(quint16(m_nextId - m_inFlight.size()));
    auto distance = [base](quint16 id) { return quint16((id - base - 1) & 0x7FFF); };
    auto oldest = m_inFlight.begin();
    for (auto it = m_inFlight.begin(); it != m_inFlight.end(); ++it)
        if (distance(it->first) < distance(oldest->first))
            oldest = it;
    return oldest;
}

void LinkCore::probeTail(Time now)
{
    if (m_inFlight.empty() || !m_srtt)
        return;
    const Clock::duration wait = std::max<Clock::duration>(2 * *m_srtt + 4 * m_rttvar, ProbeFloor)
                                 * (1 << m_probeBackoff);
    Time newest = m_ackProgress;
    for (const auto &entry : m_inFlight)
        newest = std::max(newest, entry.second.sent);
    // Still inside a burst, or an acknowledgement moved recently: not a tail yet.
    if (now - newest < wait)
        return;
    const auto oldest = oldestInFlight();
    if (oldest->second.tries >= MaxTransmissions)
        return; // the timer forgets it
    retransmit(oldest->second, now);
    ++m_counters.probes;
    m_probeBackoff = std::min(m_probeBackoff + 1, MaxProbeBackoff);
}

void LinkCore::retransmit(InFlight &f, Time now)
{
    ++m_counters.resends;
    f.resent = true;
    QByteArray copy = f.data;
    copy[0] = char(quint8(copy[0]) | wire::FlagRetransmit);
    send(std::move(copy));
    f.sent = now;
    ++f.tries;
}

void LinkCore::receiveReliable(quint16 remoteId, const QByteArray &packet, Time now)
{
    const quint16 ahead = quint16(remoteId - m_applyNext) & 0x7FFF;
    if (ahead >= 0x4000)
        return; // applied already, or given up on: older than what the mirror holds
    if (ahead > 0) {
        if (m_held.count(remoteId))
            return; // a duplicate of a held packet
        m_held.emplace(remoteId, Held{packet, now});
        if (ahead >= MaxHeld || m_held.size() >= size_t(MaxHeld))
            resolveGap(now); // too far ahead to wait for
        return;
    }
    if (packet.size() > wire::HeaderSize)
        parse(packet, wire::HeaderSize, int(packet.size()), now);
    m_applyNext = (m_applyNext + 1) & 0x7FFF;
    applyHeld(now);
}

// Applies the held packets that now follow on without a gap.
void LinkCore::applyHeld(Time now)
{
    for (auto it = m_held.find(m_applyNext); it != m_held.end(); it = m_held.find(m_applyNext)) {
        const QByteArray packet = std::move(it->second.packet);
        m_held.erase(it);
        if (packet.size() > wire::HeaderSize)
            parse(packet, wire::HeaderSize, int(packet.size()), now);
        m_applyNext = (m_applyNext + 1) & 0x7FFF;
    }
}

// The gap before the held packets has been open since the first of them arrived (a
// packet with the next id is applied at once, never held).
void LinkCore::checkGap(Time now)
{
    if (m_held.empty())
        return;
    Time oldest = m_held.begin()->second.arrived;
    for (const auto &entry : m_held)
        oldest = std::min(oldest, entry.second.arrived);
    if (now - oldest > GapBound)
        resolveGap(now);
}

void LinkCore::resolveGap(Time now)
{
    if (m_held.empty())
        return;
    if (!m_state.initDone) {
        // The dump would stay incomplete: the operator would see a partial input list.
        log(QStringLiteral("initial state incomplete (#%1 missing) – reconnecting").arg(m_applyNext));
        openSocket(now);
        return;
    }
    quint16 first = m_held.begin()->first;
    for (const auto &entry : m_held) {
        if ((quint16(entry.first - m_applyNext) & 0x7FFF) < (quint16(first - m_applyNext) & 0x7FFF))
            first = entry.first;
    }
    log(QStringLiteral("switcher packets #%1 to #%2 missing – skipped")
            .arg(m_applyNext)
            .arg(quint16(first - 1) & 0x7FFF));
    m_applyNext = first;
    applyHeld(now);
}

void LinkCore::parse(const QByteArray &packet, int start, int end, Time now)
{
    bool changed = false;
    int a = start;
    while (end - a >= wire::BlockHeaderSize) {
        const int blockLength = wire::u16(packet, a);
        if (blockLength < wire::BlockHeaderSize || a + blockLength > end)
            break;
        const QByteArray code = packet.mid(a + 4, 4);
        const QByteArray body = packet.mid(a + wire::BlockHeaderSize, blockLength - wire::BlockHeaderSize);
        if (switcher::isTransferCode(code)) {
            m_transfer.handle(code, body, now);
            drainTransfer(now);
        } else {
            changed = switcher::apply(m_state, code, body) || changed;
        }
        a += blockLength;
    }
    if (changed)
        m_events.push_back(Publish{m_state});
}

void LinkCore::sendReliable(const wire::Commands &commands, Time now)
{
    if (!m_established || !m_conn)
        return;
    const QByteArray payload = wire::blocks(commands);
    const int total = wire::HeaderSize + int(payload.size());
    QStringList codes;
    for (const wire::Command &c : commands)
        codes.append(QString::fromUtf8(c.code));
    if (total > wire::MaxPacketLength) {
        // The 11-bit length field cannot describe it; sending would corrupt the framing.
        log(QStringLiteral("send dropped, packet too long (%1 bytes): %2").arg(total).arg(codes.join(u' ')));
        return;
    }
    m_nextId = (m_nextId + 1) & 0x7FFF;
    QByteArray packet = wire::reliable(m_sid, m_nextId, payload);
    m_inFlight[m_nextId] = InFlight{packet, now, 1, false, now};
    log(QStringLiteral("send #%1: %2").arg(QString::number(m_nextId), codes.join(u' ')));
    send(std::move(packet));
}

void LinkCore::reportHeard(Time now)
{
    // At most one event per HeardEvery; the tick sends the latest one held back.
    if (m_lastRx == m_heardReported || now - m_heardSent < HeardEvery)
        return;
    m_heardSent = now;
    m_heardReported = m_lastRx;
    m_events.push_back(Heard{m_lastRx});
}

void LinkCore::tick(Time now)
{
    if (!m_wantHost)
        return;
    reportHeard(now);
    m_transfer.tick(now);
    drainTransfer(now);

    if (m_established) {
        if (now - m_lastRx > Liveness) {
            log(QStringLiteral("timeout – reconnecting"));
            const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastRx).count();
            m_events.push_back(StatusChange{LinkStatus{LinkStatus::connecting, {}}, qint64(silent)});
            openSocket(now);
            return;
        }
        checkGap(now);
        if (!m_established)
            return; // a fresh session was opened for an incomplete dump
        probeTail(now);
        bool unanswered = false;
        for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
            InFlight &f = it->second;
            unanswered = unanswered || now - f.first >= UnansweredAfter;
            if (now - f.sent <= ResendAfter) {
                ++it;
                continue;
            }
            if (f.tries >= MaxTransmissions) {
                // Given up is not answered: the switcher still owes an acknowledgement.
                m_gaveUp = m_gaveUp || now - f.first >= UnansweredAfter;
                it = m_inFlight.erase(it);
                continue;
            }
            retransmit(f, now);
            ++it;
        }
        // Switcher packets held behind a missing one: its reports are behind too.
        setUnanswered(unanswered || m_gaveUp || !m_held.empty());
        return;
    }

    if (now - m_helloSent > HelloInterval) {
        if (m_helloTries >= HelloGiveUp)
            openSocket(now);
        else
            sendHello(now);
    }
}

// ---- still transfer -----------------------------------------------------------------

void LinkCore::startUpload(const QByteArray &data, const QByteArray &hash, int slot, const QString &name, quint16 mode,
                           Time now)
{
    if (m_transfer.running())
        return; // one transfer at a time; the running one continues (and no id is drawn)
    m_transfer.start(quint16(draw(1, 0x7FFF)), data, hash, slot, name, mode, now);
    drainTransfer(now);
}

void LinkCore::drainTransfer(Time now)
{
    for (StillTransfer::Output &out : m_transfer.takeOutput()) {
        if (auto *send = std::get_if<StillTransfer::Send>(&out))
            sendReliable(send->commands, now);
        else if (auto *line = std::get_if<StillTransfer::Log>(&out))
            log(std::move(line->line));
        else if (auto *publish = std::get_if<StillTransfer::Publish>(&out))
            m_events.push_back(Upload{std::move(publish->update)});
    }
}
