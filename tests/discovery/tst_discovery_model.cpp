// The switcher list: Bonjour events through a fake backend, the merge rule, the sort,
// the TXT and address rules, removal, restart and the background scan.
#include "FakeBonjour.h"
#include "MixerDiscovery.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using Mixers = QList<DiscoveredMixer>;
// Drives MixerDiscovery from both of its sources and compares the list it publishes. Bonjour
// events come by hand from the fake backend, on the test's own thread, so their effect is checked
// right after the call. Scan results come from a function passed in by the test and run on another
// thread, so those checks wait until scanning() is false. Most cases build a Rig, which starts the
// discovery, and compare whole lists as text, which makes order part of the check.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

DiscoveredMixer bonjour(const QString &name, const QString &host)
{
    return {name, host, QStringLiteral("Bonjour")};
}
DiscoveredMixer scanned(const QString &host)
{
    return {QStringLiteral("ATEM ") + host, host, QStringLiteral("Netzsuche")};
}

// Turns a list into one line, so that a failed QCOMPARE prints every entry and its position.
QString describe(const Mixers &list)
{
    QStringList out;
    for (const DiscoveredMixer &m : list)
        out << m.name + u'|' + m.host + u'|' + m.via;
    return out.join(QStringLiteral(", "));
}

// A discovery wired to a fake backend and to a scan that returns `scanResult`.
struct Rig
{
    // Owned by `discovery`, which takes it over in its initializer; this plain pointer is just for
    // driving it. It has to be declared before `discovery`, as does `scanResult`, which must also
    // still exist while the discovery is being destroyed.
    FakeBackend *backend = new FakeBackend;
    QStringList scanResult;
    // The function holds `this`, so a Rig must stay where it was built. The timeout it is given is
    // ignored.
    MixerDiscovery discovery{std::unique_ptr<BonjourBackend>(backend), [this](double) { return scanResult; }};

    Rig() { discovery.start(); }

    void scan(const QStringList &found)
    {
        // Set before the scan starts, because the scan function reads it from another thread.
        scanResult = found;
        discovery.scanSubnet();
        // Runs the event loop while waiting, so that the result can be merged on this thread. On a
        // timeout the macro leaves this helper only, and the calling test goes on to its next
        // check.
        QTRY_VERIFY(!discovery.scanning());
    }
};

} // namespace

class DiscoveryModelTest : public QObject
{
    Q_OBJECT

private slots:
    void startBrowsesBothTypesOnce()
    {
        Rig rig;
        QCOMPARE(rig.backend->browsers.size(), 2);
        QCOMPARE(rig.backend->browsers[0]->type, QStringLiteral("_blackmagic._tcp."));
        QCOMPARE(rig.backend->browsers[1]->type, QStringLiteral("_switcher_ctrl._udp."));
        QCOMPARE(rig.backend->browsers[0]->domain, QStringLiteral("local."));
        // A second start() must add no searches, so the count stays at 2.
        rig.discovery.start();
        QCOMPARE(rig.backend->browseCalls, 2);

        const BonjourService s = FakeBackend::service(QStringLiteral("Studio"));
        rig.backend->announce(s);
        QCOMPARE(rig.backend->resolvers.size(), 1);
        // The resolver must be asked for with a limit of 5000 ms.
        QCOMPARE(rig.backend->resolvers[0]->timeoutMs, 5000);
        QCOMPARE(rig.discovery.serviceCount(), 1);
        QVERIFY(rig.discovery.mixers().isEmpty()); // nothing before an address is known
    }

    // Each row gives the TXT record, the socket addresses and the host expected in the list. Rows
    // that vary the TXT keep one good address, and rows that vary the addresses have no TXT, so a
    // failure points at one rule.
    void resolvedService_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("txt");
        QTest::addColumn<QList<QByteArray>>("addresses");
        QTest::addColumn<QString>("host"); // empty: no entry

        const QList<QByteArray> addr{FakeBackend::v4(QStringLiteral("10.1.2.3"))};
        const QString host = QStringLiteral("10.1.2.3");
        auto txt = [](QList<QByteArray> items) { return std::optional<QByteArray>(FakeBackend::txt(items)); };

        // A missing TXT record does not hide a service; neither does an empty one.
        QTest::newRow("no TXT") << std::optional<QByteArray>() << addr << host;
        QTest::newRow("empty TXT") << txt({}) << addr << host;
        QTest::newRow("TXT without class") << txt({"model=x", "flag"}) << addr << host;
        QTest::newRow("class with atem in mixed case") << txt({"class=Studio AtEm HD"}) << addr << host;
        // A class that is present must contain "atem" in some mix of cases; "Recorder" does not,
        // so there is no entry.
        QTest::newRow("class other") << txt({"class=Recorder"}) << addr << QString();
        // A bare key still counts as a class, one without "atem", unlike a record that has no such
        // key.
        QTest::newRow("class without value") << txt({"class"}) << addr << QString();
        // The bytes FF and FE cannot occur in UTF-8. A class that cannot be decoded is treated as
        // if it were absent, so the service stays.
        QTest::newRow("class not UTF-8") << txt({"class=\xff\xfe"}) << addr << host;
        // If the second value counted, "Recorder" would hide the service.
        QTest::newRow("first class counts") << txt({"class=atem", "class=Recorder"}) << addr << host;
        QTest::newRow("key is case-sensitive") << txt({"Class=Recorder"}) << addr << host;
        // A hex escape runs on through hex digits, so it takes in the "c" of "class" and the first
        // byte is 0x9C. That announces 156 bytes where 9 follow ("lass=Rec" and the closing zero),
        // so the record cannot be split. The length 10 passed here includes that zero.
        QTest::newRow("unreadable TXT counts as empty")
            << std::optional<QByteArray>(QByteArray("\x09class=Rec", 10)) << addr << host;
        QTest::newRow("IPv6 only") << std::optional<QByteArray>()
                                   << QList<QByteArray>{FakeBackend::v6(QStringLiteral("fe80::1"))} << QString();
        // The IPv6 address is passed over and the first IPv4 one wins, although another follows.
        QTest::newRow("first IPv4 after IPv6") << std::optional<QByteArray>()
                                               << QList<QByteArray>{FakeBackend::v6(QStringLiteral("fe80::1")),
                                                                    FakeBackend::v4(QStringLiteral("10.9.9.9")),
                                                                    FakeBackend::v4(QStringLiteral("10.1.2.3"))}
                                               << QStringLiteral("10.9.9.9");
        QTest::newRow("short record skipped") << std::optional<QByteArray>()
                                              << QList<QByteArray>{FakeBackend::v4(QStringLiteral("10.7.7.7")).left(8),
                                                                   FakeBackend::v4(QStringLiteral("10.1.2.3"))}
                                              << host;
        QTest::newRow("no address") << std::optional<QByteArray>() << QList<QByteArray>{} << QString();
    }

    void resolvedService()
    {
        QFETCH(std::optional<QByteArray>, txt);
        QFETCH(QList<QByteArray>, addresses);
        QFETCH(QString, host);

        Rig rig;
        const BonjourService s = FakeBackend::service(QStringLiteral("Studio"));
        rig.backend->announce(s);
        rig.backend->resolved(s, txt, addresses);
        // The entry takes its name from the announcement, not from the TXT record.
        const Mixers expected = host.isEmpty() ? Mixers{} : Mixers{bonjour(QStringLiteral("Studio"), host)};
        QCOMPARE(describe(rig.discovery.mixers()), describe(expected));
        QCOMPARE(rig.discovery.serviceCount(), 1); // ignored services stay until removed
    }

    void ipv4Text()
    {
        // The address with all bits set must come out as text and not be mistaken for an error
        // value.
        QCOMPARE(MixerDiscovery::ipv4({FakeBackend::v4(QStringLiteral("255.255.255.255"))}),
                 std::optional<QString>(QStringLiteral("255.255.255.255")));
        // No address gives no value, which is different from an empty string.
        QCOMPARE(MixerDiscovery::ipv4({}), std::optional<QString>());
    }

    void sameAddressTwiceGivesOneEntryNamedByTheLater()
    {
        Rig rig;
        rig.backend->appear(FakeBackend::service(QStringLiteral("Alpha")), QStringLiteral("10.0.0.1"));
        rig.backend->appear(FakeBackend::service(QStringLiteral("Zulu")), QStringLiteral("10.0.0.9"));
        // Shares its address with Alpha but has another name and type. The name sorts after
        // "Zulu", so a re-sort would move the entry to second place and show up in the comparison.
        rig.backend->appear(FakeBackend::service(QStringLiteral("Zz ctrl"), QStringLiteral("_switcher_ctrl._udp.")),
                            QStringLiteral("10.0.0.1"));
        // Replaced where it stood: no re-sort after an in-place replacement.
        QCOMPARE(describe(rig.discovery.mixers()),
                 describe({bonjour(QStringLiteral("Zz ctrl"), QStringLiteral("10.0.0.1")),
                           bonjour(QStringLiteral("Zulu"), QStringLiteral("10.0.0.9"))}));
    }

    void bonjourReplacesScanEntryInPlaceButNotTheOtherWayRound()
    {
        Rig rig;
        rig.scan({QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")});
        QCOMPARE(describe(rig.discovery.mixers()),
                 describe({scanned(QStringLiteral("10.0.0.5")), scanned(QStringLiteral("10.0.0.7"))}));

        rig.backend->appear(FakeBackend::service(QStringLiteral("Zulu")), QStringLiteral("10.0.0.5"));
        const Mixers afterBonjour{bonjour(QStringLiteral("Zulu"), QStringLiteral("10.0.0.5")),
                                  scanned(QStringLiteral("10.0.0.7"))};
        QCOMPARE(describe(rig.discovery.mixers()), describe(afterBonjour));

        // Attached only now, so that it counts just the second scan. That scan finds two hosts
        // already listed and must neither rename the Bonjour entry nor emit a change.
        QSignalSpy changed(&rig.discovery, &MixerDiscovery::mixersChanged);
        rig.scan({QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")});
        QCOMPARE(describe(rig.discovery.mixers()), describe(afterBonjour));
        QCOMPARE(changed.count(), 0);
    }

    void naturalCaseInsensitiveStableSort()
    {
        Rig rig;
        const QStringList arrivals{QStringLiteral("Studio 10"), QStringLiteral("studio 9"),   QStringLiteral("Alpha"),
                                   QStringLiteral("Studio 9"),  QStringLiteral("studio 100"), QStringLiteral("beta")};
        // The host number, from 1 to 6, records the order of arrival and tells apart names that
        // differ only in case. Digits compare as numbers: 9, then 10, then 100.
        for (int host = 1; host <= arrivals.size(); ++host)
            rig.backend->appear(FakeBackend::service(arrivals[host - 1], QStringLiteral("_blackmagic._tcp."), host),
                                QStringLiteral("10.0.0.%1").arg(host));
        QStringList names;
        for (const DiscoveredMixer &m : rig.discovery.mixers())
            names << m.name + u'@' + m.host;
        // "studio 9" came before "Studio 9" and equal names (ignoring case) keep arrival order.
        QCOMPARE(names, (QStringList{QStringLiteral("Alpha@10.0.0.3"), QStringLiteral("beta@10.0.0.6"),
                                     QStringLiteral("studio 9@10.0.0.2"), QStringLiteral("Studio 9@10.0.0.4"),
                                     QStringLiteral("Studio 10@10.0.0.1"), QStringLiteral("studio 100@10.0.0.5")}));
    }

    // One switcher announced on two interfaces (and so resolved to two addresses): its
    // entries stay while either announcement does and all go with the last one, matched
    // by name, not address; a scan entry with the same text stays. The same announcement
    // reported twice (as a restarted daemon does) keeps one record.
    void bonjourEntriesGoWithTheLastAnnouncementOfTheirName()
    {
        Rig rig;
        const BonjourService onEth = FakeBackend::service(QStringLiteral("ATEM 10.0.0.7"),
                                                          QStringLiteral("_blackmagic._tcp."), 2);
        const BonjourService onWifi = FakeBackend::service(QStringLiteral("ATEM 10.0.0.7"),
                                                           QStringLiteral("_blackmagic._tcp."), 3);
        rig.scan({QStringLiteral("10.0.0.7")});
        rig.backend->appear(onEth, QStringLiteral("10.0.0.20"));
        rig.backend->appear(onWifi, QStringLiteral("10.0.0.21"));
        rig.backend->appear(FakeBackend::service(QStringLiteral("Other")), QStringLiteral("10.0.0.22"));
        // A repeat of the announcement before last. The totals stay at four entries (.7, .20, .21,
        // .22) and three services.
        rig.backend->appear(onWifi, QStringLiteral("10.0.0.21"));
        QCOMPARE(rig.discovery.mixers().size(), 4);
        QCOMPARE(rig.discovery.serviceCount(), 3);

        QSignalSpy changed(&rig.discovery, &MixerDiscovery::mixersChanged);
        rig.backend->withdraw(onEth);
        QCOMPARE(rig.discovery.mixers().size(), 4);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.discovery.serviceCount(), 2);
        // No resolver may be left for a withdrawn service, so a late answer has nobody to reach.
        QVERIFY(!rig.backend->resolved(onEth, std::nullopt, {FakeBackend::v4(QStringLiteral("10.0.0.20"))}));

        // Now both .20 and .21 go, and the single signal below shows that they go in one step.
        rig.backend->withdraw(onWifi);
        QCOMPARE(describe(rig.discovery.mixers()),
                 describe({scanned(QStringLiteral("10.0.0.7")),
                           bonjour(QStringLiteral("Other"), QStringLiteral("10.0.0.22"))}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.discovery.serviceCount(), 1);
    }

    void restartDropsBonjourEntriesAndSearchesAgain()
    {
        Rig rig;
        rig.scan({QStringLiteral("10.0.0.50"), QStringLiteral("10.0.0.9")});
        rig.backend->appear(FakeBackend::service(QStringLiteral("Alpha")), QStringLiteral("10.0.0.1"));
        // Announced but never resolved, so its resolver is still live when the restart comes.
        const BonjourService pending = FakeBackend::service(QStringLiteral("Pending"));
        rig.backend->announce(pending);

        rig.discovery.restart();
        // Scan entries survive a restart. The scan returned .50 before .9; the numeric order puts
        // .9 first.
        QCOMPARE(describe(rig.discovery.mixers()),
                 describe({scanned(QStringLiteral("10.0.0.9")), scanned(QStringLiteral("10.0.0.50"))}));
        QCOMPARE(rig.discovery.serviceCount(), 0);
        QVERIFY(rig.backend->resolvers.isEmpty()); // pending resolutions abandoned
        QCOMPARE(rig.backend->browseCalls, 4);
        QCOMPARE(rig.backend->browsers.size(), 2); // the old ones are gone
        // The first two browsers had serials 1 and 2, so anything above 2 was made by the restart.
        for (FakeBrowser *b : rig.backend->browsers)
            QVERIFY(b->serial > 2 && !b->stopped);

        rig.backend->appear(FakeBackend::service(QStringLiteral("Alpha")), QStringLiteral("10.0.0.1"));
        // Ignoring case, "Alpha" sorts before "ATEM", so the returning entry leads the list.
        QCOMPARE(rig.discovery.mixers().first(), bonjour(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1")));
    }

    void scanRunsInBackgroundOneAtATime()
    {
        // The scan function blocks on this until the test hands out a permit, which keeps a scan
        // running for as long as the test wants to look at it. These locals are declared before
        // the discovery because its scan function refers to them.
        QSemaphore release;
        std::atomic<int> calls = 0;
        std::atomic<bool> onMainThread = false;
        QThread *main = QThread::currentThread();
        MixerDiscovery discovery(std::make_unique<FakeBackend>(), [&](double timeout) {
            ++calls;
            onMainThread = QThread::currentThread() == main;
            release.acquire();
            // Hosts come back only for a timeout of 1.5, so the list check further down also
            // proves what scanSubnet() passes by default.
            return timeout == 1.5 ? QStringList{QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.9")}
                                  : QStringList{};
        });
        QSignalSpy scanning(&discovery, &MixerDiscovery::scanningChanged);

        discovery.scanSubnet();
        QVERIFY(discovery.scanning());
        // Asked for while the first scan is still blocked, and must be dropped rather than queued.
        discovery.scanSubnet();
        QTRY_COMPARE(calls.load(), 1);
        QVERIFY(!onMainThread);
        // Gives a wrongly started second scan time to show itself; it would raise `calls` before
        // blocking.
        QTest::qWait(50);
        QCOMPARE(calls.load(), 1);
        QVERIFY(discovery.mixers().isEmpty());

        release.release();
        QTRY_VERIFY(!discovery.scanning());
        // One change to true and one to false; the dropped request adds none.
        QCOMPARE(scanning.count(), 2);
        QCOMPARE(describe(discovery.mixers()),
                 describe({scanned(QStringLiteral("192.168.1.9")), scanned(QStringLiteral("192.168.1.10"))}));
        const QVariantMap first = discovery.mixerList().first().toMap();
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("ATEM 192.168.1.9"));
        QCOMPARE(first.value(QStringLiteral("via")).toString(), QStringLiteral("Netzsuche"));

        // The flag is the only guard: a new scan may start once the last one is merged.
        release.release();
        // Its permit was handed out beforehand, so this scan runs straight through.
        discovery.scanSubnet();
        QTRY_VERIFY(!discovery.scanning());
        QCOMPARE(calls.load(), 2);
        QCOMPARE(discovery.scanNote(), QString()); // the list is not empty
    }

    // A scan that finds nothing says so and where it looked; the next scan takes it back.
    void emptyScanSaysWhatWasSearched()
    {
        QSemaphore release;
        // The last function names the subnets searched, and the note quotes them in the order
        // given.
        MixerDiscovery discovery(
            std::make_unique<FakeBackend>(),
            [&](double) {
                release.acquire();
                return QStringList{};
            },
            nullptr,
            [] {
                return QStringList{QStringLiteral("192.168.1.0/24"), QStringLiteral("10.0.0.0/22")};
            });
        // One permit for the first scan only; the second will block until it gets its own.
        release.release();
        discovery.scanSubnet();
        QTRY_VERIFY(!discovery.scanning());
        QCOMPARE(discovery.scanNote(),
                 QStringLiteral("Kein Mischer im Netz gefunden (durchsucht: 192.168.1.0/24, 10.0.0.0/22)"));
        // Without a permit this scan cannot finish, so the empty note seen next was cleared at its
        // start and not by its result.
        discovery.scanSubnet();
        QCOMPARE(discovery.scanNote(), QString());
        // Lets the second scan end. It finds nothing again, so the note has to come back.
        release.release();
        QTRY_VERIFY(!discovery.scanning());
        QVERIFY(!discovery.scanNote().isEmpty());
    }
};

// Creates an application object without a GUI: the waits need an event loop, but no display. The
// include after it brings in the moc output that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(DiscoveryModelTest)
#include "tst_discovery_model.moc"
