// The OSC way in: its rules on their own (who may send, what a datagram asks for, what
// goes back, how drops are reported), and the server over a desk connected to
// orvella-sim --trace, driven by liblo's own oscsend and oscdump, everything on loopback.
#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "OscRules.h"
#include "OscServer.h"
#include "Preferences.h"
#include "RemoteSupport.h"
#include "TestHome.h"

#include <QNetworkDatagram>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

namespace {

// OSC by hand, not through liblo: the decoder is checked against the format itself.
QByteArray padded(QByteArray s)
{
    // One NUL is added even when the length already fits, as the format needs an end mark: "abc"
    // takes 4 bytes, "abcd" takes 8.
    s.append('\0');
    while (s.size() % 4)
        s.append('\0');
    return s;
}
QByteArray i32(qint32 v)
{
    QByteArray b(4, '\0');
    // OSC numbers are big-endian on any machine: 1 becomes 00 00 00 01.
    qToBigEndian(v, b.data());
    return b;
}
QByteArray f32(float v)
{
    quint32 bits = 0;
    // Copies the bit pattern instead of converting the value: 1.0f goes out as 3f 80 00 00.
    std::memcpy(&bits, &v, 4);
    return i32(qint32(bits));
}
// The types come without their comma. With no types the message still carries a "," tag, which
// sets it apart from a bare padded path with no tag at all.
QByteArray msg(const QByteArray &path, const QByteArray &types = {}, const QByteArray &args = {})
{
    return padded(path) + padded(',' + types) + args;
}
// Head and time tag take 8 bytes each, so the first element's length sits at offset 16; a row of
// decode_data relies on that. The default tag 1 is OSC's "at once".
QByteArray bundle(const QList<QByteArray> &elements, quint64 timetag = 1)
{
    QByteArray b("#bundle\0", 8);
    QByteArray tag(8, '\0');
    qToBigEndian(timetag, tag.data());
    b += tag;
    for (const QByteArray &e : elements)
        b += i32(qint32(e.size())) + e;
    return b;
}

// Commands as short words: "n3+" fire 3 press, "n3-" its release, "id+", "s0" subscribe.
QString words(const QList<osc::Command> &commands)
{
    // The id of a fireId is not in the word, so decode checks it separately. "s0" means that the
    // subscriber named no port.
    QStringList out;
    for (const osc::Command &c : commands) {
        switch (c.kind) {
        case osc::Command::Kind::fireNumber: out << u'n' + QString::number(c.number) + (c.press ? u'+' : u'-'); break;
        case osc::Command::Kind::fireId: out << QStringLiteral("id") + (c.press ? u'+' : u'-'); break;
        case osc::Command::Kind::subscribe: out << u's' + QString::number(c.port); break;
        }
    }
    return out.join(u',');
}

const QByteArray sceneId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system choose. The probe lets go of the port when the function returns, so
    // the caller can open it.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

bool haveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("oscdump")).isEmpty();
}

// One message from liblo's command-line sender to 127.0.0.1:port.
bool oscsend(quint16 port, const QString &path, const QStringList &typesAndValues = {})
{
    // True means that the tool ran without error, not that the datagram arrived: UDP gives no
    // answer. Callers look for the effect on the server instead.
    QProcess p;
    p.start(QStringLiteral("oscsend"),
            QStringList{QStringLiteral("127.0.0.1"), QString::number(port), path} + typesAndValues);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

// liblo's dump tool on a port: the messages it printed so far, without its time stamps.
// It takes a host in its address for a multicast group, so it listens on the bare port;
// only this machine sends to it.
class Dump
{
public:
    explicit Dump(quint16 port)
    {
        // With -L the tool writes out each line as it comes, even into a pipe; otherwise messages
        // could sit in its buffer while a test waits for them.
        m_process.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
        // The process has started by now but may not have opened its port yet, so callers repeat
        // their message or wait before counting on it.
        m_process.waitForStarted(5000);
    }
    ~Dump()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Takes whole lines only, so one that is still arriving stays for the next call. The first
    // field, the time stamp, is cut off: what remains reads like "/orvella/live i 2".
    QStringList lines()
    {
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed().section(u' ', 1);
        return m_lines;
    }
    bool has(const QString &line) { return lines().contains(line); }
    // Reads before it empties, so lines that have already arrived do not turn up later as if they
    // were new.
    void clear()
    {
        lines();
        m_lines.clear();
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The simulator's trace (standard error), kept across reads.
struct Trace
{
    SimProcess &sim;
    QString text;
    // The count runs from the start of the simulator and never goes back. Tests note it first and
    // compare the difference.
    int programChanges()
    {
        text += sim.errors();
        return int(text.count(QStringLiteral(": CPgI")));
    }
};

OscServer::Settings on(quint16 port, const QString &allow = {}, const QString &feedback = {})
{
    return {QString::number(port), allow, feedback};
}

} // namespace

// Lets the settings be a column in startRefusals_data.
Q_DECLARE_METATYPE(OscServer::Settings)

class OscTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so that a command line set by connectedModel does
    // not reach the next one.
    void init() { Preferences::clearOverrides(); }

    // "allowed" is about the sender, "loopbackOnly" about the list alone. A foreign sender against
    // a blank list is therefore refused while loopbackOnly is true.
    void allowList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("loopbackOnly");
        QTest::newRow("blank: this machine") << ""
                                             << "127.0.0.1" << true << true;
        QTest::newRow("blank: all of loopback") << ""
                                                << "127.4.5.6" << true << true;
        QTest::newRow("blank: ipv6 loopback") << " "
                                              << "::1" << true << true;
        QTest::newRow("blank: no one else") << ""
                                            << "192.168.10.7" << false << true;
        QTest::newRow("address") << "192.168.10.7"
                                 << "192.168.10.7" << true << false;
        QTest::newRow("address, neighbour") << "192.168.10.7"
                                            << "192.168.10.8" << false << false;
        // A list with entries replaces the default: loopback gets in only when it is named.
        QTest::newRow("list without loopback") << "192.168.10.7"
                                               << "127.0.0.1" << false << false;
        QTest::newRow("subnet") << "127.0.0.1, 192.168.10.0/24"
                                << "192.168.10.200" << true << false;
        QTest::newRow("subnet edge") << "192.168.10.0/24"
                                     << "192.168.11.0" << false << false;
        QTest::newRow("host bits in subnet") << "10.1.2.3/16"
                                             << "10.1.200.1" << true << false;
        QTest::newRow("netmask form") << "10.0.0.0/255.0.0.0"
                                      << "10.9.9.9" << true << false;
        // An IPv4 sender can show up in IPv6 form on a socket that serves both; it must match the
        // IPv4 entry all the same.
        QTest::newRow("mapped sender") << "192.168.10.0/24"
                                       << "::ffff:192.168.10.5" << true << false;
        QTest::newRow("ipv6 subnet") << "fd00:1::/64"
                                     << "fd00:1::42" << true << false;
        QTest::newRow("ipv6 subnet, outside") << "fd00:1::/64"
                                              << "fd00:2::42" << false << false;
        // Loopback only, yet this sender is refused: an entry for one address does not stand for
        // all of 127.x.x.x.
        QTest::newRow("one loopback address") << "127.0.0.2"
                                              << "127.0.0.1" << false << true;
        QTest::newRow("localhost") << "localhost"
                                   << "127.0.0.1" << true << true;
        // Stray commas are skipped, neither refused nor taken as a blank list.
        QTest::newRow("empty entries") << ",127.0.0.1,,"
                                       << "127.0.0.1" << true << true;
    }
    void allowList()
    {
        QFETCH(QString, list);
        QFETCH(QString, sender);
        QFETCH(bool, allowed);
        QFETCH(bool, loopbackOnly);
        const auto a = osc::AllowList::parse(list);
        QVERIFY(a);
        QCOMPARE(a->allows(QHostAddress(sender)), allowed);
        QCOMPARE(a->loopbackOnly(), loopbackOnly);
    }

    // One bad entry refuses the whole list, even next to a good one, and is handed back as it was
    // typed so that the status can name it.
    void allowListRefusals_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("bad");
        QTest::newRow("name") << "127.0.0.1,studio-pc"
                              << "studio-pc";
        QTest::newRow("prefix too long") << "10.0.0.0/33"
                                         << "10.0.0.0/33";
        QTest::newRow("half address") << "192.168.10"
                                      << "192.168.10";
        QTest::newRow("blank prefix") << "10.0.0.0/"
                                      << "10.0.0.0/";
        // The address parser stops at a NUL; the entry must not pass for its first part.
        const QString nul = QStringLiteral("10.0.0.1") + QChar(0) + QStringLiteral("x");
        QTest::newRow("NUL inside") << nul << nul;
    }
    void allowListRefusals()
    {
        QFETCH(QString, list);
        QFETCH(QString, bad);
        QString found;
        QVERIFY(!osc::AllowList::parse(list, &found));
        QCOMPARE(found, bad);
    }

    // "dropped" counts reports, not bytes or arguments: a refused message gives one. Commands and
    // drops can come from the same datagram.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<int>("dropped");
        const QByteArray fire3 = "/orvella/scene/3/fire";
        QTest::newRow("no argument") << msg(fire3) << "n3+" << 0;
        // The path alone, without even a ",": dropped, while the row above with an empty tag
        // fires.
        QTest::newRow("no type tag at all") << padded(fire3) << "" << 1;
        QTest::newRow("int 1") << msg(fire3, "i", i32(1)) << "n3+" << 0;
        QTest::newRow("int 0") << msg(fire3, "i", i32(0)) << "n3-" << 0;
        QTest::newRow("float 1") << msg(fire3, "f", f32(1.0f)) << "n3+" << 0;
        QTest::newRow("float 0") << msg(fire3, "f", f32(0.0f)) << "n3-" << 0;
        // Only exactly 1 and 0 count as press and release; other values are dropped, not rounded.
        QTest::newRow("int 2") << msg(fire3, "i", i32(2)) << "" << 1;
        QTest::newRow("float half") << msg(fire3, "f", f32(0.5f)) << "" << 1;
        QTest::newRow("string") << msg(fire3, "s", padded("1")) << "" << 1;
        QTest::newRow("two arguments") << msg(fire3, "ii", i32(1) + i32(1)) << "" << 1;
        QTest::newRow("big number") << msg("/orvella/scene/120/fire") << "n120+" << 0;
        QTest::newRow("by id") << msg("/orvella/scene/id/" + sceneId + "/fire", "i", i32(1)) << "id+" << 0;
        QTest::newRow("by id, upper case") << msg("/orvella/scene/id/" + sceneId.toUpper() + "/fire") << "id+" << 0;
        // QUuid itself would read the braces, but the address form does not allow them.
        QTest::newRow("braced id") << msg("/orvella/scene/id/{" + sceneId + "}/fire") << "" << 1;
        // Scenes count from 1 in addresses.
        QTest::newRow("number 0") << msg("/orvella/scene/0/fire") << "" << 1;
        QTest::newRow("signed number") << msg("/orvella/scene/+3/fire") << "" << 1;
        QTest::newRow("wildcard") << msg("/orvella/scene/*/fire") << "" << 1;
        QTest::newRow("trailing slash") << msg("/orvella/scene/3/fire/") << "" << 1;
        QTest::newRow("unknown address") << msg("/orvella/go") << "" << 1;
        QTest::newRow("subscribe") << msg("/orvella/subscribe") << "s0" << 0;
        QTest::newRow("subscribe with port") << msg("/orvella/subscribe", "i", i32(9001)) << "s9001" << 0;
        // A port 0 that was sent is refused, although a command without a port also carries 0. The
        // two cases must not be mixed up.
        QTest::newRow("subscribe port 0") << msg("/orvella/subscribe", "i", i32(0)) << "" << 1;
        QTest::newRow("subscribe port too big") << msg("/orvella/subscribe", "i", i32(70000)) << "" << 1;
        // A bad element costs only itself; the press and the release before it still count, in
        // their order.
        QTest::newRow("bundle, in order") << bundle({msg("/orvella/scene/2/fire", "i", i32(1)),
                                                     msg("/orvella/scene/2/fire", "i", i32(0)), msg("/orvella/nope")})
                                          << "n2+,n2-" << 1;
        // Time tags are not waited for: a message marked for the future fires on arrival.
        QTest::newRow("future time tag, at once") << bundle({msg(fire3)}, quint64(0xF000000000000000ull)) << "n3+" << 0;
        QTest::newRow("nested bundle") << bundle({msg("/orvella/scene/1/fire"), bundle({msg(fire3)})}) << "n1+,n3+"
                                       << 0;
        QByteArray deep = msg(fire3);
        // Runs once more than maxBundleDepth, so the message lies one level too deep.
        for (int i = 0; i < osc::maxBundleDepth + 1; ++i)
            deep = bundle({deep});
        QTest::newRow("too deep") << deep << "" << 1;
        // Five messages over the limit: those up to it are carried out, and the five together
        // count as one drop.
        QList<QByteArray> many(osc::maxMessagesPerPacket + 5, msg("/orvella/scene/1/fire"));
        QTest::newRow("too many") << bundle(many)
                                  << QStringList(osc::maxMessagesPerPacket, QStringLiteral("n1+")).join(u',') << 1;
        QByteArray badLength = bundle({msg(fire3)});
        // Overwrites the first element's length, behind 8 bytes of head and 8 of time tag, with
        // far more than the bundle holds.
        qToBigEndian(qint32(4000), badLength.data() + 16);
        QTest::newRow("element longer than bundle") << badLength << "" << 1;
        // Well-formed but empty, so neither a command nor a drop.
        QTest::newRow("bundle without elements") << bundle({}) << "" << 0;
        // The full head, then only 2 of the time tag's 8 bytes.
        QTest::newRow("bundle head cut") << QByteArray("#bundle\0\0\0", 10) << "" << 1;
        QTest::newRow("empty") << QByteArray() << "" << 1;
        QTest::newRow("garbage") << QByteArray("\x01\x02\x03\xff", 4) << "" << 1;
        // The tag promises an int of 4 bytes, but only 2 follow.
        QTest::newRow("argument cut off") << msg(fire3, "i", QByteArray(2, '\0')) << "" << 1;
        QTest::newRow("path without end") << QByteArray("/orvella/scene/3/fire") << "" << 1;
        // The path alone is one byte over the limit, before its padding and type tag.
        QTest::newRow("too large") << msg("/" + QByteArray(osc::maxDatagramBytes, 'a')) << "" << 1;
    }
    void decode()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, commands);
        QFETCH(int, dropped);
        const osc::Decoded d = osc::decodePacket(datagram);
        QCOMPARE(words(d.commands), commands);
        QCOMPARE(d.dropped.size(), dropped);
        // Upper-case and lower-case spellings must give the same id.
        for (const osc::Command &c : d.commands)
            if (c.kind == osc::Command::Kind::fireId)
                QCOMPARE(c.id, QUuid::fromString(QLatin1String(sceneId)));
    }

    // What goes back: the encoder against the format, the whole tally, and only the changes.
    void tally()
    {
        // Compares liblo-free bytes from msg with the encoder's output, so an error shared by
        // encoder and decoder would still show.
        QCOMPARE(osc::encodeMessage("/orvella/live", QList<int>{2}), msg("/orvella/live", "i", i32(2)));
        QCOMPARE(osc::encodeMessage("/orvella/link", QStringLiteral("connected")),
                 msg("/orvella/link", "s", padded("connected")));

        const osc::Tally before{0, {false, false, true}, QStringLiteral("connecting")};
        // The order counts: the scenes by number, then the live scene, then the link.
        QCOMPARE(
            osc::tallyMessages(before),
            (QList<QByteArray>{msg("/orvella/scene/1/live", "i", i32(0)), msg("/orvella/scene/2/live", "i", i32(0)),
                               msg("/orvella/scene/3/live", "i", i32(1)), msg("/orvella/live", "i", i32(0)),
                               msg("/orvella/link", "s", padded("connecting"))}));
        // Scene 2 goes from 0 to 1, the live number from 0 to 2, and the link changes. Scene 3 is
        // live in both, so it is not sent again.
        const osc::Tally after{2, {false, true, true}, QStringLiteral("connected")};
        QCOMPARE(osc::tallyMessages(before, after),
                 (QList<QByteArray>{msg("/orvella/scene/2/live", "i", i32(1)), msg("/orvella/live", "i", i32(2)),
                                    msg("/orvella/link", "s", padded("connected"))}));
        QVERIFY(osc::tallyMessages(after, after).isEmpty());
        // A scene that left the show goes dark.
        const osc::Tally shorter{2, {false, true}, QStringLiteral("connected")};
        // Only the missing third scene gives a message, a 0, so a lamp on a panel does not stay
        // lit. The rest is equal and stays silent.
        QCOMPARE(osc::tallyMessages(after, shorter), QList<QByteArray>{msg("/orvella/scene/3/live", "i", i32(0))});
    }

    void targets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // "address port;…", or "bad:ENTRY"
        QTest::newRow("blank") << ""
                               << "";
        QTest::newRow("one") << "127.0.0.1:9001"
                             << "127.0.0.1 9001";
        // Doubles are sent to once, in the order of their first mention, and localhost becomes
        // 127.0.0.1.
        QTest::newRow("two, twice") << "127.0.0.1:9001, localhost:9002,127.0.0.1:9001"
                                    << "127.0.0.1 9001;127.0.0.1 9002";
        // The brackets keep the address's own colons apart from the one before the port.
        QTest::newRow("ipv6") << "[::1]:9001"
                              << "::1 9001";
        QTest::newRow("no port") << "127.0.0.1"
                                 << "bad:127.0.0.1";
        QTest::newRow("port range") << "127.0.0.1:0"
                                    << "bad:127.0.0.1:0";
        // Names are not looked up; apart from localhost, a target must be an IP address.
        QTest::newRow("name") << "tablet:9001"
                              << "bad:tablet:9001";
        QTest::newRow("broadcast") << "255.255.255.255:9001"
                                   << "bad:255.255.255.255:9001";
        QTest::newRow("multicast") << "224.0.1.9:9001"
                                   << "bad:224.0.1.9:9001";
    }
    void targets()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        QString bad;
        const auto t = osc::parseTargets(text, &bad);
        // A refused list gives no targets at all, not the good ones among them.
        if (parsed.startsWith(u"bad:")) {
            QVERIFY(!t);
            QCOMPARE(bad, parsed.mid(4));
            return;
        }
        QVERIFY(t);
        QStringList got;
        for (const osc::Target &x : *t)
            got << x.address.toString() + u' ' + QString::number(x.port);
        QCOMPARE(got.join(u';'), parsed);
    }

    // Registrations on a fake clock: renewed, capped, ended.
    void subscribers()
    {
        osc::Subscribers s;
        using R = osc::Subscribers::Result;
        const auto target = [](int i) {
            return osc::Target{QHostAddress(QStringLiteral("127.0.0.1")), quint16(9000 + i)};
        };
        // Fills the table at time 0. The later target(99) counts as new only while maxCount is at
        // most 99.
        for (int i = 0; i < osc::Subscribers::maxCount; ++i)
            QCOMPARE(s.subscribe(target(i), 0), R::added);
        QCOMPARE(s.subscribe(target(99), 1000), R::full);
        // A full table still renews those already in it. This moves target(0) to time 1000, so it
        // outlives the rest by a second.
        QCOMPARE(s.subscribe(target(0), 1000), R::renewed);
        // Entries last until just before lifetimeMs and end exactly at it.
        s.expire(osc::Subscribers::lifetimeMs - 1);
        QCOMPARE(s.size(), osc::Subscribers::maxCount);
        s.expire(osc::Subscribers::lifetimeMs);
        QCOMPARE(s.targets(), QList<osc::Target>{target(0)}); // only the renewed one is left
        // The expired entries have made room, so the target refused before now gets in.
        QCOMPARE(s.subscribe(target(99), osc::Subscribers::lifetimeMs), R::added);
    }

    // At most one line a second, the count of the rest in the next.
    void dropLog()
    {
        osc::DropLog log;
        QCOMPARE(log.drop(QStringLiteral("a"), 0), QStringLiteral("OSC verworfen: a"));
        // Ten drops, at 1, 101 and so on up to 901 ms, all within a second of the first line and
        // so only counted.
        for (int t = 1; t < 1000; t += 100)
            QVERIFY(!log.drop(QStringLiteral("b"), t));
        QVERIFY(!log.flush(999));
        QCOMPARE(log.flush(1000), QStringLiteral("OSC verworfen: 10 weitere, zuletzt b"));
        // Nothing is waiting, so nothing is reported, however late it is.
        QVERIFY(!log.flush(5000));
        // Only 500 ms after the line that flush gave at 1000: a flushed line starts the second
        // anew, just as a direct one does.
        QVERIFY(!log.drop(QStringLiteral("c"), 1500));
        QCOMPARE(log.drop(QStringLiteral("d"), 2000),
                 QStringLiteral("OSC verworfen: d (und 1 weitere seit der letzten Meldung)"));
        // 1 a + 10 b + 1 c + 1 d: the total counts silent drops too.
        QCOMPARE(log.total(), 13);
        // Whatever a sender puts in its address reaches the terminal as plain text.
        QCOMPARE(osc::printable("/a\x1b[2J\n"), QStringLiteral("/a?[2J?"));
    }

    // An operator's list typed into the settings file without quotes.
    void listInSettingsFile()
    {
        {
            // Used only for the file's path. The text is written by hand because QSettings would
            // put quotes around a value with a comma.
            QSettings settings(QStringLiteral("KALOMIR"), QStringLiteral("Orvella"));
            QFile f(settings.fileName());
            QDir().mkpath(QFileInfo(f).path());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[General]\noscAllow=127.0.0.1, 192.168.10.0/24\noscFeedback=127.0.0.1:9001\n");
        }
        // QSettings reads an unquoted comma as a list and drops the blank behind it, so the
        // preference has to join the parts again.
        QCOMPARE(Preferences::oscAllow(), QStringLiteral("127.0.0.1,192.168.10.0/24"));
        QCOMPARE(Preferences::oscFeedback(), QStringLiteral("127.0.0.1:9001"));
        // The keys would otherwise stay in the settings file for the tests that follow.
        Preferences::remove(QStringLiteral("oscAllow"));
        Preferences::remove(QStringLiteral("oscFeedback"));
    }

    // Being switched off is not a failure: an empty port or 0 leaves the status blank. The other
    // rows have a port, or an entry, that cannot be used, and the status names it.
    void startRefusals_data()
    {
        QTest::addColumn<OscServer::Settings>("settings");
        QTest::addColumn<QString>("status");
        QTest::newRow("off") << OscServer::Settings{} << QString();
        QTest::newRow("zero") << OscServer::Settings{"0", {}, {}} << QString();
        QTest::newRow("port text") << OscServer::Settings{"neun", {}, {}}
                                   << "OSC aus: oscPort „neun“ ist kein Port (1–65535).";
        QTest::newRow("allow entry") << OscServer::Settings{
            "9000",
            "127.0.0.1,buehne",
            {}} << "OSC aus: oscAllow „buehne“ ist weder eine IP-Adresse noch ein Netz (z. B. 192.168.10.0/24).";
        QTest::newRow("feedback entry") << OscServer::Settings{"9000", {}, "tablet"}
                                        << "OSC aus: oscFeedback „tablet“ ist kein Ziel (IP-Adresse:Port).";
    }
    void startRefusals()
    {
        QFETCH(OscServer::Settings, settings);
        QFETCH(QString, status);
        writeShow({});
        auto m = makeModel();
        OscServer server(m.get());
        // False in all rows, also when OSC is simply off; only failed tells the two apart.
        QVERIFY(!server.start(settings));
        QCOMPARE(server.statusText(), status);
        QCOMPARE(server.failed(), !status.isEmpty());
        QCOMPARE(server.port(), quint16(0));
    }

    void portInUse()
    {
        writeShow({});
        auto m = makeModel();
        QUdpSocket holder;
        // Holds a port on the address the server wants, so the server's own bind must fail.
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        OscServer server(m.get());
        QVERIFY(!server.start(on(holder.localPort())));
        QCOMPARE(server.statusText(), QStringLiteral("OSC aus: Port %1 ist schon belegt.").arg(holder.localPort()));
        // And once the port is free, it listens, on loopback only.
        const quint16 port = holder.localPort();
        holder.close();
        // The same server object, so a failed start must not keep a later one from working.
        QVERIFY(server.start(on(port)));
        QCOMPARE(server.statusText(),
                 QStringLiteral("OSC: 127.0.0.1:%1 · ohne Anmeldung, nur von diesem Rechner").arg(port));
    }

    // The main path with liblo's own tools: register, fire (1 then 0 fires once), a bouncing
    // button, a change made by another client of the switcher, and a flood of rubbish.
    void againstSimulator()
    {
        if (!haveTools())
            QSKIP("oscsend/oscdump missing (Debian: liblo-tools)");
        SimProcess sim({"--trace"});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        // The third scene names no program, so firing it has nothing to switch; the end of the
        // test uses that.
        auto m = connectedModel(sim, R"({"name":"Eins","program":1},{"name":"Zwei","program":3},{"name":"Leer"})");
        QVERIFY(m);
        Trace trace{sim, {}};
        OscServer server(m.get());
        const quint16 port = freeUdpPort();
        QVERIFY(server.start(on(port)));
        QSignalSpy changed(m.get(), &AppModel::fireChanged);
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        // One fire can report several changes, so the distinct serials are counted and not the
        // signals.
        const auto fires = [&] {
            QSet<quint64> serials;
            for (const auto &args : std::as_const(changed))
                serials.insert(args.at(0).value<FireRecord>().serial);
            return serials.size();
        };

        // Registered: the whole tally at once (repeated until the dump tool listens).
        const quint16 dumpPort = freeUdpPort();
        Dump dump(dumpPort);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Sent again on each round, since a tally that went out before the dump tool
                // listened is lost.
                oscsend(port, "/orvella/subscribe", {"i", QString::number(dumpPort)});
                return QTest::qWaitFor([&] { return dump.has(R"(/orvella/link s "connected")"); }, 500);
            },
            10000));
        QVERIFY(dump.has("/orvella/live i 0"));
        QVERIFY(dump.has("/orvella/scene/2/live i 0"));
        // Still one, however often the loop registered: the same address and port renew their
        // entry.
        QCOMPARE(server.subscribers(), 1);
        const int before = trace.programChanges();

        // 1 then 0: one fire, as the trace and the desk's mirror show.
        dump.clear();
        QVERIFY(oscsend(port, "/orvella/scene/2/fire", {"i", "1"}));
        // The 0 is the release of the same button and must not fire again.
        QVERIFY(oscsend(port, "/orvella/scene/2/fire", {"i", "0"}));
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(3), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dump.has("/orvella/live i 2"), 5000);
        QVERIFY(dump.has("/orvella/scene/2/live i 1"));
        // The fire settles later than the program changes, so its record is read only after this
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, 15000);
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(triggerText(record.trigger), QStringLiteral("OSC 127.0.0.1"));
        QCOMPARE(int(record.switching), int(FireRecord::Switching::confirmed));
        QCOMPARE(trace.programChanges(), before + 1);
        QCOMPARE(fires(), 1);

        // A switcher change made by another client: the tally follows.
        dump.clear();
        ATEMConnection other;
        other.connectTo(sim.address());
        QVERIFY(QTest::qWaitFor([&] { return other.status().kind == LinkStatus::connected; }, 10000));
        // Goes past the desk straight to source 1, the first scene's program. That scene then
        // shows as live, while /orvella/live goes to 0 and not to 1, because the desk fired
        // nothing.
        QVERIFY(other.perform(quint16(1), SceneTransition::cut, {}));
        QTRY_VERIFY_WITH_TIMEOUT(dump.has("/orvella/live i 0"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dump.has("/orvella/scene/2/live i 0") && dump.has("/orvella/scene/1/live i 1"), 5000);
        QCOMPARE(fires(), 1);

        // A bouncing contact: press, release, press within the bounce window fires once.
        // (The window of the last press from this address is over first.)
        QTest::qWait(PressBounce::defaultWindowMs + 50);
        // Plain datagrams from one socket follow each other closely; a new oscsend process for
        // each value could stretch them beyond the window.
        QUdpSocket panel;
        QVERIFY(panel.bind(QHostAddress::LocalHost, 0));
        const QByteArray fire2 = "/orvella/scene/2/fire";
        // Three presses and two releases in one burst; only the first press may fire.
        for (int v : {1, 0, 1, 0, 1})
            panel.writeDatagram(msg(fire2, "i", i32(v)), QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(3), 5000);
        // Leaves time for a wrong second fire to show before counting.
        QTest::qWait(400);
        QCOMPARE(fires(), 2);

        // A flood of malformed and unknown-address packets fires nothing; a press right
        // after it still does.
        const QList<QByteArray> rubbish{QByteArray("\x00\x01garbage", 9),
                                        msg("/orvella/scene/1/fire", "s", padded("1")),
                                        msg("/orvella/nope"),
                                        msg("/orvella/scene/*/fire"),
                                        bundle({QByteArray(4, '\xff')}),
                                        QByteArray(5000, 'x')};
        QUdpSocket flood;
        QVERIFY(flood.bind(QHostAddress::LocalHost, 0));
        for (int i = 0; i < 10000; ++i) {
            flood.writeDatagram(rubbish.at(i % rubbish.size()), QHostAddress::LocalHost, port);
            // The server lives in this thread, so it reads nothing while the loop runs unless
            // events are handled in between.
            if (i % 500 == 0)
                QCoreApplication::processEvents();
        }
        QTest::qWait(500);
        QCOMPARE(fires(), 2);
        // Without an argument the message counts as a press.
        QVERIFY(oscsend(port, "/orvella/scene/1/fire"));
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(1), 5000);
        QCOMPARE(fires(), 3);
        // A scene that switches nothing, and one that is not there: nothing goes out.
        QVERIFY(oscsend(port, "/orvella/scene/3/fire"));
        QVERIFY(oscsend(port, "/orvella/scene/9/fire"));
        QTest::qWait(300);
        QCOMPARE(fires(), 3);
    }

    // A sender outside oscAllow fires nothing; an allowed one does, and a fixed feedback
    // target from the preferences hears about it.
    void allowListAndFeedback()
    {
        if (!haveTools())
            QSKIP("oscsend/oscdump missing (Debian: liblo-tools)");
        SimProcess sim({"--trace"});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = connectedModel(sim, R"({"name":"Eins","program":2})");
        QVERIFY(m);
        Trace trace{sim, {}};
        const quint16 dumpPort = freeUdpPort();
        // Started before the server: a fixed target does not register, so there is no request to
        // repeat if the first tally is missed.
        Dump dump(dumpPort);
        QTest::qWait(300); // the dump tool opens its port
        OscServer server(m.get());
        const quint16 port = freeUdpPort();
        QVERIFY(server.start(on(port, QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1:%1").arg(dumpPort))));
        QCOMPARE(server.statusText(),
                 QStringLiteral("OSC: 127.0.0.1:%1 · ohne Anmeldung, nur von diesem Rechner").arg(port));
        // Arrives without any registration, as the feedback setting alone makes it a target.
        QTRY_VERIFY_WITH_TIMEOUT(dump.has("/orvella/live i 0"), 5000);
        QSignalSpy changed(m.get(), &AppModel::fireChanged);
        const int before = trace.programChanges();

        // oscsend sends from 127.0.0.1: not in the list. Nor is its registration taken.
        QVERIFY(oscsend(port, "/orvella/scene/1/fire", {"i", "1"}));
        QVERIFY(oscsend(port, "/orvella/subscribe", {"i", "9"}));
        // There is no event to wait for when nothing should happen, so a fixed time has to do.
        QTest::qWait(500);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(server.subscribers(), 0);
        QCOMPARE(trace.programChanges(), before);

        QUdpSocket allowed;
        // Bound to the allowed address, since the list looks at the sender; the packet still goes
        // to the server's 127.0.0.1.
        QVERIFY(allowed.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        allowed.writeDatagram(msg("/orvella/scene/1/fire", "f", f32(1.0f)), QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(2), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dump.has("/orvella/live i 1"), 5000);
        // The record names the sender's address, which tells this fire from one by oscsend.
        QCOMPARE(changed.first().at(0).value<FireRecord>().trigger.detail, QStringLiteral("127.0.0.2"));
        QCOMPARE(trace.programChanges(), before + 1);
    }
};

ORVELLA_SHOW_TEST_MAIN(OscTest)
#include "tst_osc.moc"
