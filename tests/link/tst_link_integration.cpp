// ATEMConnection against orvella-sim on loopback: session, mirror, switching, faults.
#include "ATEMConnection.h"
#include "SimProcess.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using Kind = LinkStatus::Kind;

namespace {

// A connection whose log lines are collected on the main thread.
struct Link
{
    ATEMConnection atem;
    std::shared_ptr<QStringList> lines = std::make_shared<QStringList>();
    int readyCalls = 0;

    Link()
    {
        atem.setOnReady([this] { ++readyCalls; });
        // Each line is queued to atem's thread, so it shows up in lines only once that thread's
        // event loop has run; a test has to wait before it checks for one. The callback holds its
        // own reference to the list because lines is destroyed before atem.
        atem.setLog([lines = lines, self = &atem](const QString &line) {
            QMetaObject::invokeMethod(
                self, [lines, line] { lines->append(line); }, Qt::QueuedConnection);
        });
    }
    bool connected() const { return atem.status().kind == Kind::connected; }
};

} // namespace

// What the upload fields read at the moment the progress ends.
struct EndSeen
{
    // Ignores changes while a progress value is still there and copies the outcome inside the
    // signal that finds it gone. A check made after a wait would also see fields set later than
    // that signal.
    explicit EndSeen(ATEMConnection &atem)
    {
        QObject::connect(&atem, &ATEMConnection::uploadProgressChanged, &context, [this, &atem] {
            if (atem.uploadProgress())
                return;
            message = atem.uploadMessage();
            failed = atem.uploadFailed();
        });
    }
    // Receiver of the connection: when this object goes, the connection goes too, and the lambda's
    // pointer to it is not used again.
    QObject context;
    std::optional<QString> message;
    std::optional<bool> failed;
};

// Tests that need a switcher start their own SimProcess, so no state carries over between them.
// The QTRY macros and qWait keep the event loop turning, which the queued deliveries depend on; a
// plain sleep would starve them.
class LinkIntegrationTest : public QObject
{
    Q_OBJECT

private slots:
    void connectsAndMirrorsTheDump()
    {
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        Link link;
        QSignalSpy status(&link.atem, &ATEMConnection::statusChanged);
        QSignalSpy sources(&link.atem, &ATEMConnection::sourcesChanged);
        link.atem.connectTo(QStringLiteral(" \t") + sim.address() + QStringLiteral(" "));
        QCOMPARE(link.atem.host(), sim.address());
        QCOMPARE(link.atem.status().kind, Kind::connecting);
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QCOMPARE(link.readyCalls, 1);
        QCOMPARE(status.count(), 2); // connecting, connected
        QVERIFY(!link.atem.productName().isEmpty());
        QCOMPARE(link.atem.version(), QStringLiteral("2.30"));
        QVERIFY(link.atem.sources().contains(3010));
        QVERIFY(link.atem.program().has_value());
        QVERIFY(link.atem.preview().has_value());
        QVERIFY(!link.atem.aux().isEmpty());
        QVERIFY(link.atem.stillCount() > 0);
        QVERIFY(link.atem.videoMode().has_value());
        QVERIFY(sources.count() >= 1);

        // An idle session stays up: the switcher's keep-alives satisfy the 5 s rule.
        const int before = status.count();
        // Longer than the 5 s limit. The unchanged count matters: connected() alone would also
        // hold if the session had dropped and come back during the wait.
        QTest::qWait(6500);
        QVERIFY(link.connected());
        QCOMPARE(status.count(), before);
        QVERIFY(!link.lines->contains(QStringLiteral("timeout – reconnecting")));
    }

    void switchesAndSeesOtherClients()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link a, b;
        a.atem.connectTo(sim.address());
        b.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(a.connected() && b.connected(), 5000);

        QVERIFY(a.atem.perform(quint16(3), SceneTransition::cut, {}));
        QTRY_COMPARE_WITH_TIMEOUT(a.atem.program(), std::optional<quint16>(3), 2000);
        // b sent nothing, so its mirror can only have changed through what the switcher told it.
        QTRY_COMPARE_WITH_TIMEOUT(b.atem.program(), std::optional<quint16>(3), 2000);
        QVERIFY(a.lines->contains(QStringLiteral("send #1: CPgI"))
                || !a.lines->filter(QStringLiteral(": CPgI")).isEmpty());

        // Two routes plus a mix: the log shows one packet with both CAuS blocks first, then CPvI
        // and DAut, where the cut above sent CPgI.
        QVERIFY(b.atem.perform(quint16(3010), SceneTransition::mix, {{0, 1}, {1, 3020}}));
        QTRY_COMPARE_WITH_TIMEOUT(a.atem.aux().value(1), quint16(3020), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(a.atem.program(), std::optional<quint16>(3010), 3000);
        QCOMPARE(a.atem.aux().value(0), quint16(1));
        QVERIFY(!b.lines->filter(QStringLiteral(": CAuS CAuS CPvI DAut")).isEmpty());

        // A mix to what is already on program sends nothing.
        const int sent = b.lines->size();
        QVERIFY(b.atem.perform(quint16(3010), SceneTransition::mix, {}));
        QTest::qWait(200);
        // Compares all send lines with those among the first sent lines, so other log output in
        // between does no harm.
        QCOMPARE(b.lines->filter(QStringLiteral("send #")).size(),
                 b.lines->mid(0, sent).filter(QStringLiteral("send #")).size());
    }

    // Without a session, perform returns false only when there would be something to send, and a
    // refused upload leaves no progress behind.
    void notConnectedRefusesCommands()
    {
        ATEMConnection atem;
        QVERIFY(!atem.perform(quint16(1), SceneTransition::cut, {}));
        QVERIFY(atem.perform(std::nullopt, SceneTransition::cut, {})); // nothing to send
        QVERIFY(!atem.uploadStill(QByteArray(8, 'x'), QByteArray(16, 'x'), 0, QStringLiteral("x")));
        QCOMPARE(atem.uploadProgress(), std::nullopt);
        QSignalSpy status(&atem, &ATEMConnection::statusChanged);
        atem.connectTo(QStringLiteral(" \t "));
        QCOMPARE(status.count(), 0);
        QCOMPARE(atem.status().kind, Kind::idle);
    }

    // clientsBefore is how many links take a slot before the one under test: with a limit of 1,
    // one is enough for the next to be refused.
    void refusal_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("clientsBefore");
        QTest::newRow("refuse all") << QStringList{QStringLiteral("--refuse-all")} << 0;
        QTest::newRow("beyond the limit") << QStringList{QStringLiteral("--max-clients"), QStringLiteral("1")} << 1;
    }
    void refusal()
    {
        QFETCH(QStringList, options);
        QFETCH(int, clientsBefore);
        SimProcess sim(options);
        QVERIFY(sim.ok());
        std::vector<std::unique_ptr<Link>> others;
        for (int i = 0; i < clientsBefore; ++i) {
            // Held by pointer because a Link cannot move: its callbacks point at itself and at
            // atem.
            others.push_back(std::make_unique<Link>());
            others.back()->atem.connectTo(sim.address());
            QTRY_VERIFY_WITH_TIMEOUT(others.back()->connected(), 5000);
        }
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_COMPARE_WITH_TIMEOUT(link.atem.status(),
                                  LinkStatus::makeFailed(QStringLiteral("Mischer hat keine freie Verbindung mehr")),
                                  5000);
        if (clientsBefore == 0)
            return;
        // A slot that frees up is joined without help from the operator.
        others.clear();
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 20000);
    }

    // Faults in both directions, with fixed seeds so a failure can be replayed.
    void mirrorIsCompleteAndRightUnderFaults_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("loss and duplicates") << QStringList{"--loss", "0.2", "--dup", "0.2", "--seed", "7"};
        QTest::newRow("reordering") << QStringList{"--reorder", "0.3", "--seed", "11"};
        QTest::newRow("all three") << QStringList{"--loss", "0.1", "--dup", "0.1", "--reorder", "0.2", "--seed", "3"};
    }
    void mirrorIsCompleteAndRightUnderFaults()
    {
        QFETCH(QStringList, faults);
        SimProcess sim(faults);
        QVERIFY(sim.ok());
        Link link;
        // What the model's ready call would take over: the whole dump, every time.
        QStringList incomplete;
        int readies = 0;
        link.atem.setOnReady([&] {
            ++readies;
            const ATEMConnection &a = link.atem;
            // Tested inside the callback: a value that arrived a moment later would be there by
            // the time the test function looks, and the gap would go unseen. The text names only
            // sources and aux, so with 10 and 4 in it the missing piece is one of the other
            // fields.
            if (a.sources().size() != 10 || a.aux().size() != 4 || a.mpStill().size() != 2 || !a.program()
                || !a.preview() || a.version() != u"2.30" || a.productName().isEmpty() || !a.videoMode())
                incomplete.append(QStringLiteral("%1 sources, %2 aux").arg(a.sources().size()).arg(a.aux().size()));
        });
        for (int round = 1; round <= 4; ++round) {
            link.atem.connectTo(sim.address()); // a fresh session and dump each round
            QTRY_COMPARE_WITH_TIMEOUT(readies, round, 15000);
        }
        QCOMPARE(incomplete, QStringList{});
        // Each step waits for program and aux 2 before the next, and the list ends on 1, so the
        // burst below starts from a known program.
        for (quint16 source : {2, 3, 4, 1}) {
            QVERIFY(link.atem.perform(source, SceneTransition::cut, {{2, source}}));
            QTRY_COMPARE_WITH_TIMEOUT(link.atem.program(), std::optional<quint16>(source), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(link.atem.aux().value(2), source, 5000);
        }
        // Quick changes whose answers may be lost, duplicated or overtaken: the mirror
        // ends on the switcher's last state, not on whichever answer came last.
        for (quint16 source : {2, 3, 4, 1, 3})
            QVERIFY(link.atem.perform(source, SceneTransition::cut, {}));
        // 3 is also the second source of the burst, so this may already match on the way through
        // 2, 3, 4, 1, 3. The check after the wait is the one that settles it.
        QTRY_COMPARE_WITH_TIMEOUT(link.atem.program(), std::optional<quint16>(3), 8000);
        QTest::qWait(1500); // late resends must not move it back
        QCOMPARE(link.atem.program(), std::optional<quint16>(3));
    }

    void performRefusesWhatDoesNotFitOnePacket()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QMap<int, quint16> routes;
        for (int aux = 0; aux < 169; ++aux) // 12 + 169 blocks of 12 bytes: 2040, fits
            routes.insert(aux, 3);
        QVERIFY(link.atem.perform(std::nullopt, SceneTransition::cut, routes));
        QTRY_COMPARE_WITH_TIMEOUT(link.atem.aux().value(0), quint16(3), 3000);
        // One block more: 2052 bytes, beyond the 11-bit length field.
        const std::optional<quint16> before = link.atem.program();
        // The 169 routes fit by themselves; a cut to a source that is not on program adds a block
        // and makes 170. The source is picked to differ from the current one so that this block is
        // really needed.
        QVERIFY(!link.atem.perform(before == 4 ? 2 : 4, SceneTransition::cut, routes));
        // Key 169 is the 170th route: 12 + 170 * 12 = 2052, where 11 bits end at 2047.
        routes.insert(169, 1);
        QVERIFY(!link.atem.perform(std::nullopt, SceneTransition::cut, routes));
        QTest::qWait(300);
        QCOMPARE(link.atem.program(), before);
        // The core logs this line when it drops an oversized packet. Its absence shows that
        // perform refused earlier, before anything was handed down.
        QVERIFY(!link.lines->join(u'\n').contains(QStringLiteral("send dropped")));
        QVERIFY(link.connected());
    }

    void silentSwitcherTimesOut()
    {
        SimProcess sim({QStringLiteral("--silent-after"), QStringLiteral("1")});
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(link.lines->contains(QStringLiteral("timeout – reconnecting")), 9000);
        QCOMPARE(link.atem.status().kind, Kind::connecting);
    }

    // The connection depends on the switcher's packets and not on its acks: with --no-ack the dump
    // still completes and the program change still arrives, while the command itself is resent
    // until it is given up.
    void switcherThatNeverAcksStillConnects()
    {
        SimProcess sim({QStringLiteral("--no-ack"), QStringLiteral("--trace")});
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QVERIFY(link.atem.perform(quint16(4), SceneTransition::cut, {}));
        QTRY_VERIFY_WITH_TIMEOUT(link.atem.program() == std::optional<quint16>(4), 3000);
        const QStringList sent = link.lines->filter(QStringLiteral(": CPgI"));
        QCOMPARE(sent.size(), 1);
        // Cuts the packet number out of the log line: from "send #3: CPgI" the first section
        // leaves "3: CPgI", the second "3".
        const QString id = sent[0].section(u'#', 1).section(u':', 0, 0);
        // Resent nine times (every 0.25-0.3 s), then dropped without a status change.
        QTest::qWait(4500);
        QString trace = sim.errors();
        // Reads trace by reference, so it counts again after more output is added. The line end in
        // the pattern keeps #1 from matching #12.
        const auto resends = [&] {
            return int(trace.count(QRegularExpression(QStringLiteral(": duplicate #%1\\n").arg(id))));
        };
        QCOMPARE(resends(), 9);
        QTest::qWait(1000);
        // Added to the earlier output, so a tenth resend in the extra second would make the count
        // 10.
        trace += sim.errors();
        QCOMPARE(resends(), 9);
        QVERIFY(link.connected());
    }

    void disconnectClearsRoutingAndStaysIdle()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        const QString product = link.atem.productName();
        link.atem.disconnect();
        QCOMPARE(link.atem.status().kind, Kind::idle);
        QCOMPARE(link.atem.program(), std::nullopt);
        QCOMPARE(link.atem.preview(), std::nullopt);
        QVERIFY(link.atem.aux().isEmpty());
        QCOMPARE(link.atem.productName(), product);

        // Disconnect in the middle of the dump: publications already queued must not
        // turn the status back to connected.
        for (int round = 0; round < 20; ++round) {
            link.atem.connectTo(sim.address());
            QTRY_VERIFY_WITH_TIMEOUT(!link.atem.sources().isEmpty() || link.connected(), 5000);
            link.atem.disconnect();
            // Gives publications that were queued before the disconnect time to be delivered; they
            // then have to be ignored.
            QTest::qWait(30);
            QCOMPARE(link.atem.status().kind, Kind::idle);
        }
        QTest::qWait(500);
        QCOMPARE(link.atem.status().kind, Kind::idle);
        QVERIFY(link.atem.program() == std::nullopt);
    }

    void reconnectRunsReadyAgain()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        link.atem.connectTo(sim.address()); // replaces the session
        // Read before the event loop runs. It also gives the wait below its meaning: if the status
        // still said connected from the replaced session, that wait would end at once.
        QCOMPARE(link.atem.status().kind, Kind::connecting);
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QCOMPARE(link.readyCalls, 2);
    }

    void ignoresDatagramsFromOtherSenders()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        // The simulator names the client's address; a stranger sends it a program change.
        QString client;
        // The assignment sits inside the condition, so each retry looks at the simulator's output
        // again; value(0) is an empty string until a line matches.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(client = sim.lines().filter(QRegularExpression(QStringLiteral("^client: .* session "))).value(0))
                 .isEmpty(),
            3000);
        const QString address = client.section(u' ', 1, 1);
        const quint16 port = quint16(address.section(u':', -1).toUInt());
        QVERIFY2(port != 0, qPrintable(client));
        QUdpSocket stranger;
        const std::optional<quint16> before = link.atem.program();
        // Has to differ from the current program, or an accepted packet would go unnoticed.
        const quint16 other = before == quint16(4) ? 3 : 4;
        QByteArray body(2, '\0');
        wire::appendU16(body, other);
        // Sends 29 packets with ids 1, 8, 15 up to 197. They are well formed, and the core takes
        // over a changed session id, so it is the sender that has to rule them out.
        for (quint16 id = 1; id < 200; id += 7) // ids around whatever the session is at
            stranger.writeDatagram(wire::reliable(0x8001, id, wire::blocks({{"PrgI", body}})), QHostAddress::LocalHost,
                                   port);
        QTest::qWait(300);
        QCOMPARE(link.atem.program(), before);
        QVERIFY(link.connected());
    }

    void uploadsAStill()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QByteArray data(64 * 1024 + 40, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Md5);
        QSignalSpy progress(&link.atem, &ATEMConnection::uploadProgressChanged);
        const EndSeen end(link.atem);
        QVERIFY(link.atem.uploadStill(data, hash, 0, QStringLiteral("Testbild")));
        QCOMPARE(link.atem.uploadProgress(), std::optional<double>(0.0));
        QCOMPARE(link.atem.uploadMessage(), QStringLiteral("Media Pool wird gesperrt …"));
        QTRY_VERIFY_WITH_TIMEOUT(!link.atem.uploadProgress().has_value(), 10000);
        // The index 0 given above appears as slot 1 in the text for the operator.
        QCOMPARE(link.atem.uploadMessage(), QStringLiteral("Bild „Testbild“ ist im Media Pool (Platz 1)"));
        QVERIFY(!link.atem.uploadFailed());
        // Start and end alone would make two signals; a third shows at least one step between
        // them.
        QVERIFY(progress.count() >= 3);
        QCOMPARE(end.message, link.atem.uploadMessage());
        QCOMPARE(end.failed, std::optional<bool>(false));
    }

    void uploadFailures_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("pool held") << QStringList{QStringLiteral("--pool-locked")}
                                   << "Media Pool ist gesperrt – evtl. lädt gerade die ATEM Software Control";
        QTest::newRow("error 5") << QStringList{QStringLiteral("--transfer-error"), QStringLiteral("5")}
                                 << "Mischer hat die Übertragung abgelehnt (Fehler 5)";
    }
    void uploadFailures()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        SimProcess sim(options);
        QVERIFY(sim.ok());
        Link link;
        link.atem.connectTo(sim.address());
        QTRY_VERIFY_WITH_TIMEOUT(link.connected(), 5000);
        QByteArray data(4096, 'x');
        const EndSeen end(link.atem);
        // Returns true although the upload will fail: the refusal comes later, from the switcher.
        QVERIFY(link.atem.uploadStill(data, QCryptographicHash::hash(data, QCryptographicHash::Md5), 1,
                                      QStringLiteral("x")));
        // The progress empties on failure just as on success, so its end says nothing about the
        // outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!link.atem.uploadProgress().has_value(), 8000);
        QCOMPARE(link.atem.uploadMessage(), message);
        QVERIFY(link.atem.uploadFailed());
        // Whoever is woken by the end of the progress reads the outcome, not a running
        // transfer's text with no failure.
        QCOMPARE(end.message, std::optional<QString>(message));
        QCOMPARE(end.failed, std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(LinkIntegrationTest)
#include "tst_link_integration.moc"
