// `orvella --selftest discover=1` end to end, as root, against a real avahi-daemon that
// sees only the loopback of a namespace of its own. The daemon and its system bus get a
// private /run (a mount namespace kept by a holder process), so nothing on the host is
// touched; services are announced with avahi-publish.
#include "NetnsLab.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char *const DaemonConfig = R"([server]
host-name=orvella-lab
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
[reflector]
enable-reflector=no
)";

class BonjourLab
{
public:
    QString open()
    {
        m_ns = m_lab.addNamespace(QStringLiteral("mdns"));
        if (m_ns.isEmpty() || !m_lab.ip(m_ns, {"link", "set", "lo", "multicast", "on"}))
            return QStringLiteral("namespace not made");
        QProcess *holder = m_lab.start(
            {"ip", "netns", "exec", m_ns, "unshare", "-m", "--propagation", "private", "sh", "-c",
             "mount -t tmpfs orvella-run /run && mkdir -p /run/dbus && echo ready && exec sleep 100000"});
        if (!holder || !m_lab.waitForOutput(holder, "ready"))
            return QStringLiteral("no private /run: ") + QString::fromLocal8Bit(holder ? m_lab.output(holder) : "");
        m_holder = QString::number(holder->processId());
        return {};
    }

    // A command run in the lab's network and mount namespaces.
    QStringList inside(const QStringList &command) const
    {
        return QStringList{"nsenter", "-t", m_holder, "-n", "-m"} + command;
    }

    bool startBus()
    {
        if (!m_lab.start(inside({"dbus-daemon", "--system", "--nofork", "--nopidfile"})))
            return false;
        const QString socket = QStringLiteral("/proc/%1/root/run/dbus/system_bus_socket").arg(m_holder);
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired())
            QTest::qWait(20);
        return QFileInfo::exists(socket);
    }

    QProcess *startAvahi()
    {
        const QString config = m_dir.filePath(QStringLiteral("avahi-daemon.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(DaemonConfig) < 0)
            return nullptr;
        file.close();
        QProcess *daemon =
            m_lab.start(inside({"avahi-daemon", "--no-chroot", "--no-drop-root", "--no-rlimits", "-f", config}));
        return daemon && waitFor(daemon, "Server startup complete") ? daemon : nullptr;
    }

    // An address record name.local -> address, and services on that host.
    bool publishHost(const QString &host, const QString &address)
    {
        QProcess *p = m_lab.start(inside({"avahi-publish", "-a", "-R", host, address}));
        return p && waitFor(p, "Established");
    }
    bool publishService(const QString &name, const QString &type, const QString &host, const QStringList &txt = {})
    {
        QProcess *p = m_lab.start(inside(QStringList{"avahi-publish", "-s", "-H", host, name, type, "9910"} + txt));
        return p && waitFor(p, "Established");
    }

    QProcess *startDiscovery() { return m_lab.start(inside({ORVELLA_APP_PATH, "--selftest", "discover=1"})); }

    // Runs discovery mode to its end: its output and exit status.
    std::pair<QByteArray, int> discover()
    {
        QProcess *app = startDiscovery();
        if (!app || !app->waitForFinished(30000))
            return {"(did not end)", -1};
        return {m_lab.output(app), app->exitStatus() == QProcess::NormalExit ? app->exitCode() : -2};
    }

    bool waitFor(QProcess *p, const QByteArray &text)
    {
        if (m_lab.waitForOutput(p, text))
            return true;
        qWarning("%s", m_lab.output(p).constData());
        return false;
    }

    NetnsLab &lab() { return m_lab; }

private:
    NetnsLab m_lab;
    QTemporaryDir m_dir;
    QString m_ns;
    QString m_holder;
};

} // namespace

class NetnsBonjourTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = NetnsLab::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        for (const char *tool : {"avahi-daemon", "avahi-publish", "dbus-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
                    .isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(QString::fromLatin1(tool))));
        }
    }

    void discoveryListsAnnouncedSwitchers()
    {
        BonjourLab lab;
        const QString failure = lab.open();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lab.startBus());
        QVERIFY(lab.startAvahi());
        QVERIFY(lab.publishHost("studio-9.local", "127.0.0.9"));
        QVERIFY(lab.publishHost("studio-10.local", "127.0.0.10"));
        QVERIFY(lab.publishHost("recorder.local", "127.0.0.11"));
        QVERIFY(lab.publishService("Studio 10", "_switcher_ctrl._udp", "studio-10.local"));
        QVERIFY(lab.publishService("Studio 9", "_blackmagic._tcp", "studio-9.local", {"class=Studio AtEm 4K"}));
        QVERIFY(lab.publishService("Recorder", "_blackmagic._tcp", "recorder.local", {"class=Disk Recorder"}));

        const auto [out, status] = lab.discover();
        // Without TXT: listed; "atem" in any case: listed; another class: skipped. Sorted
        // by name with digit runs compared by value.
        QCOMPARE(out, QByteArray("found: Studio 9 · 127.0.0.9 · Bonjour\n"
                                 "found: Studio 10 · 127.0.0.10 · Bonjour\n"));
        QCOMPARE(status, 0);
    }

    void discoveryWithoutDaemon_data()
    {
        QTest::addColumn<bool>("bus");
        QTest::newRow("no system bus") << false;
        QTest::newRow("bus without avahi-daemon") << true;
    }

    void discoveryWithoutDaemon()
    {
        QFETCH(bool, bus);
        BonjourLab lab;
        const QString failure = lab.open();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (bus)
            QVERIFY(lab.startBus());
        const auto [out, status] = lab.discover();
        QCOMPARE(out, QByteArray());
        QCOMPARE(status, 1);
    }

    void discoveryPicksUpADaemonThatStartsLate()
    {
        BonjourLab lab;
        const QString failure = lab.open();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lab.startBus());
        QProcess *app = lab.startDiscovery();
        QVERIFY(app);
        QTest::qWait(300);
        QVERIFY(lab.startAvahi());
        QVERIFY(lab.publishHost("late.local", "127.0.0.20"));
        QVERIFY(lab.publishService("Late Studio", "_switcher_ctrl._udp", "late.local", {"class=ATEM"}));
        QVERIFY(app->waitForFinished(30000));
        QCOMPARE(lab.lab().output(app), QByteArray("found: Late Studio · 127.0.0.20 · Bonjour\n"));
        QCOMPARE(app->exitCode(), 0);
    }

    // After a daemon restart the new daemon's view counts: a switcher it announces
    // again stays, one it no longer announces goes, without a restart of ours.
    void discoveryFollowsADaemonRestart()
    {
        BonjourLab lab;
        const QString failure = lab.open();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lab.startBus());
        QProcess *daemon = lab.startAvahi();
        QVERIFY(daemon);
        QVERIFY(lab.publishHost("before.local", "127.0.0.30"));
        QVERIFY(lab.publishService("Before", "_switcher_ctrl._udp", "before.local"));
        QVERIFY(lab.publishHost("kept.local", "127.0.0.32"));
        QVERIFY(lab.publishService("Kept", "_switcher_ctrl._udp", "kept.local"));
        QProcess *app = lab.startDiscovery();
        QVERIFY(app);
        QTest::qWait(700); // found and resolved by now; its publishers end with the daemon

        NetnsLab::stop(daemon);
        QVERIFY(lab.startAvahi());
        // One publication only: the discovery run is short and would end before more.
        QVERIFY(lab.publishHost("kept.local", "127.0.0.32"));
        QVERIFY(lab.publishService("Kept", "_switcher_ctrl._udp", "kept.local"));
        QVERIFY(app->waitForFinished(30000));
        QCOMPARE(lab.lab().output(app), QByteArray("found: Kept · 127.0.0.32 · Bonjour\n"));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(NetnsBonjourTest)
#include "tst_discovery_netns_bonjour.moc"
