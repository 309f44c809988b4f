// `orvella --selftest scan=1` end to end, as root: the program runs in a namespace whose
// only interface besides loopback is one end of a veth pair (a /22); the other end sits
// in a second namespace with the simulator and with responders that answer wrongly.
#include "NetnsLab.h"

#include <QTest>

class NetnsScanTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = NetnsLab::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void scanModeListsOnlyHelloRepliers()
    {
        NetnsLab lab;
        const QString here = lab.addNamespace(QStringLiteral("scan"));
        const QString peer = lab.addNamespace(QStringLiteral("peer"));
        QVERIFY(!here.isEmpty() && !peer.isEmpty());
        QVERIFY(lab.ip(here, {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", peer}));
        QVERIFY(lab.ip(here, {"addr", "add", "10.201.4.1/22", "dev", "veth0"}));
        QVERIFY(lab.ip(here, {"link", "set", "veth0", "up"}));
        QVERIFY(lab.ip(peer, {"link", "set", "veth1", "up"}));
        for (const char *a : {"10.201.7.200/22", "10.201.5.11/22", "10.201.5.12/22", "10.201.6.2/22"})
            QVERIFY(lab.ip(peer, {"addr", "add", a, "dev", "veth1"}));

        const QStringList inPeer{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), peer};
        QProcess *sim = lab.start(
            inPeer + QStringList{QStringLiteral(ORVELLA_SIM_PATH), "--address", "10.201.7.200", "--port", "9910"});
        QVERIFY(sim);
        QVERIFY2(lab.waitForOutput(sim, "switcher:"), lab.output(sim).constData());

        struct Wrong
        {
            const char *address;
            const char *mode;
        };
        QList<QProcess *> responders;
        for (const Wrong &w :
             {Wrong{"10.201.5.11", "short"}, Wrong{"10.201.5.12", "nohello"}, Wrong{"10.201.6.2", "otherport"}}) {
            QProcess *r = lab.start(
                inPeer
                + QStringList{QStringLiteral(DISCOVERY_RESPONDER_PATH), "--address", w.address, "--mode", w.mode});
            QVERIFY(r);
            QVERIFY2(lab.waitForOutput(r, "listening"), lab.output(r).constData());
            responders.append(r);
        }

        QByteArray out;
        int status = -1;
        lab.run({"ip", "netns", "exec", here, QStringLiteral(ORVELLA_APP_PATH), "--selftest", "scan=1"}, &out, 30000,
                &status);
        // The 11-byte and the flagless replies do not count; a 12-byte reply with the flag
        // from another port does; the loopback interface is not scanned.
        QCOMPARE(out, QByteArray("scan: [\"10.201.6.2\", \"10.201.7.200\"]\n"));
        QCOMPARE(status, 0);

        QTest::qWait(100);
        for (QProcess *r : std::as_const(responders)) // one 20-byte probe per address
            QCOMPARE(lab.output(r), QByteArray("listening\nprobe 20\n"));
    }

    void scanModeWithoutNetwork()
    {
        NetnsLab lab;
        const QString alone = lab.addNamespace(QStringLiteral("alone"));
        QVERIFY(!alone.isEmpty());
        QByteArray out;
        int status = -1;
        lab.run({"ip", "netns", "exec", alone, QStringLiteral(ORVELLA_APP_PATH), "--selftest", "scan=1"}, &out, 30000,
                &status);
        QCOMPARE(out, QByteArray("scan: []\n"));
        QCOMPARE(status, 0);
    }
};

QTEST_GUILESS_MAIN(NetnsScanTest)
#include "tst_discovery_netns_scan.moc"
