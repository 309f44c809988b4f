/*
 * Simulates a video switcher on one UDP socket. Datagrams pass from readPending() through the
 * fault options to handleDatagram(), which opens sessions on a hello and hands newly accepted
 * packets to handleBlocks(). Commands change the buses, the aux outputs or the media pool; the
 * resulting blocks go back to the sender or to all live clients through send(), which applies the
 * outgoing faults. tick() drives resends, timeouts and held-back datagrams. start() has to succeed
 * first, because it fills the settings, creates the pool and binds the socket.
 */
#include "SwitcherSim.h"

#include "StillPng.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDatagram>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>

namespace {

// Our packets stay well below the 2047-byte limit and a typical path MTU.
constexpr int MaxPayload = 1400;
// Resends and timeouts are noticed only on a tick, so a packet due after 500 ms can go out about
// 50 ms later than that.
constexpr int TickMs = 50;
// The reorder fault holds a datagram back until the next one between the same two ends
// has gone by, or this long at most.
constexpr qint64 ReorderHoldMs = 50;

// Each int is cut to its low byte, so 300 would go out as 44. Values taken from the configuration
// have to be within 0..255 before they get here.
QByteArray body(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

QByteArray u16Body(quint16 v)
{
    QByteArray b;
    wire::appendU16(b, v);
    return b;
}

// A text in a zero-padded field of `size` bytes.
QByteArray field(const QString &text, int size)
{
    return text.toUtf8().left(size).leftJustified(size, '\0');
}

int blockSize(const wire::Command &c)
{
    return wire::BlockHeaderSize + int(c.body.size());
}

// Splits commands into payloads that each fit one packet, keeping their order.
QList<QByteArray> pack(const wire::Commands &commands)
{
    QList<QByteArray> out;
    wire::Commands batch;
    int size = 0;
    for (const wire::Command &c : commands) {
        // The batch is closed before the command that would overflow it: with 1380 bytes
        // collected, a 28-byte block starts a new payload. The check skips an empty batch, so a
        // block that is larger than MaxPayload by itself still goes out, alone in its payload.
        if (!batch.isEmpty() && size + blockSize(c) > MaxPayload) {
            out.append(wire::blocks(batch));
            batch.clear();
            size = 0;
        }
        batch.append(c);
        size += blockSize(c);
    }
    if (!batch.isEmpty())
        out.append(wire::blocks(batch));
    return out;
}

bool parseRate(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The range test is written as a negation so that NaN fails too: both comparisons are false
    // for it. On failure the target keeps its old value.
    if (!ok || !(v >= 0.0 && v <= 1.0))
        return false;
    *out = v;
    return true;
}

// Both limits are inclusive, and the target is written only on success.
bool parseInt(const QString &text, qint64 lo, qint64 hi, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

SwitcherSim::SwitcherSim(QObject *parent) : QObject(parent)
{
    // Coarse Qt timers may be off by about five percent, hence the precise type. The tick is only
    // set up here; it starts with the first session or the first held-back datagram.
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &SwitcherSim::tick);
    m_mixTimer.setSingleShot(true);
    m_mixTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_mixTimer, &QTimer::timeout, this, &SwitcherSim::finishMix);
    connect(&m_socket, &QUdpSocket::readyRead, this, &SwitcherSim::readPending);
}

SwitcherSim::~SwitcherSim() = default;

void SwitcherSim::addOptions(QCommandLineParser &p)
{
    // main() has set the general description; the switcher's output lines go with it.
    p.setApplicationDescription(p.applicationDescription() + QStringLiteral(R"(

Switcher lines on standard output:
  client: ADDR:PORT session 0x8001            a session was opened
  client: ADDR:PORT dropped (WHY)             silent for too long, or a new hello
  pool: locked / pool: released               the still pool's lock
  still: slot N "NAME" SIZE bytes md5 ok      a still arrived (slot counted from 0)
  still: slot N "NAME" SIZE bytes md5 mismatch (error 5)
  still: slot N transfer ID refused|failed: WHY (error CODE)
  still: png PATH                             written by --still-dir
Transfer errors the pool sends by itself: 2 slot or size out of range, 3 pool not
locked by the sender, 4 chunk breaks the grant (longer than granted, or more bytes
than announced), 5 MD5 mismatch.)"));
    // start() parses the defaults given here just like typed values, so each one has to pass the
    // range checks there. Options without a default are read only after isSet().
    p.addOptions({
        {"address", "Switcher: address to listen on (default 127.0.0.1).", "A", "127.0.0.1"},
        {"port", "Switcher: UDP port (default 9910; 0 picks a free port).", "P", "9910"},
        {"config",
         "Switcher: JSON file with inputs, buses, aux outputs, media players, "
         "stills, video mode, product name and version (see "
         "sim/sim-config.example.json); a built-in state otherwise.",
         "FILE"},
        {"max-clients",
         "Switcher: sessions at once (default 4); further hellos are "
         "answered with byte 12 = 3.",
         "N", "4"},
        {"client-timeout",
         "Switcher: drop a client silent for this long, freeing its "
         "slot (default 6).",
         "SECONDS", "6"},
        {"loss", "Switcher: share of datagrams lost, sent and received (0..1).", "RATE", "0"},
        {"loss-in",
         "Switcher: share of the clients' datagrams lost, on top of --loss "
         "(0..1).",
         "RATE", "0"},
        {"loss-out", "Switcher: share of our own datagrams lost, on top of --loss (0..1).", "RATE", "0"},
        {"dup", "Switcher: share of datagrams duplicated, sent and received (0..1).", "RATE", "0"},
        {"reorder",
         "Switcher: share of datagrams held back and delivered after the next "
         "one between the same ends (at most 50 ms late), sent and received "
         "(0..1).",
         "RATE", "0"},
        {"seed", "Switcher: seed for loss, duplication and reordering (default: random).", "N"},
        {"no-ack", "Switcher: never acknowledge the client's reliable packets."},
        {"silent-after",
         "Switcher: send nothing at all once this many seconds have "
         "passed since start.",
         "SECONDS"},
        {"refuse-all", "Switcher: answer every hello with byte 12 = 3."},
        {"mix-ms",
         "Switcher: duration of a mix before program and preview swap "
         "(default 400).",
         "MS", "400"},
        {"max-chunk",
         "Media pool: maximum chunk size in grants, chunk header included "
         "(default 1364).",
         "BYTES", "1364"},
        {"chunks-per-grant", "Media pool: chunks granted at a time (default 32).", "N", "32"},
        {"pool-locked", "Media pool: held by someone else; a lock request is never granted."},
        {"transfer-error",
         "Media pool: answer transfer announcements with error CODE "
         "(1 = busy, try again).",
         "CODE"},
        {"transfer-error-times",
         "Media pool: ... only for the first N announcements "
         "(default: every one).",
         "N"},
        {"still-dir",
         "Media pool: write each received still there as a PNG "
         "(slot-NNN-name.png).",
         "DIR"},
        {"trace", "Switcher: log sessions and commands to standard error."},
    });
}

// Returns false at the first bad option, with the reason in `error` if the caller passed one. The
// socket is bound last, so a bad option never occupies the port, but m_set may already be partly
// filled and the still folder created by then.
bool SwitcherSim::start(const QCommandLineParser &p, QString *error)
{
    auto bad = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    qint64 n = 0;

    if (!m_set.address.setAddress(p.value("address")))
        return bad(QStringLiteral("--address: not an IP address: %1").arg(p.value("address")));
    if (!parseInt(p.value("port"), 0, 65535, &n))
        return bad(QStringLiteral("--port must be from 0 to 65535"));
    m_set.port = quint16(n);
    if (!parseInt(p.value("max-clients"), 0, 1000, &n))
        return bad(QStringLiteral("--max-clients must be from 0 to 1000"));
    m_set.maxClients = int(n);
    if (!parseInt(p.value("client-timeout"), 1, 3600, &n))
        return bad(QStringLiteral("--client-timeout must be from 1 to 3600 seconds"));
    m_set.clientTimeoutMs = n * 1000;
    if (!parseRate(p.value("loss"), &m_set.loss))
        return bad(QStringLiteral("--loss must be a number from 0 to 1"));
    if (!parseRate(p.value("loss-in"), &m_set.lossIn))
        return bad(QStringLiteral("--loss-in must be a number from 0 to 1"));
    if (!parseRate(p.value("loss-out"), &m_set.lossOut))
        return bad(QStringLiteral("--loss-out must be a number from 0 to 1"));
    if (!parseRate(p.value("dup"), &m_set.dup))
        return bad(QStringLiteral("--dup must be a number from 0 to 1"));
    if (!parseRate(p.value("reorder"), &m_set.reorder))
        return bad(QStringLiteral("--reorder must be a number from 0 to 1"));
    // A fixed seed repeats the same series of random draws. Which datagram each draw hits still
    // depends on the order in which traffic arrives.
    if (p.isSet("seed")) {
        if (!parseInt(p.value("seed"), 0, 0xFFFFFFFFLL, &n))
            return bad(QStringLiteral("--seed must be a whole number from 0 to 4294967295"));
        m_rng.seed(quint32(n));
    } else {
        m_rng.seed(QRandomGenerator::system()->generate());
    }
    m_set.noAck = p.isSet("no-ack");
    if (p.isSet("silent-after")) {
        bool ok = false;
        const double s = p.value("silent-after").toDouble(&ok);
        if (!ok || !(s >= 0 && s <= 1e6))
            return bad(QStringLiteral("--silent-after must be a number of seconds"));
        // Fractions count: 1.5 becomes 1500 ms. Zero is a valid value and mutes the switcher from
        // the beginning, which is why send() tests for >= 0 and not for > 0.
        m_set.silentAfterMs = qint64(s * 1000);
    }
    m_set.refuseAll = p.isSet("refuse-all");
    if (!parseInt(p.value("mix-ms"), 0, 60000, &n))
        return bad(QStringLiteral("--mix-ms must be from 0 to 60000"));
    m_set.mixMs = int(n);
    m_set.trace = p.isSet("trace");

    MediaPool::Options pool;
    if (!parseInt(p.value("max-chunk"), 1, 0xFFFF, &n))
        return bad(QStringLiteral("--max-chunk must be from 1 to 65535"));
    pool.maxChunk = int(n);
    if (!parseInt(p.value("chunks-per-grant"), 1, 0xFFFF, &n))
        return bad(QStringLiteral("--chunks-per-grant must be from 1 to 65535"));
    pool.chunksPerGrant = int(n);
    pool.lockedElsewhere = p.isSet("pool-locked");
    if (p.isSet("transfer-error")) {
        if (!parseInt(p.value("transfer-error"), 1, 255, &n))
            return bad(QStringLiteral("--transfer-error must be from 1 to 255"));
        pool.errorCode = int(n);
    }
    if (p.isSet("transfer-error-times")) {
        if (!parseInt(p.value("transfer-error-times"), 0, 1000000, &n))
            return bad(QStringLiteral("--transfer-error-times must be from 0 to 1000000"));
        pool.errorTimes = int(n);
    }
    if (p.isSet("still-dir")) {
        m_set.stillDir = p.value("still-dir");
        if (!QDir().mkpath(m_set.stillDir))
            return bad(QStringLiteral("--still-dir: cannot create %1").arg(m_set.stillDir));
    }

    if (p.isSet("config")) {
        auto loaded = SimConfig::load(p.value("config"), error);
        if (!loaded)
            return false;
        m_config = *loaded;
    } else {
        m_config = SimConfig::defaults();
    }
    // Commands change these copies, while m_config keeps the starting state. The inputs, identity
    // and video mode are still read from m_config later on.
    m_program = m_config.program;
    m_preview = m_config.preview;
    m_aux = m_config.aux;
    m_playerStill = m_config.mediaPlayers;
    // Has to exist before traffic is handled, because handleCommand(), sendDump() and dropClient()
    // use m_pool without a null check.
    m_pool = std::make_unique<MediaPool>(pool, m_config.stillCount);
    for (const SimStill &s : m_config.stills)
        m_pool->setStill(s.slot, s.name);

    // Not shared: a second simulator on the same port must fail, not split the traffic.
    if (!m_socket.bind(m_set.address, m_set.port, QAbstractSocket::DontShareAddress))
        return bad(QStringLiteral("cannot listen on %1:%2: %3")
                       .arg(m_set.address.toString())
                       .arg(m_set.port)
                       .arg(m_socket.errorString()));
    // Bursts of still chunks arrive faster than one event-loop turn; give them room.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    m_clock.start();
    return true;
}

QString SwitcherSim::listenAddress() const
{
    // Asks the socket and not the settings, so that with --port 0 the port that was actually
    // picked is shown.
    return QStringLiteral("%1:%2").arg(m_socket.localAddress().toString()).arg(m_socket.localPort());
}

// ---- receiving ----------------------------------------------------------------------

void SwitcherSim::readPending()
{
    // Reads until the queue is empty, because QUdpSocket does not signal readyRead again for later
    // datagrams while earlier ones stay unread.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram();
        // The two rates are drawn independently: with --loss 0.1 and --loss-in 0.5, a share of 0.9
        // x 0.5 = 0.45 gets through.
        if (!d.isValid() || chance(m_set.loss) || chance(m_set.lossIn))
            continue;
        const QByteArray bytes = d.data();
        const QHostAddress from = d.senderAddress();
        const quint16 port = quint16(d.senderPort());
        if (chance(m_set.reorder)) {
            // The datagram has passed the loss draws already and is later delivered without
            // further draws, so a held one is not duplicated. The tick may be stopped when there
            // are no clients, and without it nothing would release the datagram if no other
            // follows.
            m_delayed.append({false, from, port, bytes, now() + ReorderHoldMs});
            if (!m_tick.isActive())
                m_tick.start();
            continue;
        }
        handleDatagram(from, port, bytes);
        if (chance(m_set.dup))
            handleDatagram(from, port, bytes);
        // Has to come after the newer datagram was handled; that is what makes the held ones
        // arrive out of order.
        flushDelayed(false, from, port, false);
    }
}

// Delivers what the reorder fault held back for one peer and direction (all of it, or
// only what has waited its longest), oldest first.
void SwitcherSim::flushDelayed(bool outgoing, const QHostAddress &address, quint16 port, bool onlyDue)
{
    const qint64 t = now();
    // Matches are moved out of m_delayed before any is delivered. Handling a datagram can trigger
    // send(), which may append to this same list or flush it again in the middle of a loop over
    // it.
    QList<Delayed> ready;
    for (qsizetype i = 0; i < m_delayed.size();) {
        const Delayed &d = m_delayed.at(i);
        if (d.outgoing == outgoing && d.address == address && d.port == port && (!onlyDue || d.due <= t)) {
            ready.append(m_delayed.takeAt(i));
            continue;
        }
        ++i;
    }
    for (const Delayed &d : ready) {
        if (outgoing)
            write(d.address, d.port, d.bytes);
        else
            handleDatagram(d.address, d.port, d.bytes);
    }
}

void SwitcherSim::handleDatagram(const QHostAddress &from, quint16 port, const QByteArray &bytes)
{
    if (bytes.size() < wire::HeaderSize)
        return;
    // A length field beyond the received bytes means a cut-off packet, which is dropped. A
    // datagram longer than its field is accepted, and handleBlocks() stops at the field, so the
    // surplus is ignored.
    const int length = wire::lengthField(bytes);
    if (length < wire::HeaderSize || length > bytes.size())
        return;
    const quint8 flags = wire::flags(bytes);
    // Address and port together identify a client, so two programs on one host have separate
    // sessions.
    const QString key = QStringLiteral("%1:%2").arg(from.toString()).arg(port);

    if (flags & wire::FlagHello) {
        handleHello(key, from, port, wire::u16(bytes, 2));
        return;
    }
    auto it = m_clients.find(key);
    if (it == m_clients.end())
        return; // not in a session: only a hello opens one
    Client &c = *it->second;
    const qint64 t = now();
    // Any well-formed datagram other than a hello counts as a sign of life, including acks and
    // duplicates.
    c.session.touch(t);

    // One packet can carry both an ack and reliable data, so the ack is dealt with first and the
    // code then goes on. acknowledge() returns true only for the ack that ends the greeting, so
    // later acks do not trigger another dump.
    if ((flags & wire::FlagAck) && c.session.acknowledge(wire::u16(bytes, 4))) {
        trace(QStringLiteral("%1: live").arg(c.label));
        sendDump(c);
    }
    if (!(flags & wire::FlagReliable))
        return;
    // Covers a client whose ack of the hello was lost. If the ack branch above has just made the
    // session live, goLive() returns false and the dump is not sent twice.
    if (c.session.goLive()) {
        trace(QStringLiteral("%1: live (reliable before ack)").arg(c.label));
        sendDump(c);
    }
    const auto accepted = c.session.accept(wire::u16(bytes, 10), t);
    if (accepted == SimSession::Accept::Duplicate)
        trace(QStringLiteral("%1: duplicate #%2").arg(c.label).arg(wire::u16(bytes, 10) & 0x7FFF));
    // Duplicates and packets ahead of a gap are answered too. A duplicate may mean that our
    // earlier ack was lost, and with 5 expected, an arriving 7 makes us repeat 4, the last id
    // taken in order.
    if (!m_set.noAck && c.session.hasAckToSend())
        send(c.address, c.port, c.session.ack());
    // Only New packets are carried out, so a resent command does not act twice. A packet with
    // nothing after its header is a bare keep-alive and ends here.
    if (accepted == SimSession::Accept::New && length > wire::HeaderSize)
        handleBlocks(c, bytes, length);
}

void SwitcherSim::handleHello(const QString &key, const QHostAddress &from, quint16 port, quint16 sid)
{
    auto it = m_clients.find(key);
    if (it != m_clients.end()) {
        SimSession &s = it->second->session;
        // Our reply got lost: answer again. Anything else is a fresh start of that client.
        if (s.phase() == SimSession::Phase::Greeting && s.clientSid() == sid) {
            s.touch(now());
            send(from, port, s.helloReply());
            return;
        }
        // Erases the map entry, so `it` and `s` are invalid from here on.
        dropClient(key, QStringLiteral("new hello"));
    }
    // Checked after the old session was dropped, so a restarted client does not compete with
    // itself: even with --max-clients 1 it gets back in. A limit of 0 refuses every new session.
    if (m_set.refuseAll || int(m_clients.size()) >= m_set.maxClients) {
        send(from, port, SimSession::helloReply(sid, wire::HelloReplyRefuse));
        trace(QStringLiteral("%1: refused").arg(key));
        return;
    }
    const int serial = ++m_serials;
    // The first session gets 0x8001. The id repeats after 32768 sessions, so the pool is given the
    // serial instead to tell clients apart.
    const quint16 own = quint16(0x8000 | (serial & 0x7FFF));
    auto client = std::make_unique<Client>(Client{from, port, serial, key, SimSession(sid, own, now())});
    send(from, port, client->session.helloReply());
    print(QStringLiteral("client: %1 session 0x%2").arg(key).arg(own, 4, 16, QChar(u'0')));
    m_clients[key] = std::move(client);
    if (!m_tick.isActive())
        m_tick.start();
}

// `end` is the length from the packet header, not the size of the datagram.
void SwitcherSim::handleBlocks(Client &client, const QByteArray &packet, int end)
{
    wire::Commands changes; // state blocks for every client
    wire::Commands replies; // answers for this client only
    int a = wire::HeaderSize;
    while (end - a >= wire::BlockHeaderSize) {
        const int length = wire::u16(packet, a);
        // The length includes the block header, so 12 means a body of 4 bytes. A length of 0 would
        // never move `a` forward and the loop would not end. Blocks before a malformed one have
        // already taken effect, and their answers still go out below.
        if (length < wire::BlockHeaderSize || a + length > end)
            break;
        handleCommand(client, packet.mid(a + 4, 4), packet.mid(a + 8, length - 8), changes, replies);
        a += length;
    }
    // One packet of answers and one of changes per client packet, not one per block.
    if (!replies.isEmpty())
        sendReliable(client, replies);
    // Goes to the sender as well, after its replies, so a client sees its own change confirmed in
    // the same way as everyone else.
    if (!changes.isEmpty())
        broadcast(changes);
}

// Commands with a short body, an unknown source or an unknown code are dropped without an answer;
// at most the trace shows them. Results are only collected in `changes` and `replies`, and
// handleBlocks() sends them.
void SwitcherSim::handleCommand(Client &client, const QByteArray &code, const QByteArray &b, wire::Commands &changes,
                                wire::Commands &replies)
{
    trace(QStringLiteral("%1: %2 %3").arg(client.label, QString::fromLatin1(code), QString::fromLatin1(b.toHex(' '))));
    if (code == "CPgI" || code == "CPvI") {
        // The first body byte has to be 0 and the source id sits in bytes 2 and 3, so at least
        // four bytes are needed before either is read.
        if (b.size() < 4 || b[0] != '\0')
            return;
        const quint16 source = wire::u16(b, 2);
        if (!m_config.hasInput(source)) {
            trace(QStringLiteral("  unknown source %1 ignored").arg(source));
            return;
        }
        // A program change reports both buses, PrgI and then PrvI; a preview change reports PrvI
        // alone.
        if (code == "CPgI") {
            m_program = source;
            changes.append(programBlock());
        } else {
            m_preview = source;
        }
        changes.append(previewBlock());
    } else if (code == "DAut") {
        // A request during a running mix is ignored. Otherwise it would restart the single-shot
        // timer and postpone the swap.
        if (b.size() >= 4 && b[0] == '\0' && !m_mixing)
            startMix(changes);
    } else if (code == "CAuS") {
        // Bit 0 of the first byte has to be set for the source in bytes 2 and 3 to be applied.
        // Byte 1 is the aux index, checked against m_aux below before it is used.
        if (b.size() < 4 || !(quint8(b[0]) & 0x01))
            return;
        const int aux = quint8(b[1]);
        const quint16 source = wire::u16(b, 2);
        if (aux >= m_aux.size() || !m_config.hasInput(source)) {
            trace(QStringLiteral("  aux %1 or source %2 unknown, ignored").arg(aux).arg(source));
            return;
        }
        m_aux[aux] = source;
        changes.append(auxBlock(aux));
    } else if (MediaPool::handles(code)) {
        // The pool only reports what should happen: `reply` is for this client, `broadcast` for
        // everyone, `lines` for standard output, and `stored` is set when a finished still is to
        // be written out.
        MediaPool::Outcome out = m_pool->handle(client.serial, code, b);
        replies.append(out.reply);
        changes.append(out.broadcast);
        for (const QString &line : out.lines)
            print(line);
        if (out.stored)
            storeStill(*out.stored);
    }
    // Anything else is not ours to handle.
}

// The start of the transition goes into the caller's batch. With a duration, finishMix()
// broadcasts the rest later; with 0 ms all four blocks leave together, in the same order.
void SwitcherSim::startMix(wire::Commands &changes)
{
    m_mixing = true;
    changes.append(transitionBlock(true));
    if (m_set.mixMs == 0) {
        // Swap in this same turn; the batch already holds the start of the transition.
        std::swap(m_program, m_preview);
        m_mixing = false;
        changes.append({programBlock(), previewBlock(), transitionBlock(false)});
        return;
    }
    m_mixTimer.start(m_set.mixMs);
}

void SwitcherSim::finishMix()
{
    // Swaps whatever is on the buses now, not what was there when the mix began. With program 1
    // and preview 2, choosing preview 3 during the mix ends with program 3 and preview 1.
    std::swap(m_program, m_preview);
    m_mixing = false;
    broadcast({programBlock(), previewBlock(), transitionBlock(false)});
}

// ---- time ---------------------------------------------------------------------------

void SwitcherSim::tick()
{
    const qint64 t = now();
    // Silent clients are only noted in the loop, because dropClient() erases from m_clients and
    // would invalidate the iteration. They get no more resends either.
    QStringList silent;
    for (auto &[key, c] : m_clients) {
        if (t - c->session.lastRx() > m_set.clientTimeoutMs) {
            silent.append(key);
            continue;
        }
        for (const QByteArray &d : c->session.due(t))
            send(c->address, c->port, d);
    }
    for (const QString &key : silent)
        dropClient(key, QStringLiteral("silent"));
    // Works on a copy because flushDelayed() removes entries from m_delayed and may cause new
    // ones. A later entry for the same peer and direction simply finds nothing left to deliver.
    const QList<Delayed> held = m_delayed;
    for (const Delayed &d : held)
        flushDelayed(d.outgoing, d.address, d.port, true);
    // handleHello() and both places that hold back a datagram start the timer again.
    if (m_clients.empty() && m_delayed.isEmpty())
        m_tick.stop(); // nothing to resend or watch until the next hello
}

// `key` is still printed after the entry is gone, so it must not refer to a string inside
// m_clients; both callers pass their own copy.
void SwitcherSim::dropClient(const QString &key, const QString &why)
{
    auto it = m_clients.find(key);
    if (it == m_clients.end())
        return;
    // The pool is told before the erase, because the serial is lost with the client. Its lines are
    // printed after the drop line, so that the cause comes before the effect.
    const MediaPool::Outcome out = m_pool->dropClient(it->second->serial);
    m_clients.erase(it);
    print(QStringLiteral("client: %1 dropped (%2)").arg(key, why));
    for (const QString &line : out.lines)
        print(line);
}

// ---- sending ------------------------------------------------------------------------

void SwitcherSim::sendReliable(Client &client, const wire::Commands &commands)
{
    if (client.session.phase() != SimSession::Phase::Live)
        return; // the dump that follows the greeting carries the current state
    // Each payload becomes a packet with an id of its own, so a lost one is resent alone.
    for (const QByteArray &payload : pack(commands))
        send(client.address, client.port, client.session.reliable(payload, now()));
}

void SwitcherSim::broadcast(const wire::Commands &commands)
{
    for (auto &[key, c] : m_clients)
        sendReliable(*c, commands);
}

// Sends the complete state once, when a session becomes live. The groups are packed separately and
// in this order, so identity, inputs and state never share a packet.
void SwitcherSim::sendDump(Client &client)
{
    const SimConfig &cfg = m_config;
    // Identity and formats. Several bodies carry more than clients read, as real
    // switchers' do; a client must skip the extra bytes.
    QByteArray pin = field(cfg.productName, 44);
    pin.append(body({0x0A, 0, 0, 0}));
    QByteArray top = body({1, 0, 0, 0, 0, 0, 0, 0});
    // Bytes 2 and 3 hold the number of inputs. The aux outputs and media players have one byte
    // each and are capped at 255, since a larger count would wrap to a small one.
    wire::putU16(top, 2, quint16(cfg.inputs.size()));
    top[4] = char(qMin(cfg.aux.size(), qsizetype(255)));
    top[5] = char(qMin(cfg.mediaPlayers.size(), qsizetype(255)));
    QByteArray ver = u16Body(cfg.versionMajor);
    wire::appendU16(ver, cfg.versionMinor);
    const wire::Commands identity = {
        {"_ver", ver},
        {"_pin", pin},
        {"_top", top},
        {"VidM", body({cfg.videoMode, 0, 0, 0})},
        {"_mpl", body({cfg.stillCount, 0, 0, 0})},
    };

    wire::Commands inputs;
    for (const SimInput &in : cfg.inputs) {
        QByteArray b = u16Body(in.id);
        b.append(field(in.longName, 20));
        b.append(field(in.shortName, 4));
        // Port types and availability, which clients here do not use.
        b.append(body({0, 1, 0, 1, 0, 2, 0x1F, 0x03, 0, 0}));
        inputs.append({"InPr", b});
    }

    wire::Commands state = {programBlock(), previewBlock()};
    for (int i = 0; i < m_aux.size(); ++i)
        state.append(auxBlock(i));
    // The live assignment: player index first, still index in the third byte.
    for (int i = 0; i < m_playerStill.size(); ++i)
        state.append({"MPCE", body({i, 1, m_playerStill[i], 0})});
    // Empty slots are not mentioned, so a client learns only of those in use.
    for (int slot = 0; slot < m_pool->stills().size(); ++slot)
        if (m_pool->stills()[slot].used)
            state.append(m_pool->describe(slot));

    for (const wire::Commands &group : {identity, inputs, state})
        for (const QByteArray &payload : pack(group))
            send(client.address, client.port, client.session.reliable(payload, now()));
    // The end of the dump travels last and alone.
    send(client.address, client.port, client.session.reliable(wire::blocks({{"InCm", body({1, 0, 0, 0})}}), now()));
}

void SwitcherSim::send(const QHostAddress &to, quint16 port, const QByteArray &datagram)
{
    if (m_set.silentAfterMs >= 0 && now() >= m_set.silentAfterMs)
        return;
    // The caller is not told about a loss. A reliable packet is already filed in its session by
    // now, so due() resends it like one lost on a real network.
    if (chance(m_set.loss) || chance(m_set.lossOut))
        return;
    if (chance(m_set.reorder)) {
        m_delayed.append({true, to, port, datagram, now() + ReorderHoldMs});
        if (!m_tick.isActive())
            m_tick.start();
        return;
    }
    write(to, port, datagram);
    if (chance(m_set.dup))
        write(to, port, datagram);
    // Follows the write, so that the newer datagram overtakes the ones held back for this peer.
    flushDelayed(true, to, port, false);
}

void SwitcherSim::write(const QHostAddress &to, quint16 port, const QByteArray &datagram)
{
    // Tested again because flushDelayed() calls write() directly: a datagram held back before the
    // deadline may fall due after it.
    if (m_set.silentAfterMs >= 0 && now() >= m_set.silentAfterMs)
        return;
    m_socket.writeDatagram(datagram, to, port);
}

void SwitcherSim::storeStill(const MediaPool::Stored &still)
{
    if (m_set.stillDir.isEmpty())
        return;
    const QSize size = videoPixelSize(m_config.videoMode);
    // Four bytes per pixel, so a 1920x1080 mode needs exactly 8294400 bytes. The announced size
    // comes from the client and need not match the video mode.
    if (still.data.size() != qsizetype(size.width()) * size.height() * 4) {
        print(QStringLiteral("still: slot %1 is not a %2x%3 frame, no PNG written")
                  .arg(still.slot)
                  .arg(size.width())
                  .arg(size.height()));
        return;
    }
    // Encoding a PNG takes a while; keep the switcher answering meanwhile.
    const QString path = StillPng::fileName(m_set.stillDir, still.slot, still.name);
    // Encoding may outlast the simulator. The worker thread only carries this pointer along; it is
    // tested and used in the queued call, which runs on the application's thread.
    QPointer<SwitcherSim> self(this);
    // The task keeps its own QByteArray, because `still` is a reference that ends with the
    // caller's outcome.
    const QByteArray data = still.data;
    QThreadPool::globalInstance()->start([self, path, data, size] {
        const QImage img = StillPng::decode(data, size.width(), size.height());
        const bool ok = !img.isNull() && img.save(path, "PNG");
        QMetaObject::invokeMethod(
            qApp,
            [self, path, ok] {
                if (self)
                    self->print(ok ? QStringLiteral("still: png %1").arg(path)
                                   : QStringLiteral("still: png %1 could not be written").arg(path));
            },
            Qt::QueuedConnection);
    });
}

// ---- state blocks -------------------------------------------------------------------

wire::Command SwitcherSim::programBlock() const
{
    QByteArray b = body({0, 0});
    wire::appendU16(b, m_program);
    return {"PrgI", b};
}

wire::Command SwitcherSim::previewBlock() const
{
    QByteArray b = body({0, 0});
    wire::appendU16(b, m_preview);
    b.append(body({0, 0, 0, 0})); // "in program" flag and padding
    return {"PrvI", b};
}

wire::Command SwitcherSim::auxBlock(int aux) const
{
    QByteArray b = body({aux, 0});
    // value() yields 0 for an index out of range, where operator[] would not be allowed.
    wire::appendU16(b, m_aux.value(aux));
    return {"AuxS", b};
}

wire::Command SwitcherSim::transitionBlock(bool running) const
{
    // Bus 0, running flag, frames left, then position: clients here skip it.
    return {"TrPs", body({0, running ? 1 : 0, running ? 10 : 0, 0, 0, 0, 0, 0})};
}

// ---- helpers ------------------------------------------------------------------------

bool SwitcherSim::chance(double rate)
{
    // A rate of 0 makes no draw, so an unused fault does not shift the random series of the
    // others. generateDouble() stays below 1, so a rate of 1 always hits.
    return rate > 0 && m_rng.generateDouble() < rate;
}

void SwitcherSim::print(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    // Standard output is usually block-buffered when piped; without the flush, a program reading
    // these lines would get them late.
    std::fflush(stdout);
}

void SwitcherSim::trace(const QString &line)
{
    if (!m_set.trace)
        return;
    std::fputs(line.toUtf8().append('\n').constData(), stderr);
}
