// Discovery against a real avahi-daemon, as root, through the Bonjour backend this build
// has (Avahi's client library, or dns_sd.h on Avahi's compatibility library; CI builds
// both): `orvella --selftest discover=1` end to end (the watcher's --once where the build
// has no program), and the discovery in a watcher process that reports each change of its
// list. Each daemon runs in a network namespace of its own and gets, with its system bus,
// a private /run (a mount namespace kept by a holder process), so nothing on the host is
// touched; services are announced with avahi-publish. Both libraries find the bus at its
// standard place, /run/dbus/system_bus_socket, in the private /run.
#include "NetnsLab.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One daemon's configuration: its host name and the interfaces it may use.
QByteArray daemonConfig(const QString &hostName, const QString &interfaces)
{
    return QStringLiteral("[server]\n"
                          "host-name=%1\n"
                          "use-ipv4=yes\n"
                          "use-ipv6=no\n"
                          "allow-interfaces=%2\n"
                          "enable-dbus=yes\n"
                          "ratelimit-interval-usec=0\n"
                          "[wide-area]\n"
                          "enable-wide-area=no\n"
                          "[publish]\n"
                          "publish-workstation=no\n"
                          "publish-hinfo=no\n"
                          "[reflector]\n"
                          "enable-reflector=no\n")
        .arg(hostName, interfaces)
        .toUtf8();
}

// One machine of the lab: a network namespace with a private /run (a mount namespace
// kept by a holder process) for its own system bus and avahi-daemon.
struct Node
{
    QString ns;
    QString holder; // pid of the holder, for nsenter
};

class BonjourLab
{
public:
    // The lab of most tests: one machine whose daemon sees only its loopback.
    QString open()
    {
        const QString failure = addNode(QStringLiteral("mdns"), m_main);
        if (!failure.isEmpty())
            return failure;
        if (!m_lab.ip(m_main.ns, {"link", "set", "lo", "multicast", "on"}))
            return QStringLiteral("no multicast on loopback");
        return {};
    }

    QString addNode(const QString &role, Node &node)
    {
        node.ns = m_lab.addNamespace(role);
        if (node.ns.isEmpty())
            return QStringLiteral("namespace not made");
        QProcess *holder = m_lab.start(
            {"ip", "netns", "exec", node.ns, "unshare", "-m", "--propagation", "private", "sh", "-c",
             "mount -t tmpfs orvella-run /run && mkdir -p /run/dbus && echo ready && exec sleep 100000"});
        if (!holder || !m_lab.waitForOutput(holder, "ready"))
            return QStringLiteral("no private /run: ") + QString::fromLocal8Bit(holder ? m_lab.output(holder) : "");
        node.holder = QString::number(holder->processId());
        return {};
    }

    // A command run in a machine's network and mount namespaces.
    static QStringList inside(const Node &node, const QStringList &command)
    {
        return QStringList{"nsenter", "-t", node.holder, "-n", "-m"} + command;
    }
    QStringList inside(const QStringList &command) const { return inside(m_main, command); }

    bool startBus() { return startBus(m_main); }
    bool startBus(const Node &node)
    {
        if (!m_lab.start(inside(node, {"dbus-daemon", "--system", "--nofork", "--nopidfile"})))
            return false;
        const QString socket = QStringLiteral("/proc/%1/root/run/dbus/system_bus_socket").arg(node.holder);
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired())
            QTest::qWait(20);
        return QFileInfo::exists(socket);
    }

    QProcess *startAvahi() { return startAvahi(m_main, QStringLiteral("orvella-lab"), QStringLiteral("lo")); }
    QProcess *startAvahi(const Node &node, const QString &hostName, const QString &interfaces)
    {
        const QString config = m_dir.filePath(hostName + QStringLiteral(".conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(daemonConfig(hostName, interfaces)) < 0)
            return nullptr;
        file.close();
        QProcess *daemon = m_lab.start(
            inside(node, {"avahi-daemon", "--no-chroot", "--no-drop-root", "--no-rlimits", "-f", config}));
        return daemon && waitFor(daemon, "Server startup complete") ? daemon : nullptr;
    }

    // An address record name.local -> address, and services on that host.
    bool publishHost(const QString &host, const QString &address) { return publishHost(m_main, host, address); }
    QProcess *publishHost(const Node &node, const QString &host, const QString &address)
    {
        QProcess *p = m_lab.start(inside(node, {"avahi-publish", "-a", "-R", host, address}));
        return p && waitFor(p, "Established") ? p : nullptr;
    }
    bool publishService(const QString &name, const QString &type, const QString &host, const QStringList &txt = {})
    {
        return publishService(m_main, name, type, {"-H", host}, txt) != nullptr;
    }
    // `hostOption` empty: on the daemon's own host name, whose address records it
    // announces on each of its interfaces with that interface's address.
    QProcess *publishService(const Node &node, const QString &name, const QString &type,
                             const QStringList &hostOption = {}, const QStringList &txt = {})
    {
        QProcess *p = m_lab.start(
            inside(node, QStringList{"avahi-publish", "-s"} + hostOption + QStringList{name, type, "9910"} + txt));
        return p && waitFor(p, "Established") ? p : nullptr;
    }

    QProcess *startDiscovery()
    {
#ifdef ORVELLA_APP_PATH
        return m_lab.start(inside({ORVELLA_APP_PATH, "--selftest", "discover=1"}));
#else
        return m_lab.start(inside({DISCOVERY_WATCH_PATH, "--once"}));
#endif
    }

    // Runs discovery mode to its end: its output and exit status.
    std::pair<QByteArray, int> discover()
    {
        QProcess *app = startDiscovery();
        if (!app || !app->waitForFinished(30000))
            return {"(did not end)", -1};
        return {m_lab.output(app), app->exitStatus() == QProcess::NormalExit ? app->exitCode() : -2};
    }

    // The discovery in a process of its own that reports every change of its list.
    QProcess *startWatch()
    {
        return startWatch(m_main);
    }
    QProcess *startWatch(const Node &node)
    {
        QProcess *p = m_lab.start(inside(node, {DISCOVERY_WATCH_PATH}));
        return p && waitFor(p, "watching") ? p : nullptr;
    }

    // The watcher's reports with `prefix` ("list " or "services "), oldest first.
    QStringList reports(QProcess *watch, const QString &prefix)
    {
        QStringList found;
        for (const QByteArray &line : m_lab.output(watch).split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(prefix))
                found.append(text.mid(prefix.size()));
        }
        return found;
    }
    // The watcher's list now ("A@host|B@host"; empty when empty).
    QString list(QProcess *watch)
    {
        const QStringList lists = reports(watch, QStringLiteral("list "));
        return lists.isEmpty() ? QString() : lists.last();
    }
    // Waits until the watcher's list is `want`. When it does not get there, the watcher's
    // whole output (its reports and the backend's trace) is shown with the failure.
    bool awaitList(QProcess *watch, const QString &want, int timeoutMs)
    {
        if (QTest::qWaitFor([&] { return list(watch) == want; }, timeoutMs))
            return true;
        const QString ended = watch->state() == QProcess::NotRunning
                                  ? QStringLiteral(" (it ended: %1 %2)")
                                        .arg(watch->exitStatus() == QProcess::CrashExit
                                                 ? QStringLiteral("crashed, signal")
                                                 : QStringLiteral("exit status"))
                                        .arg(watch->exitCode())
                                  : QString();
        qWarning("list \"%s\", expected \"%s\"; the watcher%s wrote:\n%s", qPrintable(list(watch)), qPrintable(want),
                 qPrintable(ended), m_lab.output(watch).constData());
        return false;
    }
    // The same as a set: entries of one name keep the order they were resolved in.
    QStringList entries(QProcess *watch)
    {
        QStringList e = list(watch).split(u'|', Qt::SkipEmptyParts);
        e.sort();
        return e;
    }
    // How many announcements the watcher's discovery holds now.
    int services(QProcess *watch)
    {
        const QStringList counts = reports(watch, QStringLiteral("services "));
        return counts.isEmpty() ? 0 : counts.last().toInt();
    }

    bool waitFor(QProcess *p, const QByteArray &text)
    {
        if (m_lab.waitForOutput(p, text))
            return true;
        qWarning("%s", m_lab.output(p).constData());
        return false;
    }

    // Two machines, each with its system bus running (linked by the caller).
    QString addMachines(const QString &roleA, Node &a, const QString &roleB, Node &b)
    {
        for (auto [role, node] : {std::pair{roleA, &a}, std::pair{roleB, &b}}) {
            const QString failure = addNode(role, *node);
            if (!failure.isEmpty())
                return failure;
            if (!startBus(*node))
                return QStringLiteral("no system bus in ") + role;
        }
        return {};
    }

    // A veth link between two machines: `far` in a with subnet.2, `near` in b with subnet.1.
    bool link(const Node &a, const QString &far, const Node &b, const QString &near, const QString &subnet)
    {
        return m_lab.ip(a.ns, {"link", "add", far, "type", "veth", "peer", "name", near, "netns", b.ns})
               && m_lab.ip(a.ns, {"addr", "add", subnet + QStringLiteral(".2/24"), "dev", far})
               && m_lab.ip(b.ns, {"addr", "add", subnet + QStringLiteral(".1/24"), "dev", near})
               && m_lab.ip(a.ns, {"link", "set", far, "up"}) && m_lab.ip(b.ns, {"link", "set", near, "up"});
    }

    NetnsLab &lab()
    {
        return m_lab;
    }

private:
    NetnsLab m_lab;
    QTemporaryDir m_dir;
    Node m_main;
};

} // namespace

class NetnsBonjourTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("Bonjour backend: %s", ORVELLA_BONJOUR);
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
        QProcess *watch = lab.startWatch();
        QVERIFY(watch);
        QProcess *app = lab.startDiscovery();
        QVERIFY(app);
        // Both are listed before the restart (the app's run lasts 4 s).
        QVERIFY(lab.awaitList(watch, QStringLiteral("Before@127.0.0.30|Kept@127.0.0.32"), 2000));
        QTest::qWait(200); // the app, started together with the watcher, has them too

        // The daemon reports no removal as it ends, and its publishers end with it; the
        // new daemon announces one of the two again.
        NetnsLab::stop(daemon);
        QVERIFY(lab.startAvahi());
        QVERIFY(lab.publishHost("kept.local", "127.0.0.32"));
        QVERIFY(lab.publishService("Kept", "_switcher_ctrl._udp", "kept.local"));
        QVERIFY(app->waitForFinished(30000));
        QCOMPARE(lab.lab().output(app), QByteArray("found: Kept · 127.0.0.32 · Bonjour\n"));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);

        QVERIFY(lab.awaitList(watch, QStringLiteral("Kept@127.0.0.32"), 10000));
        QTRY_COMPARE(lab.services(watch), 1); // no dead record of "Before" is kept
    }

    // One switcher reached over two links (a LAN and a VPN or container link): each
    // link carries its announcement. When one link goes down its announcement goes and
    // the switcher stays listed; it leaves with the last one.
    void switcherOnTwoInterfacesStaysUntilItsLastLinkGoes()
    {
        BonjourLab lab;
        Node sw;
        Node here;
        const QString failure = lab.addMachines(QStringLiteral("sw"), sw, QStringLiteral("here"), here);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        NetnsLab &net = lab.lab();
        QVERIFY(lab.link(sw, QStringLiteral("a0"), here, QStringLiteral("a1"), QStringLiteral("10.71.1")));
        QVERIFY(lab.link(sw, QStringLiteral("b0"), here, QStringLiteral("b1"), QStringLiteral("10.71.2")));
        QVERIFY(lab.startAvahi(sw, QStringLiteral("orvella-sw"), QStringLiteral("a0,b0")));
        QVERIFY(lab.startAvahi(here, QStringLiteral("orvella-here"), QStringLiteral("a1,b1")));
        QVERIFY(lab.publishService(sw, QStringLiteral("Studio Twin"), QStringLiteral("_switcher_ctrl._udp")));

        QProcess *watch = lab.startWatch(here);
        QVERIFY(watch);
        // Resolved on each link to the switcher's address there.
        const QStringList both{QStringLiteral("Studio Twin@10.71.1.2"), QStringLiteral("Studio Twin@10.71.2.2")};
        QTRY_COMPARE_WITH_TIMEOUT(lab.services(watch), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(lab.entries(watch), both, 10000);

        // Link b goes down here: the daemon withdraws what it heard there. Entries go by
        // name, with the last announcement of it, so both addresses stay listed.
        QVERIFY(net.ip(here.ns, {"link", "set", "b1", "down"}));
        QTRY_COMPARE_WITH_TIMEOUT(lab.services(watch), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(lab.entries(watch), both);

        QVERIFY(net.ip(here.ns, {"link", "set", "a1", "down"}));
        QTRY_COMPARE_WITH_TIMEOUT(lab.services(watch), 0, 10000);
        QVERIFY(lab.awaitList(watch, QString(), 2000));
    }

    // The switchers are elsewhere on the network, as they are in a studio: this
    // machine's daemon crashes, one switcher goes while it is down, and the new daemon
    // hears only the other. That one stays listed throughout; the gone one leaves.
    void remoteSwitcherGoneDuringADaemonRestart()
    {
        BonjourLab lab;
        Node studio;
        Node here;
        const QString failure = lab.addMachines(QStringLiteral("studio"), studio, QStringLiteral("here"), here);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(lab.link(studio, QStringLiteral("s0"), here, QStringLiteral("s1"), QStringLiteral("10.72.1")));
        QVERIFY(lab.startAvahi(studio, QStringLiteral("orvella-studio"), QStringLiteral("s0")));
        QProcess *daemon = lab.startAvahi(here, QStringLiteral("orvella-here"), QStringLiteral("s1"));
        QVERIFY(daemon);
        QVERIFY(lab.publishHost(studio, QStringLiteral("kept.local"), QStringLiteral("10.72.1.32")));
        QVERIFY(lab.publishService(studio, QStringLiteral("Kept"), QStringLiteral("_switcher_ctrl._udp"),
                                   {"-H", "kept.local"}));
        QProcess *goneHost = lab.publishHost(studio, QStringLiteral("gone.local"), QStringLiteral("10.72.1.30"));
        QProcess *gone = lab.publishService(studio, QStringLiteral("Gone"), QStringLiteral("_switcher_ctrl._udp"),
                                            {"-H", "gone.local"});
        QVERIFY(goneHost && gone);

        QProcess *watch = lab.startWatch(here);
        QVERIFY(watch);
        const QString both = QStringLiteral("Gone@10.72.1.30|Kept@10.72.1.32");
        QVERIFY(lab.awaitList(watch, both, 15000));

        daemon->kill();
        QVERIFY(daemon->waitForFinished(3000));
        NetnsLab::stop(gone);
        NetnsLab::stop(goneHost);
        QVERIFY(lab.startAvahi(here, QStringLiteral("orvella-here"), QStringLiteral("s1")));

        QVERIFY(lab.awaitList(watch, QStringLiteral("Kept@10.72.1.32"), 15000));
        QTRY_COMPARE(lab.services(watch), 1); // no dead record of "Gone" is kept
        const QStringList lists = lab.reports(watch, QStringLiteral("list "));
        QCOMPARE(lists.mid(lists.indexOf(both)), (QStringList{both, QStringLiteral("Kept@10.72.1.32")}));
    }
};

QTEST_GUILESS_MAIN(NetnsBonjourTest)
#include "tst_discovery_netns_bonjour.moc"
