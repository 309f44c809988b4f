// orvella-sim as a client meets it: a raw UDP socket on loopback speaking the protocol
// by hand, so that every byte the simulator sends is checked here, not interpreted.

#include "SimConfig.h"
#include "SimProcess.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <optional>

using wire::Command;
using wire::Commands;

namespace {

// Takes ints so that values such as 0xC8 or source >> 8 need no cast at the call; each is cut to
// its low byte here.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

QByteArray sourceBody(quint16 source)
{
    return bytes({0, 0, source >> 8, source & 0xFF});
}

// One received datagram, taken apart by parse(). Blocks are filled in for reliable packets alone;
// a hello reply or a bare ack keeps its payload in raw.
struct Packet
{
    // The whole datagram, kept so that tests can compare a retransmission byte for byte and read
    // the status in byte 12 of a hello reply.
    QByteArray raw;
    quint8 flags = 0;
    quint16 sid = 0;
    // Means something only when FlagAck is set in flags, so test the flag before comparing it.
    quint16 ackId = 0;
    quint16 id = 0;
    Commands blocks;

    bool reliable() const { return flags & wire::FlagReliable; }
    // Gives a copy of the first block with this code. A packet may hold several with the same
    // code; blocksNamed() returns them all.
    std::optional<Command> block(const QByteArray &code) const
    {
        for (const Command &c : blocks)
            if (c.code == code)
                return c;
        return std::nullopt;
    }
};

// Checks the framing before anything else: the length in the header must equal the number of bytes
// received. Anything malformed gives nullopt rather than a half-filled packet.
std::optional<Packet> parse(const QByteArray &raw)
{
    if (raw.size() < wire::HeaderSize || wire::lengthField(raw) != raw.size())
        return std::nullopt;
    Packet p{raw, wire::flags(raw), wire::u16(raw, 2), wire::u16(raw, 4), wire::u16(raw, 10), {}};
    // A block is a two-byte length that counts its own 8-byte header, two bytes skipped here, a
    // four-byte code and the body. A length of 12 therefore means 4 body bytes. Fewer than 8 bytes
    // left over end the loop.
    for (int a = wire::HeaderSize; p.reliable() && raw.size() - a >= 8;) {
        const int len = wire::u16(raw, a);
        // A length below 8 could not even cover the block header, and 0 would keep the loop on the
        // same spot for ever.
        if (len < 8 || a + len > raw.size())
            return std::nullopt; // the simulator must never send a broken block
        p.blocks.append({raw.mid(a + 4, 4), raw.mid(a + 8, len - 8)});
        a += len;
    }
    return p;
}

// One client session, written out by hand.
class Client
{
public:
    explicit Client(quint16 simPort, quint16 sid = 0x1234) : clientSid(sid), m_simPort(simPort)
    {
        m_sock.bind(QHostAddress::LocalHost, 0);
    }

    void sendRaw(const QByteArray &d) { m_sock.writeDatagram(d, QHostAddress::LocalHost, m_simPort); }

    // Gives one datagram per call. Nullopt means that nothing came in time or that the datagram
    // did not parse, so the callers that loop keep their own clock.
    std::optional<Packet> next(int ms)
    {
        QElapsedTimer t;
        t.start();
        // Datagrams already queued are taken without waiting; one wait may have brought in
        // several.
        while (!m_sock.hasPendingDatagrams()) {
            const qint64 left = ms - t.elapsed();
            if (left <= 0 || !m_sock.waitForReadyRead(int(left)))
                return std::nullopt;
        }
        QByteArray d(int(m_sock.pendingDatagramSize()), '\0');
        m_sock.readDatagram(d.data(), d.size());
        return parse(d);
    }

    // Sends a single hello and does not repeat it. Packets without the hello flag that arrive
    // meanwhile are dropped unacknowledged.
    std::optional<Packet> hello(int ms = 2000)
    {
        sendRaw(wire::hello(clientSid));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            auto p = next(int(ms - t.elapsed()));
            if (p && (p->flags & wire::FlagHello))
                return p;
        }
        return std::nullopt;
    }

    // Hello, ack, and the whole initial dump up to "InCm", every packet acknowledged.
    bool connect(Commands *dump = nullptr, int *packets = nullptr)
    {
        // An accepting reply is the 12-byte header plus 8 bytes, the first of which is the status.
        const auto reply = hello();
        if (!reply || reply->raw.size() != 20 || quint8(reply->raw[12]) != wire::HelloReplyAccept)
            return false;
        // This ack still goes out under the client's own session id. The simulator's id is first
        // learnt from the dump, in ack().
        sendRaw(wire::ack(clientSid, reply->id));
        int count = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            auto p = next(500);
            if (!p || !p->reliable())
                continue;
            ack(*p);
            ++count;
            if (dump)
                dump->append(p->blocks);
            // InCm marks the end of the dump. From here on simSid is set and send() can be used.
            if (p->block("InCm")) {
                if (packets)
                    *packets = count;
                return true;
            }
        }
        return false;
    }

    // Also adopts the simulator's session id from the packet. send() puts that id into its header,
    // so at least one reliable packet must be acknowledged before the first command.
    void ack(const Packet &p)
    {
        simSid = p.sid;
        sendRaw(wire::ack(simSid, p.id));
    }

    // Counts up before returning, so the first packet of a session has id 1, the number the
    // simulator expects first.
    quint16 takeId() { return ++m_nextId; }

    // An id given by the caller leaves the counter alone, which lets a test repeat or skip numbers
    // on purpose. Nothing is sent again by itself; the returned id is there to be matched with an
    // ack.
    quint16 send(const Commands &commands, std::optional<quint16> id = std::nullopt)
    {
        const quint16 pid = id ? *id : takeId();
        sendRaw(wire::reliable(simSid, pid, wire::blocks(commands)));
        return pid;
    }

    // Reads (acknowledging reliable packets) until a packet with a `code` block arrives.
    std::optional<Packet> waitForPacket(const QByteArray &code, int ms = 2000)
    {
        // Packets without the wanted code are acknowledged and then lost. When a test waits for
        // two codes, it has to ask in the order in which they arrive.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            auto p = next(int(ms - t.elapsed()));
            if (!p)
                continue;
            if (p->reliable())
                ack(*p);
            if (p->block(code))
                return p;
        }
        return std::nullopt;
    }

    std::optional<Command> waitFor(const QByteArray &code, int ms = 2000)
    {
        const auto p = waitForPacket(code, ms);
        return p ? p->block(code) : std::nullopt;
    }

    // Every packet for `ms`, reliable ones acknowledged.
    QList<Packet> collect(int ms, bool ackThem = true)
    {
        // Always runs for the full time, even when nothing comes. That makes it the tool for
        // showing that something does not happen, as well as for emptying the socket.
        QList<Packet> out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            auto p = next(int(ms - t.elapsed()));
            if (!p)
                continue;
            if (ackThem && p->reliable())
                ack(*p);
            out.append(*p);
        }
        return out;
    }

    // Chosen by the client and used for the hello and its ack; the reply must carry the same id.
    quint16 clientSid;
    // 0 until ack() has seen a reliable packet.
    quint16 simSid = 0;

private:
    QUdpSocket m_sock;
    quint16 m_simPort;
    quint16 m_nextId = 0;
};

// Keeps the order of arrival across packets. A retransmitted packet counts again, as nothing is
// filtered by id.
QList<Command> blocksNamed(const QList<Packet> &packets, const QByteArray &code)
{
    QList<Command> out;
    for (const Packet &p : packets)
        for (const Command &c : p.blocks)
            if (c.code == code)
                out.append(c);
    return out;
}

// The two bodies differ in the third byte alone: 1 asks for the pool, 0 gives it back.
const QByteArray LockBody = bytes({0, 0, 1, 0});
const QByteArray UnlockBody = bytes({0, 0, 0, 0});

// 16 bytes: the transfer id at 0, the slot at 6 and the size at 8. The size is a parameter of its
// own, so that a test can announce something other than what it sends.
QByteArray announceBody(quint16 id, int slot, qint64 size)
{
    QByteArray b;
    wire::appendU16(b, id);
    b.append(4, '\0');
    wire::appendU16(b, quint16(slot));
    wire::appendU32(b, quint32(size));
    wire::appendU16(b, 1);
    b.append(2, '\0');
    return b;
}

// 212 bytes: the transfer id, 64 bytes of name from offset 2, 128 zero bytes, the hash at 194 and
// two more zeros.
QByteArray descriptionBody(quint16 id, const QString &name, const QByteArray &hash)
{
    QByteArray b;
    wire::appendU16(b, id);
    // Cut to 63 bytes before padding to 64, so at least one zero always ends the name.
    b.append(name.toUtf8().left(63).leftJustified(64, '\0'));
    b.append(128, '\0');
    // The last argument makes leftJustified() cut as well as pad, so the field has 16 bytes
    // whatever hash is passed in.
    b.append(hash.leftJustified(16, '\0', true));
    b.append(2, '\0');
    return b;
}

struct UploadResult
{
    // Empty when neither code arrived before upload() gave up, so tests check it before reading
    // the body.
    std::optional<Command> end; // FTDC or FTDE
    QList<Command> grants;
};

// A transfer as a client runs it after the lock: announce, describe on the first grant,
// chunks as granted. `announced` overrides the size given in the announcement.
UploadResult upload(Client &c, quint16 id, int slot, const QByteArray &data, const QByteArray &hash,
                    const QString &name, qint64 announced = -1)
{
    UploadResult r;
    c.send({{"FTSD", announceBody(id, slot, announced >= 0 ? announced : data.size())}});
    bool described = false;
    qsizetype sent = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        auto p = c.next(2000);
        if (!p)
            break;
        if (p->reliable())
            c.ack(*p);
        for (const Command &b : p->blocks) {
            if ((b.code == "FTDC" || b.code == "FTDE") && wire::u16(b.body, 0) == id) {
                r.end = b;
                return r;
            }
            if (b.code != "FTCD" || wire::u16(b.body, 0) != id)
                continue;
            r.grants.append(b);
            const int m = wire::u16(b.body, 6);
            const int chunk = m >= 1364 ? 1360 : m < 12 ? 8 : (m - 4) / 8 * 8;
            int n = wire::u16(b.body, 8);
            if (!described) {
                c.send({{"FTFD", descriptionBody(id, name, hash)}});
                described = true;
            }
            while (n-- > 0 && sent < data.size()) {
                const QByteArray part = data.mid(sent, chunk);
                QByteArray body;
                wire::appendU16(body, id);
                wire::appendU16(body, quint16(part.size()));
                c.send({{"FTDa", body + part}});
                sent += part.size();
            }
        }
    }
    return r;
}

QByteArray md5(const QByteArray &d)
{
    return QCryptographicHash::hash(d, QCryptographicHash::Md5);
}

} // namespace

// Tests that need a simulator start their own, on its own port, so no program, lock or session
// state passes from one to the next. Slots ending in _data supply the rows for the test of the
// same name.
class TestSwitcherSim : public QObject
{
    Q_OBJECT

private slots:
    void handshakeAndDump();
    void refusal_data();
    void refusal();
    void slotFreedWhenClientFallsSilent();
    void switchingReachesEveryClient();
    void packetsTakenInOrderOnce();
    void mixSwapsAfterItsDuration();
    void retransmitsAndKeepsAlive();
    void noAckAndSilentAfter();
    void reorderDeliversLateButEverything();
    void stillTransfer();
    void stillTransferFaults_data();
    void stillTransferFaults();
    void stillWrittenAsPng();
    void configFile_data();
    void configFile();
    void survivesGarbage();
};

void TestSwitcherSim::handshakeAndDump()
{
    SimProcess sim;
    QVERIFY(sim.ok());
    Client c(sim.port(), 0x2345);
    const auto reply = c.hello();
    QVERIFY(reply);
    QCOMPARE(reply->raw.size(), 20);
    QCOMPARE(reply->sid, quint16(0x2345));
    QCOMPARE(quint8(reply->raw[12]), wire::HelloReplyAccept);
    c.sendRaw(wire::ack(c.clientSid, reply->id));

    Commands dump;
    int packets = 0;
    QSet<quint16> sids;
    QElapsedTimer t;
    t.start();
    for (;;) {
        QVERIFY2(t.elapsed() < 3000, "no InCm within 3 s");
        auto p = c.next(500);
        if (!p || !p->reliable())
            continue;
        c.ack(*p);
        sids.insert(p->sid);
        dump.append(p->blocks);
        ++packets;
        if (p->block("InCm"))
            break;
    }
    QVERIFY2(packets >= 3, "the dump is spread over several packets");
    QCOMPARE(sids.size(), 1);
    const quint16 own = *sids.begin();
    QVERIFY(own & 0x8000);
    QCOMPARE(dump.last().code, QByteArray("InCm"));

    QMultiMap<QByteArray, QByteArray> by;
    for (const Command &b : dump)
        by.insert(b.code, b.body);
    QCOMPARE(by.value("_ver").left(4), bytes({0, 2, 0, 30}));
    QVERIFY(by.value("_pin").size() > 44);
    QCOMPARE(by.value("_pin").left(20), QByteArray("Orvella Sim Mischer\0", 20));
    QCOMPARE(quint8(by.value("VidM")[0]), quint8(7));
    QVERIFY(by.value("VidM").size() > 1);
    QCOMPARE(quint8(by.value("_mpl")[0]), quint8(20));
    QCOMPARE(by.value("PrgI").left(4), sourceBody(1));
    QCOMPARE(by.value("PrvI").left(4), sourceBody(2));
    QVERIFY(by.value("PrvI").size() > 4);

    QMap<quint16, QPair<QString, QString>> inputs;
    for (const QByteArray &b : by.values("InPr")) {
        QVERIFY(b.size() > 26);
        inputs[wire::u16(b, 0)] = {QString::fromUtf8(b.mid(2, 20).split('\0').first()),
                                   QString::fromUtf8(b.mid(22, 4).split('\0').first())};
    }
    QCOMPARE(inputs.keys(), (QList<quint16>{1, 2, 3, 4, 1000, 2001, 2002, 3010, 3020, 10010}));
    QCOMPARE(inputs[3].first, QStringLiteral("Kamera 3"));
    QCOMPARE(inputs[3010], qMakePair(QStringLiteral("Media Player 1"), QStringLiteral("MP1")));
    QCOMPARE(inputs[10010].second, QStringLiteral("PGM"));
    QCOMPARE(by.values("AuxS").size(), 4);
    QMap<int, int> players;
    for (const QByteArray &b : by.values("MPCE"))
        players[quint8(b[0])] = quint8(b[2]);
    QCOMPARE(players, (QMap<int, int>{{0, 0}, {1, 1}}));
    QVERIFY(sim.takeLine("client: 127.0.0.1:", 1000));
}

void TestSwitcherSim::refusal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("admitted");
    QTest::newRow("limit of one") << QStringList{"--max-clients", "1"} << 1;
    QTest::newRow("limit of two") << QStringList{"--max-clients", "2"} << 2;
    // No client is admitted first: the very first hello must be refused.
    QTest::newRow("refuse all") << QStringList{"--refuse-all"} << 0;
}

void TestSwitcherSim::refusal()
{
    QFETCH(QStringList, args);
    QFETCH(int, admitted);
    SimProcess sim(args);
    QVERIFY(sim.ok());
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < admitted; ++i) {
        clients.push_back(std::make_unique<Client>(sim.port(), quint16(0x1000 + i)));
        QVERIFY(clients.back()->connect());
    }
    Client late(sim.port(), 0x3333);
    const auto reply = late.hello();
    QVERIFY(reply);
    QCOMPARE(reply->raw.size(), 20);
    QCOMPARE(reply->sid, quint16(0x3333));
    QCOMPARE(quint8(reply->raw[12]), wire::HelloReplyRefuse);
    // A refused client gets nothing else, and asking again changes nothing.
    QVERIFY(late.collect(300).isEmpty());
    QCOMPARE(quint8(late.hello()->raw[12]), wire::HelloReplyRefuse);
}

void TestSwitcherSim::slotFreedWhenClientFallsSilent()
{
    SimProcess sim({"--max-clients", "1", "--client-timeout", "1"});
    QVERIFY(sim.ok());
    {
        Client gone(sim.port());
        QVERIFY(gone.connect());
    } // its socket closes: no more acks
    Client next(sim.port(), 0x4444);
    QCOMPARE(quint8(next.hello()->raw[12]), wire::HelloReplyRefuse);
    QVERIFY(sim.takeLine("client: 127.0.0.1:", 1000));
    QVERIFY(sim.takeLine("client: 127.0.0.1:", 4000)->endsWith("dropped (silent)"));
    QVERIFY(next.connect());
}

void TestSwitcherSim::switchingReachesEveryClient()
{
    SimProcess sim;
    QVERIFY(sim.ok());
    Client a(sim.port(), 0x1111), b(sim.port(), 0x2222);
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    QVERIFY(a.simSid != b.simSid);

    // A cut with an unknown block in front: the ack names the packet, both clients see it.
    const quint16 id = a.send({{"Xyz!", bytes({1, 2, 3})}, {"CPgI", sourceBody(3)}});
    bool acked = false;
    for (const Packet &p : a.collect(300)) {
        acked |= (p.flags & wire::FlagAck) && p.ackId == id && p.sid == a.simSid;
    }
    QVERIFY(acked);
    for (Client *c : {&b}) {
        const auto prg = c->waitFor("PrgI");
        QVERIFY(prg);
        QCOMPARE(prg->body.left(4), sourceBody(3));
    }

    struct Case
    {
        const char *code;
        QByteArray body;
        const char *answer;
        QByteArray expect;
    };
    const QList<Case> cases = {
        {"CPvI", sourceBody(4), "PrvI", sourceBody(4)},
        {"CAuS", bytes({1, 2, 0x03, 0xE8}), "AuxS", bytes({2, 0, 0x03, 0xE8})},
        {"CAuS", bytes({1, 0, 0x27, 0x1A}), "AuxS", bytes({0, 0, 0x27, 0x1A})},
    };
    for (const Case &c : cases) {
        b.send({{c.code, c.body}});
        for (Client *cl : {&a, &b}) {
            const auto got = cl->waitFor(c.answer);
            QVERIFY2(got, c.code);
            QCOMPARE(got->body.left(4), c.expect);
        }
    }
    // Unknown sources, other buses, aux outputs that do not exist and an unset mask
    // change nothing.
    a.send({{"CPgI", sourceBody(99)},
            {"CPgI", bytes({1, 0, 0, 2})},
            {"CAuS", bytes({1, 9, 0, 1})},
            {"CAuS", bytes({0, 1, 0, 2})},
            {"CPvI", sourceBody(77)}});
    const QList<Packet> after = b.collect(300);
    QVERIFY(blocksNamed(after, "PrgI").isEmpty());
    QVERIFY(blocksNamed(after, "AuxS").isEmpty());
    QVERIFY(blocksNamed(after, "PrvI").isEmpty());
}

void TestSwitcherSim::packetsTakenInOrderOnce()
{
    SimProcess sim;
    QVERIFY(sim.ok());
    Client c(sim.port());
    QVERIFY(c.connect());
    auto acksAndPrograms = [&c] {
        QList<int> acks, programs;
        for (const Packet &p : c.collect(300)) {
            if (p.flags & wire::FlagAck)
                acks.append(p.ackId);
            for (const Command &b : blocksNamed({p}, "PrgI"))
                programs.append(wire::u16(b.body, 2));
        }
        return qMakePair(acks, programs);
    };
    c.send({{"CPgI", sourceBody(3)}}, 1);
    QCOMPARE(acksAndPrograms(), qMakePair(QList<int>{1}, QList<int>{3}));
    // A repeat of packet 1 is acknowledged again but not applied again.
    c.send({{"CPgI", sourceBody(4)}}, 1);
    QCOMPARE(acksAndPrograms(), qMakePair(QList<int>{1}, QList<int>{}));
    // Packet 3 overtakes packet 2: it waits, and the ack still says 1, because the
    // client takes an ack as "everything up to here".
    c.send({{"CPgI", sourceBody(4)}}, 3);
    QCOMPARE(acksAndPrograms(), qMakePair(QList<int>{1}, QList<int>{}));
    c.send({{"CPgI", sourceBody(2)}}, 2);
    QCOMPARE(acksAndPrograms(), qMakePair(QList<int>{2}, QList<int>{2}));
    c.send({{"CPgI", sourceBody(4)}}, 3);
    QCOMPARE(acksAndPrograms(), qMakePair(QList<int>{3}, QList<int>{4}));
}

void TestSwitcherSim::mixSwapsAfterItsDuration()
{
    SimProcess sim({"--mix-ms", "400"});
    QVERIFY(sim.ok());
    Client a(sim.port(), 0x1111), b(sim.port(), 0x2222);
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    QElapsedTimer t;
    t.start();
    a.send({{"CPvI", sourceBody(3)}, {"DAut", bytes({0, 0, 0, 0})}});
    const auto prv = b.waitFor("PrvI");
    QVERIFY(prv);
    QCOMPARE(prv->body.left(4), sourceBody(3));
    for (Client *c : {&a, &b}) {
        const auto swap = c->waitForPacket("PrgI", 3000);
        QVERIFY(swap);
        QVERIFY2(t.elapsed() >= 300, "program changed before the mix ended");
        QCOMPARE(swap->block("PrgI")->body.left(4), sourceBody(3));
        QCOMPARE(swap->block("PrvI")->body.left(4), sourceBody(1));
    }
}

void TestSwitcherSim::retransmitsAndKeepsAlive()
{
    SimProcess sim;
    QVERIFY(sim.ok());
    Client c(sim.port());
    const auto reply = c.hello();
    QVERIFY(reply);
    c.sendRaw(wire::ack(c.clientSid, reply->id));
    std::optional<Packet> first;
    while (!first || !first->reliable())
        QVERIFY((first = c.next(2000)));

    // Not acknowledged: the same packet again, flagged as a retransmission.
    QElapsedTimer t;
    t.start();
    std::optional<Packet> again;
    while (!again && t.elapsed() < 3000) {
        auto p = c.next(500);
        if (p && p->id == first->id && (p->flags & wire::FlagRetransmit))
            again = p;
    }
    QVERIFY(again);
    QVERIFY(t.elapsed() >= 300);
    QByteArray expected = first->raw;
    expected[0] = char(quint8(expected[0]) | wire::FlagRetransmit);
    QCOMPARE(again->raw, expected);

    // Acknowledged and idle: an empty reliable packet about once a second.
    c.collect(1200);
    int keepAlives = 0;
    for (const Packet &p : c.collect(3500))
        keepAlives += p.reliable() && p.raw.size() == wire::HeaderSize && !(p.flags & wire::FlagRetransmit);
    QVERIFY2(keepAlives >= 2 && keepAlives <= 4, qPrintable(QString::number(keepAlives)));
}

void TestSwitcherSim::noAckAndSilentAfter()
{
    SimProcess sim({"--no-ack", "--silent-after", "2"});
    QVERIFY(sim.ok());
    Client c(sim.port());
    QVERIFY(c.connect());
    c.send({{"CPgI", sourceBody(4)}});
    const QList<Packet> got = c.collect(400);
    QCOMPARE(blocksNamed(got, "PrgI").size(), 1);
    for (const Packet &p : got)
        QVERIFY(!(p.flags & wire::FlagAck));
    QTest::qWait(2000 - 400);
    c.collect(300);
    c.send({{"CPgI", sourceBody(2)}});
    QVERIFY(c.collect(1500).isEmpty());
}

void TestSwitcherSim::reorderDeliversLateButEverything()
{
    SimProcess sim({"--reorder", "0.5", "--seed", "2"});
    QVERIFY(sim.ok());
    Client c(sim.port());
    const auto reply = c.hello();
    QVERIFY(reply);
    c.sendRaw(wire::ack(c.clientSid, reply->id));
    // The dump and a keep-alive: every packet arrives, some after a later one.
    QList<quint16> ids;
    for (const Packet &p : c.collect(1500))
        if (p.reliable() && !ids.contains(p.id))
            ids.append(p.id);
    QList<quint16> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY2(sorted.size() >= 5, qPrintable(QString::number(sorted.size())));
    QCOMPARE(sorted.first(), quint16(1));
    QCOMPARE(sorted.last(), quint16(sorted.size())); // none missing
    QVERIFY2(ids != sorted, "nothing arrived out of order");
}

void TestSwitcherSim::stillTransfer()
{
    SimProcess sim({"--max-chunk", "1000", "--chunks-per-grant", "5"});
    QVERIFY(sim.ok());
    Client a(sim.port(), 0x1111), b(sim.port(), 0x2222);
    QVERIFY(a.connect());
    QVERIFY(b.connect());

    a.send({{"LOCK", LockBody}});
    QVERIFY(a.waitFor("LKOB"));
    QVERIFY(sim.takeLine("pool: locked", 1000));
    b.send({{"LOCK", LockBody}});
    QVERIFY(!b.waitFor("LKOB", 500));
    // Announcing without holding the pool is refused.
    b.send({{"FTSD", announceBody(9, 1, 100)}});
    const auto refused = b.waitFor("FTDE");
    QVERIFY(refused);
    QCOMPARE(wire::u16(refused->body, 0), quint16(9));
    QCOMPARE(quint8(refused->body[2]), quint8(3));
    QVERIFY(sim.takeLine("still: slot 1 transfer 9 refused: pool not locked", 1000));

    QByteArray data(30000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    UploadResult r = upload(a, 0x0321, 3, data, md5(data), QStringLiteral("Testbild"));
    QVERIFY(r.end);
    QCOMPARE(r.end->code, QByteArray("FTDC"));
    QCOMPARE(wire::u16(r.end->body, 0), quint16(0x0321));
    // 30000 bytes in 992-byte chunks is 31 chunks: grants of 5 until done.
    QCOMPARE(r.grants.size(), 7);
    QVERIFY(r.grants.first().body.size() >= 16);
    QCOMPARE(wire::u16(r.grants.first().body, 6), quint16(1000));
    QCOMPARE(wire::u16(r.grants.first().body, 8), quint16(5));
    QCOMPARE(*sim.takeLine("still:", 2000), QStringLiteral("still: slot 3 \"Testbild\" 30000 bytes md5 ok"));
    const auto described = b.waitFor("MPfe");
    QVERIFY(described);
    QCOMPARE(wire::u16(described->body, 2), quint16(3));

    // The same data with another hash: refused with a final error.
    r = upload(a, 0x0322, 4, data, md5("something else"), QStringLiteral("Falsch"));
    QVERIFY(r.end);
    QCOMPARE(r.end->code, QByteArray("FTDE"));
    QCOMPARE(wire::u16(r.end->body, 0), quint16(0x0322));
    QCOMPARE(quint8(r.end->body[2]), quint8(5));
    QCOMPARE(*sim.takeLine("still:", 2000),
             QStringLiteral("still: slot 4 \"Falsch\" 30000 bytes md5 mismatch (error 5)"));

    // Released, the pool goes to the next one asking.
    a.send({{"LOCK", UnlockBody}});
    QVERIFY(sim.takeLine("pool: released", 1000));
    b.send({{"LOCK", LockBody}});
    QVERIFY(b.waitFor("LKOB"));
}

void TestSwitcherSim::stillTransferFaults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("shortBy");       // announce this many bytes fewer than are sent
    QTest::addColumn<QList<int>>("errors"); // FTDE codes expected, in order; then FTDC
    QTest::addColumn<bool>("completes");
    QTest::newRow("busy twice, then fine")
        << QStringList{"--transfer-error", "1", "--transfer-error-times", "2"} << 0 << QList<int>{1, 1} << true;
    QTest::newRow("always refused") << QStringList{"--transfer-error", "6"} << 0 << QList<int>{6, 6, 6} << false;
    QTest::newRow("more bytes than announced") << QStringList{} << 100 << QList<int>{4} << false;
}

void TestSwitcherSim::stillTransferFaults()
{
    QFETCH(QStringList, args);
    QFETCH(int, shortBy);
    QFETCH(QList<int>, errors);
    QFETCH(bool, completes);
    SimProcess sim(args + QStringList{"--chunks-per-grant", "2"});
    QVERIFY(sim.ok());
    Client c(sim.port());
    QVERIFY(c.connect());
    c.send({{"LOCK", LockBody}});
    QVERIFY(c.waitFor("LKOB"));
    const QByteArray data(20000, 'x');
    for (int code : errors) {
        const UploadResult r = upload(c, 77, 0, data, md5(data), "a", data.size() - shortBy);
        QVERIFY(r.end);
        QCOMPARE(r.end->code, QByteArray("FTDE"));
        QCOMPARE(int(quint8(r.end->body[2])), code);
    }
    if (completes) {
        const UploadResult r = upload(c, 77, 0, data, md5(data), "a");
        QVERIFY(r.end);
        QCOMPARE(r.end->code, QByteArray("FTDC"));
    }
}

void TestSwitcherSim::stillWrittenAsPng()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath("c.json");
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"videoMode": 3})"); // 720 x 576
    f.close();
    const QString out = dir.filePath("stills");
    SimProcess sim({"--config", config, "--still-dir", out});
    QVERIFY(sim.ok());
    Client c(sim.port());
    QVERIFY(c.connect());
    c.send({{"LOCK", LockBody}});
    QVERIFY(c.waitFor("LKOB"));

    // Left half opaque white, right half half-transparent black.
    const QByteArray white = bytes({0x3A, 0xC8, 0x03, 0xAC, 0x3A, 0xC8, 0x03, 0xAC});
    const QByteArray dim = bytes({0x1F, 0x78, 0x00, 0x40, 0x1F, 0x78, 0x00, 0x40}); // alpha 503
    QByteArray row;
    for (int x = 0; x < 720; x += 2)
        row += x < 360 ? white : dim;
    const QByteArray data = row.repeated(576);
    const UploadResult r = upload(c, 5, 2, data, md5(data), QStringLiteral("../../Test bild"));
    QVERIFY(r.end);
    QCOMPARE(r.end->code, QByteArray("FTDC"));
    const auto line = sim.takeLine("still: png ", 10000);
    QVERIFY(line);
    const QString path = line->mid(11);
    // The name from the wire never leads out of the folder.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(out).absoluteFilePath());
    QVERIFY(QFileInfo(path).fileName().startsWith("slot-002-"));
    const QImage img(path);
    QCOMPARE(img.size(), QSize(720, 576));
    QCOMPARE(img.pixelColor(0, 0), QColor(255, 255, 255, 255));
    QCOMPARE(img.pixelColor(359, 575), QColor(255, 255, 255, 255));
    QCOMPARE(img.pixelColor(360, 0), QColor(0, 0, 0, 128));
}

void TestSwitcherSim::configFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: loads
    QTest::newRow("empty object keeps the defaults") << QByteArray("{}") << QString();
    QTest::newRow("not JSON") << QByteArray("{\"inputs\": [") << "not valid JSON";
    QTest::newRow("not an object") << QByteArray("[1]") << "top level";
    QTest::newRow("unknown member") << QByteArray(R"({"prog": 1})") << "\"prog\"";
    QTest::newRow("long name too long") << QByteArray(
        R"({"inputs": [{"id": 1, "longName": "123456789012345678901", "shortName": "A"}]})")
                                        << "inputs[0].longName";
    QTest::newRow("short name too long in bytes")
        << QByteArray(R"({"inputs": [{"id": 1, "longName": "A", "shortName": "ÄÄÄ"}]})") << "inputs[0].shortName";
    QTest::newRow("id twice") << QByteArray(R"({"inputs": [{"id": 1, "longName": "A", "shortName": "A"},)"
                                            R"({"id": 1, "longName": "B", "shortName": "B"}]})")
                              << "appears twice";
    QTest::newRow("id out of range") << QByteArray(R"({"inputs": [{"id": 70000, "longName": "A", "shortName": "A"}]})")
                                     << "inputs[0].id";
    QTest::newRow("fraction") << QByteArray(R"({"videoMode": 7.5})") << "videoMode";
    QTest::newRow("still beyond the pool")
        << QByteArray(R"({"stillCount": 2, "stills": [{"slot": 2, "name": "x"}]})") << "stillCount";
    QTest::newRow("player still out of range") << QByteArray(R"({"mediaPlayers": [300]})") << "mediaPlayers[0]";
}

void TestSwitcherSim::configFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString why;
    const auto c = SimConfig::fromJson(json, &why);
    if (error.isEmpty()) {
        QVERIFY2(c, qPrintable(why));
        // A row without an error must also give exactly the defaults. A file that loads with other
        // values needs a check of its own.
        QCOMPARE(c->toJson(), SimConfig::defaults().toJson());
    } else {
        QVERIFY(!c);
        QVERIFY2(why.contains(error), qPrintable(why));
    }
}

void TestSwitcherSim::survivesGarbage()
{
    // The example file documents the built-in state exactly.
    QString why;
    const auto example = SimConfig::load(QStringLiteral(ORVELLA_SIM_EXAMPLE_CONFIG), &why);
    QVERIFY2(example, qPrintable(why));
    QCOMPARE(example->toJson(), SimConfig::defaults().toJson());

    SimProcess sim({"--config", ORVELLA_SIM_EXAMPLE_CONFIG, "--max-clients", "1000"});
    QVERIFY(sim.ok());
    Client live(sim.port());
    QVERIFY(live.connect());
    live.send({{"LOCK", LockBody}});
    QRandomGenerator rng(2024);
    QUdpSocket stranger;
    stranger.bind(QHostAddress::LocalHost, 0);
    const QList<QByteArray> codes = {"CPgI", "CPvI", "DAut", "CAuS", "LOCK",
                                     "FTSD", "FTFD", "FTDa", "InPr", "\xff\xfe\x00\x01"};
    auto randomBytes = [&rng](int n) {
        QByteArray b(n, '\0');
        for (char &ch : b)
            ch = char(rng.bounded(256));
        return b;
    };
    for (int i = 0; i < 3000; ++i) {
        QByteArray d;
        switch (i % 3) {
        case 0: // anything at all, from a stranger
            d = randomBytes(rng.bounded(64));
            if (d.size() >= 2 && rng.bounded(2))
                wire::putU16(d, 0, quint16(d.size() | (rng.bounded(32) << 11)));
            stranger.writeDatagram(d, QHostAddress::LocalHost, sim.port());
            continue;
        case 1: { // well framed blocks with random bodies, taken in order in a live session
            Commands cmds;
            for (int k = rng.bounded(1, 5); k > 0; --k) {
                QByteArray body = randomBytes(rng.bounded(0, 230));
                if (rng.bounded(4) == 0 && body.size() >= 4)
                    wire::putU16(body, 0, 77); // sometimes a plausible transfer id
                cmds.append({codes[rng.bounded(codes.size())], body});
            }
            QByteArray payload = wire::blocks(cmds);
            if (rng.bounded(4) == 0)
                wire::putU16(payload, 0, quint16(rng.bounded(65536))); // a lying block length
            live.sendRaw(
                wire::header(wire::FlagReliable, wire::HeaderSize + int(payload.size()), live.simSid, 0, live.takeId())
                + payload);
            continue;
        }
        default: // acks and headers with lying lengths, in the live session
            d = wire::header(quint8(rng.bounded(256)) & 0xE0 & ~wire::FlagHello, rng.bounded(12, 2048), live.simSid,
                             quint16(rng.bounded(65536)), quint16(rng.bounded(65536)))
                + randomBytes(rng.bounded(40));
            live.sendRaw(d);
        }
        if (i % 200 == 0)
            live.collect(5); // keep the socket buffers from overflowing
    }
    live.collect(300);
    QVERIFY(sim.running());
    Client fresh(sim.port(), 0x6666);
    QVERIFY(fresh.connect());
    fresh.send({{"CPgI", sourceBody(2)}});
    QVERIFY(fresh.waitFor("PrgI"));
}

// No display is needed: the tests use an event loop, sockets and QImage, and open no window.
QTEST_GUILESS_MAIN(TestSwitcherSim)
#include "tst_switchersim.moc"
