// The program entry and the self-test's switching mode, run as a child process against
// orvella-sim on loopback.
#include "SimProcess.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

// Starts the real program as a child process and checks what it prints and how it exits.
// selftest() runs one command line and sorts the output into result lines and link log, and the
// tests compare these with the German wording, so a changed message in the program breaks them.
// Tests that need a switcher start a SimProcess first and pass its address as host=. Exit code 0
// stands for success, 1 for a failed connection, state check or upload, and 2 for a missing host.
struct Run
{
    int exitCode = -1;
    bool finished = false;
    QStringList lines; // without the link's log lines
    QStringList log;
};

// Blocks until the program ends or timeoutMs runs out. In the second case the child is killed,
// finished stays false and exitCode says nothing useful, but the output written up to then is
// still returned.
Run selftest(const QStringList &arguments, int timeoutMs = 15000)
{
    QProcess p;
    p.setProgram(QStringLiteral(ORVELLA_APP_PATH));
    p.setArguments(arguments);
    p.start();
    Run r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitCode();
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // The prefix is 9 characters long with its two leading spaces, which is what mid(9) cuts
        // off.
        if (line.startsWith(QStringLiteral("  [atem] ")))
            r.log.append(line.mid(9));
        else
            r.lines.append(line);
    }
    return r;
}

// Port 0 lets the system choose a free port. The socket closes on return, so the number is only
// known to have been free at that moment.
QString freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return QString::number(s.localPort()); // nothing listens there once s is gone
}

} // namespace

class SelfTestTest : public QObject
{
    Q_OBJECT

private slots:
    void entrySelectsMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("selftest");
        // The switch works at any position, but only as exactly "--selftest". A value, a single
        // hyphen or capitals leave it unrecognised and the window opens instead.
        QTest::newRow("only the switch") << QStringList{"--selftest"} << true;
        QTest::newRow("switch among others") << QStringList{"foo", "--selftest", "-page", "show"} << true;
        QTest::newRow("with a value") << QStringList{"--selftest=1"} << false;
        QTest::newRow("one hyphen") << QStringList{"-selftest"} << false;
        QTest::newRow("capitals") << QStringList{"--SELFTEST"} << false;
    }
    void entrySelectsMode()
    {
        QFETCH(QStringList, arguments);
        // This local has the same name as the helper function and hides it, hence the ::selftest
        // calls below.
        QFETCH(bool, selftest);
        // The window must not search the machine's network: Bonjour off, scan on loopback.
        const Run r = selftest ? ::selftest(arguments)
                               : ::selftest(QStringList{"-testLoopbackOnly", "true"} + arguments, 1500);
        // Without host= the self-test ends on its own with code 2. The window would run on, so
        // there the expected result is that the 1500 ms run out and the child is killed.
        if (selftest) {
            QVERIFY(r.finished);
            QCOMPARE(r.lines, QStringList{QStringLiteral("host= fehlt")});
            QCOMPARE(r.exitCode, 2);
        } else {
            QVERIFY2(!r.finished, "the windowed application should keep running");
            QVERIFY(!r.lines.contains(QStringLiteral("host= fehlt")));
        }
    }

    void switching_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("after"); // the "nachher" line, empty when none
        // The command codes in the order the link logs them for its single send.
        QTest::addColumn<QString>("sentCodes");
        QTest::newRow("cut") << QStringList{"program=2"}
                             << "nachher: program=2 aux=[(key: 0, value: 10010), (key: 1, value: 1), (key: 2, value: "
                                "2), (key: 3, value: 1000)]"
                             << "CPgI";
        // A mix sets the preview first and then runs the automatic transition, both in one send,
        // whereas the cut above sets the program source directly.
        QTest::newRow("mix") << QStringList{"program=3", "mix=1"}
                             << "nachher: program=3 aux=[(key: 0, value: 10010), (key: 1, value: 1), (key: 2, value: "
                                "2), (key: 3, value: 1000)]"
                             << "CPvI DAut";
        // Arguments count aux outputs from 1 and the printed keys from 0, so aux1 changes key 0
        // and aux3 changes key 2. "aux=5" and "auxx=1" carry no output number and are ignored,
        // which leaves two CAuS commands for four arguments.
        QTest::newRow("aux routes") << QStringList{"aux1=3010", "aux3=1000", "aux=5", "auxx=1"}
                                    << "nachher: program=1 aux=[(key: 0, value: 3010), (key: 1, value: 1), (key: 2, "
                                       "value: 1000), (key: 3, value: 1000)]"
                                    << "CAuS CAuS";
        QTest::newRow("aux2 alone") << QStringList{"aux2=3020"}
                                    << "nachher: program=1 aux=[(key: 0, value: 10010), (key: 1, value: 3020), (key: "
                                       "2, value: 2), (key: 3, value: 1000)]"
                                    << "CAuS";
        // Neither "zwei" nor 65536, one above the largest 16-bit value, counts as a program
        // source. The run then has nothing to switch: it prints the state, sends nothing and still
        // exits with 0.
        QTest::newRow("non-numeric program") << QStringList{"program=zwei"} << ""
                                             << "";
        QTest::newRow("program out of range") << QStringList{"program=65536"} << ""
                                              << "";
    }
    void switching()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, after);
        QFETCH(QString, sentCodes);
        // Each row gets its own simulator, so every run begins with program 1 and preview 2
        // whatever an earlier row switched.
        SimProcess sim;
        QVERIFY(sim.ok());
        const Run r = selftest(QStringList{"--selftest", "host=" + sim.address()} + arguments);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        // The checks below index the first two lines, so a shorter output has to stop the test
        // here.
        QVERIFY2(r.lines.size() >= 2, qPrintable(r.lines.join(u'\n')));
        QVERIFY(QRegularExpression(QStringLiteral("^verbunden: .+ · Protokoll 2\\.30 · \\d+ Quellen$"))
                    .match(r.lines[0])
                    .hasMatch());
        QCOMPARE(r.lines[1], QStringLiteral("vorher: program=1 preview=2 aux=[(key: 0, value: 10010), (key: 1, value: "
                                            "1), (key: 2, value: 2), (key: 3, value: 1000)]"));
        if (after.isEmpty()) {
            QCOMPARE(r.lines.size(), 2);
            QVERIFY(r.log.filter(QStringLiteral("send #")).isEmpty());
        } else {
            // Taking everything from the third line on makes an unexpected extra line fail as
            // well.
            QCOMPARE(r.lines.mid(2), (QStringList{after, QStringLiteral("OK")}));
            // Comparing with a list of one entry also proves that all commands left together: a
            // second "send #" line would fail the test.
            QCOMPARE(r.log.filter(QStringLiteral("send #")), QStringList{QStringLiteral("send #1: ") + sentCodes});
        }
    }

    // Under loss, duplication and reordering the "vorher" line shows the whole initial
    // state in every run: the link counts as connected only once the dump is complete.
    void stateCompleteUnderFaults_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("loss and duplicates") << QStringList{"--loss", "0.15", "--dup", "0.1", "--seed", "21"};
        QTest::newRow("reordering and loss") << QStringList{"--reorder", "0.3", "--loss", "0.05", "--seed", "8"};
    }
    void stateCompleteUnderFaults()
    {
        QFETCH(QStringList, faults);
        // The simulator's defaults are 4 clients and a client timeout of 6000 ms, so six runs in
        // quick succession could otherwise find no free slot.
        SimProcess sim(faults + QStringList{"--max-clients", "16"}); // ended runs keep their slot a while
        QVERIFY(sim.ok());
        for (int run = 0; run < 6; ++run) {
            const Run r = selftest({"--selftest", "host=" + sim.address()});
            // Without a switching argument the output is just the connection line and the "vorher"
            // line.
            QVERIFY2(r.lines.size() == 2, qPrintable(r.lines.join(u'\n')));
            QVERIFY2(r.lines[0].endsWith(QStringLiteral(" · Protokoll 2.30 · 10 Quellen")), qPrintable(r.lines[0]));
            QCOMPARE(r.lines[1], QStringLiteral("vorher: program=1 preview=2 aux=[(key: 0, value: 10010), (key: 1, "
                                                "value: 1), (key: 2, value: 2), (key: 3, value: 1000)]"));
            QCOMPARE(r.exitCode, 0);
        }
    }

    void stay_data()
    {
        QTest::addColumn<QString>("stay");
        QTest::addColumn<bool>("printed");
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("one and a half") << "1.5" << true;
        // "bald" is not a number, so the option counts as absent: the final line is missing, yet
        // the run still succeeds.
        QTest::newRow("not a number") << "bald" << false;
    }
    void stay()
    {
        QFETCH(QString, stay);
        QFETCH(bool, printed);
        SimProcess sim;
        QVERIFY(sim.ok());
        const Run r = selftest({"--selftest", "host=" + sim.address(), "stay=" + stay});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines.contains(QStringLiteral("noch verbunden: true")), printed);
    }

    void failures()
    {
        // With nobody listening the link is still connecting when the self-test gives up, and that
        // state appears in the message. The program argument has no effect, since switching comes
        // after the connection.
        const Run none = selftest({"--selftest", "host=127.0.0.1:" + freeUdpPort(), "program=1"});
        QCOMPARE(none.lines, QStringList{QStringLiteral("FAIL: keine Verbindung (connecting)")});
        QCOMPARE(none.exitCode, 1);

        SimProcess refusing({QStringLiteral("--refuse-all")});
        QVERIFY(refusing.ok());
        // A refusal is an answer, so here the link reports a failed state with its reason instead
        // of staying in connecting.
        const Run refused = selftest({"--selftest", "host=" + refusing.address()});
        QCOMPARE(refused.lines, QStringList{QStringLiteral(
                                    "FAIL: keine Verbindung (failed(\"Mischer hat keine freie Verbindung mehr\"))")});
        QCOMPARE(refused.exitCode, 1);
    }

    // 9999 fits into 16 bits, so unlike 65536 it passes the parser and is requested. The program
    // stays at 1 and the check fails with code 1, but stay=0 is still carried out after the
    // failure and prints the last line.
    void stateMismatchStillStays()
    {
        // The switcher ignores a source it does not have, so the check must fail.
        SimProcess sim;
        QVERIFY(sim.ok());
        const Run r = selftest({"--selftest", "host=" + sim.address(), "program=9999", "stay=0"});
        QCOMPARE(r.lines.mid(2),
                 (QStringList{QStringLiteral("nachher: program=1 aux=[(key: 0, value: 10010), (key: 1, value: 1), "
                                             "(key: 2, value: 2), (key: 3, value: 1000)]"),
                              QStringLiteral("FAIL: Zustand stimmt nicht"), QStringLiteral("noch verbunden: true")}));
        QCOMPARE(r.exitCode, 1);
    }
    void upload()
    {
        QTemporaryDir dir;
        // Smaller than the switcher's picture on purpose: the output below must report a
        // conversion to 1920x1080.
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        const QString path = dir.filePath(QStringLiteral("Pausenbild.png"));
        QVERIFY(image.save(path));
        SimProcess sim;
        QVERIFY(sim.ok());
        // Conversion and transfer of a full frame get 60 s instead of the default 15 s. mp=2 names
        // the media player whose still is replaced.
        const Run r = selftest({"--selftest", "host=" + sim.address(), "upload=" + path, "mp=2"}, 60000);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines.size(), 2);
        const auto converted = QRegularExpression(
                                   QStringLiteral("^konvertiert 1920x1080 in \\d+\\.\\d\\d s, md5 ([0-9a-f]{32})$"))
                                   .match(r.lines[0]);
        QVERIFY2(converted.hasMatch(), qPrintable(r.lines[0]));
        // Media player 2 shows still 1 in the simulator's default state.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Bild „Pausenbild“ ist im Media Pool \\(Platz 2\\) · \\d+\\.\\d s$"))
                .match(r.lines[1])
                .hasMatch(),
            qPrintable(r.lines[1]));
        // The log callback is removed before the transfer starts: none of its lines show.
        QCOMPARE(r.log.filter(QStringLiteral("upload: ")), QStringList{});
        // 8294400 bytes are 1920 x 1080 pixels at 4 bytes each. The simulator counts slots from 0,
        // so its slot 1 is the "Platz 2" that the program printed. The line comes through another
        // process's pipe, so it is polled for rather than expected at once.
        QTRY_VERIFY(!sim.lines().filter(QStringLiteral("still: slot 1 \"Pausenbild\" 8294400 bytes md5 ok")).isEmpty());
    }

    void uploadFailures_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<bool>("readable");
        // Only the beginning of the last line is compared, so whatever follows the separator in
        // the held pool's message may vary.
        QTest::addColumn<QString>("last");
        QTest::newRow("not an image") << QStringList{} << false << "FAIL: Bild nicht lesbar";
        QTest::newRow("pool held") << QStringList{"--pool-locked"} << true
                                   << "Media Pool ist gesperrt – evtl. lädt gerade die ATEM Software Control · ";
    }
    void uploadFailures()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(bool, readable);
        QFETCH(QString, last);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bild.png"));
        // The unreadable case writes plain text under a .png name. The file exists and opens, so
        // the failure comes from decoding it and not from a missing path.
        if (readable) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The write is buffered; f closes at the end of this block, which puts the text on
            // disk before the child process reads it.
            f.write("kein Bild, nur Text\n");
        }
        SimProcess sim(simOptions);
        QVERIFY(sim.ok());
        const Run r = selftest({"--selftest", "host=" + sim.address(), "upload=" + path}, 60000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.lines.last().startsWith(last), qPrintable(r.lines.join(u'\n')));
    }
};

// A QCoreApplication is enough here, because the window belongs to the child process and QImage
// needs no GUI application.
QTEST_GUILESS_MAIN(SelfTestTest)
#include "tst_selftest.moc"
