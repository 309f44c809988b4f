// The subnet scan without root: which addresses are asked, and the probe and reply
// rules against responders on loopback addresses (an interface list that points the
// scan at 127.77.0.0/24 stands in for the machine's interfaces).
#include "SubnetScanner.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using SubnetScanner::InterfaceAddress;
using Interfaces = QList<InterfaceAddress>;
// QTest::addColumn and QFETCH carry the list through the metatype system; the macro has to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Interfaces)

namespace {

quint32 ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

quint32 prefixMask(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, so 0 bits is a case of its own. For 22 bits the
    // shift is 10, which gives 0xFFFFFC00.
    return bits == 0 ? 0 : quint32(0xFFFFFFFFu << (32 - bits));
}

// By default an interface the scan accepts. Address and mask are optionals and both are filled
// here; a row that wants one missing resets it afterwards.
InterfaceAddress iface(const char *address, int prefix, bool up = true, bool loopback = false)
{
    InterfaceAddress a;
    a.up = up;
    a.loopback = loopback;
    a.ipv4 = ip(address);
    a.netmask = prefixMask(prefix);
    return a;
}

// A responder on one loopback address that answers each probe as told.
struct Responder
{
    enum Kind { helloReply, twice, tooShort, noHelloBit, fromOtherPort, silent };

    Responder(const char *address, Kind kind) : kind(kind)
    {
        // A failing QVERIFY only leaves this constructor and the calling test runs on, so the
        // caller has to look at currentTestFailed() once its responders are built.
        QVERIFY(socket.bind(QHostAddress(QString::fromLatin1(address)), SubnetScanner::Port));
        // Answers go out only while the event loop of the thread that made the responder is
        // running.
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { answer(); });
        // Port 0 lets the system choose a free port, which cannot be the one `socket` already
        // holds on this address.
        if (kind == fromOtherPort)
            QVERIFY(other.bind(QHostAddress(QString::fromLatin1(address)), 0));
    }

    void answer()
    {
        // Reads until nothing is pending, since one readyRead may stand for several datagrams.
        // Each probe is recorded before the reply is chosen, so a silent responder counts its
        // probes too.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram probe = socket.receiveDatagram();
            probes.append(probe.data());
            QByteArray reply(20, '\0');
            reply[0] = char(0x10);
            reply[1] = char(0x14);
            reply[12] = char(0x02);
            switch (kind) {
            case helloReply: socket.writeDatagram(reply, probe.senderAddress(), probe.senderPort()); break;
            case twice:
                socket.writeDatagram(reply, probe.senderAddress(), probe.senderPort());
                socket.writeDatagram(reply, probe.senderAddress(), probe.senderPort());
                break;
            // Byte 0 still carries 0x10, so only the length can rule this reply out. Together with
            // the 12-byte reply of fromOtherPort it pins the shortest accepted length.
            case tooShort: socket.writeDatagram(reply.left(11), probe.senderAddress(), probe.senderPort()); break;
            case noHelloBit:
                // Gives 0xA8: other bits are set but 0x10 is not, so testing byte 0 for being
                // nonzero would wrongly accept this full-length reply.
                reply[0] = char(0x08 | 0x80 | 0x20);
                socket.writeDatagram(reply, probe.senderAddress(), probe.senderPort());
                break;
            case fromOtherPort: other.writeDatagram(reply.left(12), probe.senderAddress(), probe.senderPort()); break;
            case silent: break;
            }
        }
    }

    Kind kind;
    QUdpSocket socket;
    QUdpSocket other;
    QList<QByteArray> probes;
};

} // namespace

class ScannerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row. The interface source is shared by
    // the whole process, so a list set by one test would otherwise reach the next.
    void cleanup() { SubnetScanner::setInterfaceSource({}); }

    void candidates_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        QTest::newRow("/24") << Interfaces{iface("192.168.7.33", 24)} << 254 << "192.168.7.1"
                             << "192.168.7.254";
        QTest::newRow("/16 becomes own /24") << Interfaces{iface("10.1.5.7", 16)} << 254 << "10.1.5.1"
                                             << "10.1.5.254";
        QTest::newRow("/8 becomes own /24") << Interfaces{iface("10.200.3.9", 8)} << 254 << "10.200.3.1"
                                            << "10.200.3.254";
        QTest::newRow("/21 becomes own /24") << Interfaces{iface("10.0.13.1", 21)} << 254 << "10.0.13.1"
                                             << "10.0.13.254";
        QTest::newRow("/22 whole") << Interfaces{iface("10.0.13.1", 22)} << 1022 << "10.0.12.1"
                                   << "10.0.15.254";
        QTest::newRow("/23 whole") << Interfaces{iface("10.0.13.1", 23)} << 510 << "10.0.12.1"
                                   << "10.0.13.254";
        QTest::newRow("/30") << Interfaces{iface("10.0.0.6", 30)} << 2 << "10.0.0.5"
                             << "10.0.0.6";
        QTest::newRow("/31 skipped") << Interfaces{iface("10.0.0.6", 31)} << 0 << ""
                                     << "";
        QTest::newRow("/32 skipped") << Interfaces{iface("10.0.0.6", 32)} << 0 << ""
                                     << "";
        QTest::newRow("same subnet twice")
            << Interfaces{iface("10.0.0.6", 24), iface("10.0.0.7", 24)} << 254 << "10.0.0.1"
            << "10.0.0.254";
        // The wider subnet comes second and takes in the first: 512 - 2 = 510 addresses, not 254 +
        // 510.
        QTest::newRow("/24 inside a /23")
            << Interfaces{iface("10.0.1.6", 24), iface("10.0.0.7", 23)} << 510 << "10.0.0.1"
            << "10.0.1.254";
        QTest::newRow("two subnets") << Interfaces{iface("10.0.0.6", 24), iface("10.0.9.7", 24)} << 508 << "10.0.0.1"
                                     << "10.0.9.254";
        InterfaceAddress noIpv4 = iface("10.0.0.1", 24);
        noIpv4.ipv4.reset();
        InterfaceAddress noMask = iface("10.0.0.1", 24);
        noMask.netmask.reset();
        // Each entry has exactly one reason to be skipped, so dropping any one of the four checks
        // makes the count nonzero.
        QTest::newRow("skipped: down, loopback, no IPv4, no mask")
            << Interfaces{iface("10.0.0.1", 24, false), iface("127.0.0.1", 8, true, true), noIpv4, noMask} << 0 << ""
            << "";
    }

    void candidates()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);

        const QList<quint32> c = SubnetScanner::candidates(interfaces);
        QCOMPARE(c.size(), count);
        // What the operator is told was searched covers exactly these addresses.
        QSet<quint32> covered;
        for (const QString &net : SubnetScanner::networks(interfaces)) {
            const quint32 base = QHostAddress(net.section(u'/', 0, 0)).toIPv4Address();
            const int prefix = net.section(u'/', 1).toInt();
            // Leaves out the network and broadcast addresses: for a /30, i takes 1 and 2 of 0 to
            // 3.
            for (quint32 i = 1; i < (1u << (32 - prefix)) - 1; ++i)
                covered.insert(base + i);
        }
        QCOMPARE(covered, QSet<quint32>(c.cbegin(), c.cend()));
        // The list and the set made from it both have `count` members, so no address is asked
        // twice.
        QCOMPARE(QSet<quint32>(c.cbegin(), c.cend()).size(), count);
        // With no candidates, min_element and max_element return the end iterator, which must not
        // be dereferenced.
        if (count == 0)
            return;
        QCOMPARE(QHostAddress(*std::min_element(c.cbegin(), c.cend())).toString(), first);
        QCOMPARE(QHostAddress(*std::max_element(c.cbegin(), c.cend())).toString(), last);
        // Dereferences the optional unchecked: a row with a nonzero count may hold only interfaces
        // that have an address and are scanned.
        for (const InterfaceAddress &a : interfaces) // our own address is asked too
            QVERIFY(c.contains(*a.ipv4));
    }

    void nothingToAskReturnsAtOnce_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<Interfaces>("interfaces");
        QTest::newRow("no list") << false << Interfaces{};
        QTest::newRow("empty list") << true << Interfaces{};
        QTest::newRow("only loopback and a /32")
            << true << Interfaces{iface("127.0.0.1", 8, true, true), iface("10.0.0.1", 32)};
    }

    void nothingToAskReturnsAtOnce()
    {
        QFETCH(bool, listed);
        QFETCH(Interfaces, interfaces);
        // Captured by value because the source stays set until cleanup(), after this function's
        // locals are gone.
        SubnetScanner::setInterfaceSource([=]() -> std::optional<Interfaces> {
            if (!listed)
                return std::nullopt;
            return interfaces;
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(SubnetScanner::scan(5.0).isEmpty());
        // The limit lies below the 5 s the scan was told to listen, so a scan that waits its time
        // out fails here.
        QVERIFY2(clock.elapsed() < 4000, "the scan listened although it asked nobody");
    }

    void repliesOnLoopback()
    {
        Responder nine("127.77.0.9", Responder::twice);
        Responder ten("127.77.0.10", Responder::helloReply);
        Responder eleven("127.77.0.11", Responder::tooShort);
        Responder twelve("127.77.0.12", Responder::noHelloBit);
        Responder thirteen("127.77.0.13", Responder::fromOtherPort);
        Responder fourteen("127.77.0.14", Responder::silent);
        if (QTest::currentTestFailed())
            return;

        SubnetScanner::setInterfaceSource([]() -> std::optional<Interfaces> {
            return Interfaces{iface("127.77.0.1", 24), iface("127.0.0.1", 8, true, true)};
        });
        // The scan runs in another thread because the responders need this one: QTRY_VERIFY keeps
        // its event loop turning while it waits.
        QFuture<QStringList> scan = QtConcurrent::run([] { return SubnetScanner::scan(1.0); });
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 10000);

        // Ordered by address value, as text would put .10 before .9. The address that replied
        // twice appears once.
        QCOMPARE(scan.result(), (QStringList{QStringLiteral("127.77.0.9"), QStringLiteral("127.77.0.10"),
                                             QStringLiteral("127.77.0.13")}));

        // One identical hello per address, with a session id from 0x0100 to 0x7FFF.
        const QByteArray probe = ten.probes.value(0);
        // Also stops the test when no probe came: value(0) is then an empty array, and the
        // indexing below would run past its end.
        QCOMPARE(probe.size(), 20);
        QCOMPARE(quint8(probe[0]), quint8(0x10));
        QCOMPARE(quint8(probe[1]), quint8(0x14));
        // High byte first: 0x12 and 0x34 make 0x1234.
        const int session = quint8(probe[2]) << 8 | quint8(probe[3]);
        QVERIFY(session >= 0x0100 && session <= 0x7FFF);
        QCOMPARE(quint8(probe[9]), quint8(0x3A));
        QCOMPARE(quint8(probe[12]), quint8(0x01));
        // These three ranges must be zero; with the bytes compared above they account for all 20.
        QCOMPARE(probe.mid(4, 5), QByteArray(5, '\0'));
        QCOMPARE(probe.mid(10, 2), QByteArray(2, '\0'));
        QCOMPARE(probe.mid(13), QByteArray(7, '\0'));
        // Comparing whole lists checks two things at once: each responder got exactly one probe,
        // and it matches the one sent to .10, session id included.
        for (const Responder *r : {&nine, &eleven, &twelve, &thirteen, &fourteen})
            QCOMPARE(r->probes, QList<QByteArray>{probe});
    }
};

QTEST_GUILESS_MAIN(ScannerTest)
#include "tst_discovery_scanner.moc"
