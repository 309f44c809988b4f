// Firing scenes and the switcher's ready call against orvella-sim (switcher and cue
// server stand-in), the still upload into the slot a media player shows, and the start
// options of a child process.
#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "StillUploader.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "ShowFile.h"
#include "TestHome.h"

#include <QImage>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

// The show file that reset() writes before a model is made, and that several cases read back from
// disk to see what the model or a child process saved.
QString showPath() { return showFolder() + QStringLiteral("/show.json"); }

// Creates the parent folder first, because reset() has just removed the show folder. QVERIFY
// leaves only this helper when the file cannot be opened: the failure is recorded, but the caller
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A fresh show of the given scene objects, no preferences but the cue host.
void reset(const QByteArray &scenes, const QString &cueHost = QStringLiteral("127.0.0.1:9"))
{
    // The as-run log also lies in this folder, so removing it makes every case start with no show
    // and no log lines from the case before.
    QDir(showFolder()).removeRecursively();
    Preferences::clearOverrides();
    for (const char *k : {"editorZoom", "showButtonsOnly", "page", "arrange", "fireScene",
                          "connect", "stillUploadMode"})
        Preferences::remove(QString::fromLatin1(k));
    // The default host is a loopback port where no cue server is expected. The cases without one
    // rely on it: firesAreConfirmed() waits for the "nicht erreichbar" text it leads to.
    Preferences::setValue(QStringLiteral("rolavoHost"), cueHost);
    // Callers pass the scene objects already joined by commas. The other three members are
    // required by the reader, and the count of 4 is what the model starts with until a switcher
    // reports its own outputs.
    writeFile(showPath(), R"({"scenes":[)" + scenes
                              + R"(],"auxNames":{},"knownSources":[],"auxCount":4})");
}

// The file name is fixed, so a second call with the same folder overwrites the first
// configuration. The folder is declared before the simulator in each case and therefore outlives
// it.
QString simConfig(QTemporaryDir &dir, const QByteArray &json)
{
    const QString path = dir.filePath(QStringLiteral("sim.json"));
    writeFile(path, json);
    return path;
}

// Returns a reference into the model's scene list. Cases that use a scene over several steps copy
// it into a local first, so that it does not depend on the list staying as it is.
const ShowScene &byName(const AppModel &m, const QString &name)
{
    for (const ShowScene &s : m.show()->scenes())
        if (s.name == name)
            return s;
    // Aborts the whole run, so a misspelt scene name in a case cannot pass as a scene that merely
    // does not fire.
    qFatal("no scene %s", qPrintable(name));
}

// What went out, in order: "cue" when the cue client issued a request inside fire(),
// and the link's "send #" lines (written on the link's thread).
class Outbound : public QObject
{
public:
    // Hooks into both ways out. The switcher link reports through its log callback, the cue client
    // through its network managers, which are searched for once here, so a manager created later
    // would not be watched.
    explicit Outbound(AppModel &model) : m_model(model)
    {
        // Keeps only what follows the first colon: a line like "send #12: CAuS CPgI" is recorded
        // as "CAuS CPgI", one entry per packet with its commands in order.
        model.atem()->setLog([this](const QString &line) {
            if (line.startsWith(u"send #"))
                add(line.section(u':', 1).trimmed());
        });
        for (auto *nam : model.rolavo()->findChildren<QNetworkAccessManager *>())
            nam->installEventFilter(this);
    }
    // The callback captures this object, so it has to be replaced before the object goes. The
    // model must outlive the recorder, which holds because each case declares it first.
    ~Outbound() override { m_model.atem()->setLog({}); }

    // Starts from an empty list, so events() afterwards describes this fire alone. The flag is up
    // only during the call, which keeps requests the cue client makes at other times, such as
    // looking for its server, out of the record.
    bool fire(const ShowScene &scene)
    {
        clear();
        m_inFire = true;
        const bool result = m_model.fire(scene);
        m_inFire = false;
        return result;
    }
    // Hands out a copy taken under the lock, since the link's thread may append while the test
    // compares.
    QStringList events()
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear();
    }

protected:
    // A network manager becomes the parent of each reply it creates, and Qt delivers ChildAdded at
    // once. A request is therefore noted at the moment it is issued, before fire() returns and
    // without waiting for an answer.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_inFire && event->type() == QEvent::ChildAdded)
            add(QStringLiteral("cue"));
        // The filter only watches: returning false lets the event travel on to the manager.
        return false;
    }

private:
    // Called from the link's thread by the log callback and from the test's thread by the event
    // filter, hence the lock.
    void add(const QString &e)
    {
        QMutexLocker lock(&m_mutex);
        m_events.append(e);
    }

    AppModel &m_model;
    // Used by fire() and the event filter alone, both on the test's thread, so it needs no lock,
    // unlike the list below.
    bool m_inFire = false;
    QMutex m_mutex;
    QStringList m_events;
};

// Runs the event loop while waiting, which the model needs to take in the link's news. Returns
// false after 10 s, so callers wrap it in QVERIFY.
bool waitConnected(AppModel &m)
{
    return QTest::qWaitFor([&] { return m.atem()->status().kind == LinkStatus::connected; }, 10000);
}

} // namespace

class FiringTest : public QObject
{
    Q_OBJECT

private slots:
    void firesCueFirstThenOnePacket()
    {
        // Port 0 leaves the choice of a free port to the system, so the cue address is known only
        // once the simulator runs and has to be read from sim.cues().
        ShowSim sim({"--cues", "--cue-port", "0", "--cue-log"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        // One scene for each kind of target: program, aux and cue together, program only, cue
        // only, and none at all.
        reset(R"({"name":"Full","program":2,"aux":{"0":3},"rolavoCue":"opener"},)"
              R"({"name":"Other","program":3},{"name":"CueOnly","rolavoCue":"welcome"},)"
              R"({"name":"Nothing"})",
              sim.cues());
        // This case connects through the start option instead of connectTo(), so the option has to
        // be in place before the model is made.
        Preferences::setCommandLine({"orvella", "-connect", sim.switcher()});
        auto m = makeModel();
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        Outbound out(*m);

        const ShowScene full = byName(*m, "Full");
        QVERIFY(m->canFire(full));
        QVERIFY(!m->isLive(full));
        QVERIFY(out.fire(full));
        // The cue entry exists when fire() returns, but the packet is logged later on the link's
        // thread, so the second entry has to be waited for.
        QVERIFY(QTest::qWaitFor([&] { return out.events().size() >= 2; }, 5000));
        QTest::qWait(300); // no second packet follows
        // Checks two things at once: the cue request leaves before the switcher packet, and the
        // aux route and the program cut share a single packet, with the route first.
        QCOMPARE(out.events(), QStringList({"cue", "CAuS CPgI"}));
        QVERIFY(sim.waitForLine(QRegularExpression("^cue-request: /api/play/opener 200$")));
        // Whether a scene is live is judged by what switcher and cue application report back, not
        // by the fire itself, so it turns true only some time after the packet.
        QVERIFY(QTest::qWaitFor([&] { return m->isLive(full); }, 5000));
        QCOMPARE(m->atem()->program(), std::optional<quint16>(2));
        // Aux outputs are counted from 0 here and in the show file, while texts for the user count
        // from 1.
        QCOMPARE(m->atem()->aux().value(0), quint16(3));
        QVERIFY(m->liveSceneIds().contains(uuidText(full.id)));

        // Another program source on air: the first scene is no longer live.
        QVERIFY(out.fire(byName(*m, "Other")));
        QVERIFY(QTest::qWaitFor([&] { return !m->isLive(full); }, 5000));
        // The scene names neither aux nor cue, so a lone program command goes out and the route
        // set by the first scene is left as it was.
        QCOMPARE(out.events(), QStringList({"CPgI"}));

        // A cue-only scene sends the cue request and nothing to the switcher.
        const ShowScene cueOnly = byName(*m, "CueOnly");
        QVERIFY(m->canFire(cueOnly));
        QVERIFY(out.fire(cueOnly));
        QVERIFY(sim.waitForLine(QRegularExpression("^cue-request: /api/play/welcome 200$")));
        QVERIFY(QTest::qWaitFor([&] { return m->isLive(cueOnly); }, 5000));
        // Leaves time for a packet from the link's thread to show up; without the pause the next
        // comparison could pass too early.
        QTest::qWait(200);
        QCOMPARE(out.events(), QStringList({"cue"}));

        const ShowScene nothing = byName(*m, "Nothing");
        // A scene without program, aux and cue is refused by fire() and never counts as live,
        // although nothing about it contradicts the current state.
        QVERIFY(!m->canFire(nothing) && !out.fire(nothing) && !m->isLive(nothing));

        // Without the switcher, scenes with a cue fire while the cue client is online.
        m->atem()->disconnect();
        // One reachable target is enough: "Full" may still fire because its cue can start, even
        // though its program and aux cannot be switched.
        QVERIFY(m->canFire(cueOnly) && m->canFire(full));
        QVERIFY(!m->canFire(byName(*m, "Other")));
        // The cue may still be running, but without the link there is no reported program to
        // compare with, so the scene is not live.
        QVERIFY(!m->isLive(full));
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));

        // With the cue application gone, a cue scene can still fire while the
        // switcher is connected.
        m->rolavo()->setHost(QStringLiteral("127.0.0.1:9"));
        // Waits for busy() to end as well, so that the checks below are not made while a request
        // is still under way.
        QVERIFY(QTest::qWaitFor([&] { return !m->rolavo()->online() && !m->rolavo()->busy(); }, 5000));
        QVERIFY(m->canFire(cueOnly));
        m->atem()->disconnect();
        // With both links gone there is no target left, so even the cue scene is refused.
        QVERIFY(!m->canFire(cueOnly));
        QVERIFY(!m->isLive(full));
    }

    void auxRoutesFollowCountAndReportedOutputs_data()
    {
        // The scene routes aux 0 and aux 3. A route is sent when its index lies below the show's
        // count or the switcher reports that output; each row expects one CAuS per route that
        // passes, then the program.
        QTest::addColumn<QByteArray>("auxList");
        QTest::addColumn<int>("auxCount");
        QTest::addColumn<QString>("sent");
        // Aux 3 goes out when the switcher reports it, even beyond the editor's count.
        QTest::newRow("reports 0-3, count 2") << QByteArray("[1, 1, 1, 1]") << 2 << "CAuS CAuS CPgI";
        // Index 3 is neither below 2 nor among the two reported outputs, so only the route for aux
        // 0 remains.
        QTest::newRow("reports 0-1, count 2") << QByteArray("[1, 1]") << 2 << "CAuS CPgI";
        // The count alone lets index 3 through, since 3 is below 4, although the switcher reports
        // just two outputs.
        QTest::newRow("reports 0-1, count 4") << QByteArray("[1, 1]") << 4 << "CAuS CAuS CPgI";
        // The count of 0 is raised to 1, so index 0 still passes although the switcher reports no
        // output at all.
        QTest::newRow("reports none, count 0") << QByteArray("[]") << 0 << "CAuS CPgI";
    }
    void auxRoutesFollowCountAndReportedOutputs()
    {
        QFETCH(QByteArray, auxList);
        QFETCH(int, auxCount);
        QFETCH(QString, sent);
        QTemporaryDir dir;
        ShowSim sim({"--config", simConfig(dir, R"({"aux": )" + auxList + "}")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"A","program":2,"aux":{"0":3,"3":4}})");
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        // Has to follow the connection, because the ready call replaces the count with the number
        // of outputs the switcher reports and would undo an earlier setting.
        m->show()->setAuxCount(auxCount); // taken as at least 1
        Outbound out(*m);
        QVERIFY(out.fire(m->show()->scenes().first()));
        QVERIFY(QTest::qWaitFor([&] { return !out.events().isEmpty(); }, 5000));
        QTest::qWait(200);
        // One entry means that the routes and the program cut went out in one packet, however many
        // routes there are.
        QCOMPARE(out.events(), QStringList{sent});
    }

    void readyTakesInputsAndAuxCount()
    {
        QTemporaryDir dir;
        // The inputs are deliberately out of order and include a key signal (3011) and an aux
        // output (8001), so that sorting and filtering both show in the result.
        ShowSim sim({"--config", simConfig(dir, R"({"inputs": [
            {"id": 3010, "longName": "Media Player 1", "shortName": "MP1"},
            {"id": 3011, "longName": "Media Player 1 Key", "shortName": "MP1K"},
            {"id": 1, "longName": "Kamera 1", "shortName": "CAM1"},
            {"id": 8001, "longName": "Beamer links", "shortName": "AUX1"},
            {"id": 10010, "longName": "Program", "shortName": "PGM"}],
            "program": 1, "preview": 1, "aux": [1, 1, 1, 1, 1, 1], "mediaPlayers": []})")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"A"})");
        auto m = makeModel();
        // The spy is set up before connecting, as a signal sent earlier would be missed and the
        // count of 1 below would not hold.
        QSignalSpy ready(m->atem(), &ATEMConnection::ready);
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        QCOMPARE(ready.count(), 1);
        // Of the five inputs three stay, sorted by id: the key signal and the aux output are not
        // offered as sources.
        const QList<ATEMSource> known = {{1, "Kamera 1", "CAM1"},
                                         {3010, "Media Player 1", "MP1"},
                                         {10010, "Program", "PGM"}};
        QCOMPARE(m->show()->knownSources(), known);
        QCOMPARE(m->show()->auxCount(), 6);
        QCOMPARE(m->catalog(), known);
        // The output dropped from the source list is not lost: its long name becomes the default
        // name of the first aux output.
        QCOMPARE(m->defaultAuxName(0), QStringLiteral("Beamer links"));
        // Reads the file from disk to show that the values taken from the switcher are stored, not
        // just held in the model.
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        QCOMPARE(saved->knownSources, known);
        QCOMPARE(saved->auxCount, 6);

        // A switcher without aux outputs leaves the count alone.
        ShowSim bare({"--config", simConfig(dir, R"({"aux": []})")});
        QVERIFY(bare.ok());
        m->atem()->connectTo(bare.switcher());
        // Waits for a second ready signal instead of the connected status, which could still be
        // the one left from the first switcher.
        QVERIFY(QTest::qWaitFor([&] { return ready.count() == 2; }, 10000));
        QCOMPARE(m->show()->auxCount(), 6);
        QVERIFY(m->show()->knownSources() != known); // the new switcher's inputs
    }

    void uploadGoesIntoTheStillTheMediaPlayerShows()
    {
        QTemporaryDir dir;
        // Media player 0 shows still 0 and media player 1 shows still 7. The two numbers differ
        // for player 1, so mixing up player and slot would be noticed.
        ShowSim sim({"--config", simConfig(dir, R"({"mediaPlayers": [0, 7], "stillCount": 20})")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"A"})");
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        QCOMPARE(m->atem()->mpStill().value(1), 7);

        // The inner dot checks the name given to the still: only the last suffix is cut off, which
        // leaves "Logo.v2".
        const QString image = dir.filePath(QStringLiteral("Logo.v2.png"));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(image));

        m->stills()->uploadImage(image, 1);
        QVERIFY(sim.waitForLine(QRegularExpression(R"(^still: slot 7 "Logo\.v2" \d+ bytes md5 ok$)"), 30000));
        // The picture has arrived, but the link may still be finishing the transfer. The next
        // upload starts only when no progress is reported any more.
        QVERIFY(QTest::qWaitFor([&] { return !m->atem()->uploadProgress(); }, 10000));

        // No still reported for media player 5: its own number is the slot.
        m->stills()->uploadImage(image, 5);
        QVERIFY(sim.waitForLine(QRegularExpression(R"(^still: slot 5 "Logo\.v2" )"), 30000));
        QVERIFY(!m->stills()->error());

        // An unreadable file: the error text, and nothing goes to the switcher.
        QVERIFY(QTest::qWaitFor([&] { return !m->atem()->uploadProgress(); }, 10000));
        const QString bad = dir.filePath(QStringLiteral("kaputt.png"));
        writeFile(bad, "not a picture");
        // Counts any sign of a transfer. The spy starts after the successful uploads, so its count
        // has to stay at 0 for both failures below.
        QSignalSpy progress(m->atem(), &ATEMConnection::uploadProgressChanged);
        // Makes sure the link is up, so the error that follows can only come from the picture.
        QCOMPARE(m->atem()->status().kind, LinkStatus::connected);
        m->stills()->uploadImage(bad, 0);
        // uploadImage() returns before the picture has been converted, so the error has to be
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m->stills()->error(), std::optional<QString>("Die Datei ist kein lesbares Bild."),
                                  20000);
        QTest::qWait(200);
        QCOMPARE(progress.count(), 0);

        // The link gone while the picture is converted: nothing can go out, and the
        // uploader says so instead of dropping the picture without a word.
        m->stills()->uploadImage(image, 0);
        // Follows without running the event loop in between, so the converted picture comes back
        // to a link that is already closed.
        m->atem()->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(m->stills()->error(),
                                  std::optional<QString>("Verbindung unterbrochen – Bild nicht übertragen"), 20000);
        QVERIFY(m->stills()->failed());
        QCOMPARE(progress.count(), 0);
    }

    // A burst of fires, cuts and mixes mixed, at any spacing and while a mix of this
    // program runs: the last scene's program and aux routes stay on air, and its cue is
    // the last one the cue application was asked to start.
    void lastPressWins_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QString>("order");
        // Each spacing is shorter than the 400 ms mix used below, so the second press always falls
        // into the mix started by B.
        for (int ms : {0, 50, 100, 200}) {
            QTest::addRow("mix cut cut mix, %d ms", ms) << ms << "BCDA";
            QTest::addRow("mix cut, %d ms", ms) << ms << "BC";
            QTest::addRow("mix mix cut, %d ms", ms) << ms << "BAC";
        }
    }
    void lastPressWins()
    {
        QFETCH(int, spacing);
        QFETCH(QString, order);
        // The mix length is set explicitly because the spacings above and the 600 ms pause below
        // are chosen to fit it.
        ShowSim sim({"--cues", "--cue-port", "0", "--cue-log", "--mix-ms", "400"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        // C and D give no transition and therefore cut. The aux routes overlap only in part: D
        // leaves aux 0 alone, so the route of an earlier scene may rightly stay there.
        reset(R"({"name":"A","program":4,"transition":"mix","aux":{"0":4},"rolavoCue":"closer"},)"
              R"({"name":"B","program":2,"transition":"mix","aux":{"0":2,"1":2},"rolavoCue":"opener"},)"
              R"({"name":"C","program":3,"aux":{"0":3},"rolavoCue":"welcome"},)"
              R"({"name":"D","program":1,"aux":{"1":1},"rolavoCue":"lower-third"})",
              sim.cues());
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);

        for (int i = 0; i < order.size(); ++i) {
            // With a spacing of 0 the fires follow each other directly, with no event loop run
            // between them.
            if (i > 0 && spacing > 0)
                QTest::qWait(spacing);
            QVERIFY(m->fire(byName(*m, order.at(i))));
        }
        // Fires overtaken by a later one settle too, so there is one signal per press: "BCDA"
        // gives four.
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == order.size(); }, 15000));
        QTest::qWait(600); // longer than a mix: nothing may change any more

        const ShowScene last = byName(*m, order.back());
        QCOMPARE(m->atem()->program(), last.program);
        // Checks only the outputs the last scene names; the others may still carry routes from
        // scenes before it.
        for (auto it = last.aux.cbegin(); it != last.aux.cend(); ++it)
            QCOMPARE(m->atem()->aux().value(it.key()), it.value());
        QVERIFY(m->isLive(last));
        // The record of the last press has to be the last to settle; a late result of an overtaken
        // fire would show up here with another scene id.
        const auto final = settled.last().at(0).value<FireRecord>();
        QCOMPARE(final.sceneId, last.id);
        QCOMPARE(int(final.outcome), int(FireRecord::Outcome::confirmed));
        QVERIFY(m->fireWarning(last.id).isEmpty());

        QStringList requests;
        // The log is polled because its lines arrive from another process. Only the final play
        // request is compared, so it does not matter whether earlier cues of the burst were asked
        // for.
        QVERIFY(QTest::qWaitFor([&] {
            requests = sim.lines().filter(QRegularExpression("^cue-request: /api/play/"));
            return !requests.isEmpty()
                   && requests.last() == "cue-request: /api/play/" + *last.rolavoCue + " 200";
        }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->onAirCueID() == last.rolavoCue; }, 5000));
    }

    // Each fire is watched until the switcher shows it; one that does not take, or whose
    // cue does not start, says why until the next fire.
    void firesAreConfirmed_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        // Options that start the cue server. Rows with an empty list run without one and point the
        // cue client at the dead default port.
        const QStringList cues{"--cues", "--cue-port", "0"};
        using O = FireRecord::Outcome;
        QTest::newRow("taken") << cues << "Stream" << int(O::confirmed) << "";
        QTest::newRow("mix taken") << cues << "Mix" << int(O::confirmed) << "";
        QTest::newRow("source missing") << cues << "Seven" << int(O::notTaken)
            << "Nicht übernommen: Seven – Eingang 7 gibt es am Mischer nicht";
        QTest::newRow("mix to a missing source") << cues << "MixSeven" << int(O::notTaken)
            << "Nicht übernommen: MixSeven – Eingang 7 gibt es am Mischer nicht";
        // Index 9 appears in the text as "Ausgang 10", because outputs without a name of their own
        // are numbered from 1 for the user.
        QTest::newRow("aux output missing") << cues << "AuxNine" << int(O::notTaken)
            << "Nicht übernommen: AuxNine – Ausgang „Ausgang 10“ gibt es am Mischer nicht";
        // The scene's program can be switched, yet the fire counts as not taken: a refused cue is
        // enough for that.
        QTest::newRow("cue refused") << (cues + QStringList{"--cue-play-404"}) << "Opener"
            << int(O::notTaken) << "Cue „Opener“ nicht gestartet – Rolavo lehnt ab (HTTP 404)";
        QTest::newRow("cue server down") << QStringList() << "Opener" << int(O::notTaken)
            << "Cue „Opener“ nicht gestartet – Rolavo nicht erreichbar";
        // The text shows the cue's title "Begrüßung", not the id "welcome" that is sent to the cue
        // application.
        QTest::newRow("cue only, server down") << QStringList() << "CueOnly" << int(O::notTaken)
            << "Cue „Begrüßung“ nicht gestartet – Rolavo nicht erreichbar";
    }
    void firesAreConfirmed()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, scene);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        ShowSim sim(simOptions);
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"Stream","program":2,"aux":{"0":3}},)"
              R"({"name":"Mix","program":3,"transition":"mix"},)"
              R"({"name":"Seven","program":7},)"
              R"({"name":"MixSeven","program":7,"transition":"mix"},)"
              R"({"name":"AuxNine","aux":{"9":1}},)"
              R"({"name":"Opener","program":1,"rolavoCue":"opener","rolavoTitle":"Opener"},)"
              R"({"name":"CueOnly","rolavoCue":"welcome","rolavoTitle":"Begrüßung"})",
              sim.cues().isEmpty() ? QStringLiteral("127.0.0.1:9") : sim.cues());
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        // Set after connecting, since the ready call would replace it. With a count of 10 the
        // route for index 9 is sent, and only the missing confirmation reveals that the output
        // does not exist.
        m->show()->setAuxCount(10); // offer an output the switcher does not have
        if (!sim.cues().isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        QSignalSpy outcomeChanged(m.get(), &AppModel::fireOutcomeChanged);

        const ShowScene s = byName(*m, scene);
        QVERIFY(m->fire(s));
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == 1; }, 15000));
        // The signal carries the whole record as its first argument, with the same reason that
        // fireWarning() keeps for the scene.
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(int(record.outcome), outcome);
        QCOMPARE(record.reason, reason);
        QCOMPARE(m->fireWarning(s.id), reason);
        // The change signal comes only when there is something to warn about: a confirmed fire has
        // an empty reason and stays silent.
        QCOMPARE(outcomeChanged.isEmpty(), reason.isEmpty());

        // The next fire clears the warning.
        QVERIFY(m->fire(byName(*m, "Stream")));
        // Checked without running the event loop, so fire() itself has to drop the warning, before
        // the new fire has any result.
        QVERIFY(m->fireWarning(s.id).isEmpty());
    }

    // A switcher that stops answering is noticed by the link only after 5 s of silence; a
    // fire in that time must not be blamed on what its last known state shows.
    void fireIntoASwitcherThatStoppedAnswering_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("cut") << "Stream";
        QTest::newRow("mix") << "Mix";
    }
    void fireIntoASwitcherThatStoppedAnswering()
    {
        QFETCH(QString, scene);
        ShowSim sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"Stream","program":2,"aux":{"0":3}},{"name":"Mix","program":3,"transition":"mix"})");
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        // Frozen only after the connection is up, so the model still holds a complete last known
        // state when the fire goes out.
        sim.freeze();
        QVERIFY(m->fire(byName(*m, scene)));
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == 1; }, 15000));
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(int(record.outcome), int(FireRecord::Outcome::notTaken));
        // The old state does not show the new program, but the text has to name the silent
        // switcher instead of a missing input.
        QCOMPARE(record.reason, QStringLiteral("Nicht übernommen: %1 – der Mischer antwortet nicht").arg(scene));
        // Shows that the fire settled before the link's own 5 s limit; otherwise the reason could
        // simply have come from a lost connection.
        QCOMPARE(m->atem()->status().kind, LinkStatus::connected); // the link has not noticed yet
    }

    // A fire that can reach nothing says so and sends nothing.
    void refusedFireSaysSo()
    {
        // Nothing is connected in this case: no simulator runs and the cue host is the dead
        // default port.
        reset(R"({"name":"Cam","program":2},{"name":"Nothing"})");
        auto m = makeModel();
        QSignalSpy refused(m.get(), &AppModel::fireRefused);
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        QVERIFY(!m->fire(byName(*m, "Cam")));
        QCOMPARE(refused.count(), 1);
        // The text names the scene by its position in the show, starting at 1, and not by its
        // name.
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("Nicht verbunden – Szene 1 nicht geschaltet"));
        // A refused fire settles as well, with its own outcome, so whoever listens to fireSettled
        // hears of it too.
        QCOMPARE(settled.count(), 1);
        QCOMPARE(int(settled.first().at(0).value<FireRecord>().outcome),
                 int(FireRecord::Outcome::notConnected));
        // A scene that does nothing is no fire at all.
        QVERIFY(!m->fire(byName(*m, "Nothing")));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(settled.count(), 1);
    }

    // Every fire leaves a line in today's as-run log, whatever became of it.
    void asRunLogHasALinePerFire()
    {
        ShowSim sim({"--cues", "--cue-port", "0"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        reset(R"({"name":"Eröffnung; \u0022Teil 1\u0022","program":2,"aux":{"0":3},"transition":"mix","col":0,"row":0},)"
              R"({"name":"=Pause","program":1,"col":1,"row":0},{"name":"Nur Cue","rolavoCue":"welcome","col":2,"row":0})",
              sim.cues());
        auto m = makeModel();
        m->atem()->connectTo(sim.switcher());
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        const QString log = m->asRun()->pathFor(QDate::currentDate());
        // The log has to lie in the folder that reset() clears, otherwise lines of earlier cases
        // would be counted below.
        QVERIFY(log.startsWith(showFolder() + u'/'));

        QVERIFY(m->fire(byName(*m, "Eröffnung; \"Teil 1\"")));
        QVERIFY(m->fire(byName(*m, "=Pause")));
        QVERIFY(m->fire(byName(*m, "Nur Cue")));
        m->atem()->disconnect();
        // The cue client is still online, but this scene has no cue, so nothing can be reached.
        // The fire is refused and still has to be logged.
        m->fire(byName(*m, "=Pause"));

        // Some outcomes settle only after the switcher answered (or did not).
        QStringList lines;
        QVERIFY(QTest::qWaitFor([&] {
            // Pushes out lines still waiting to be written, on each round, because further fires
            // may have settled since the last one.
            m->asRun()->flush();
            QFile f(log);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            // The file starts with the three bytes of a UTF-8 byte order mark, which are cut off
            // before decoding. Without them the list stays empty and the wait runs out.
            lines = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"))
                                                      : QStringList();
            return lines.size() >= 6;
        }, 15000));
        QCOMPARE(lines.size(), 6); // header, four fires, the empty rest after the last line end
        QCOMPARE(lines[0], AsRunLog::header());
        const QRegularExpression time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3};)");
        for (int i = 1; i <= 4; ++i)
            QVERIFY2(time.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        // Drops the time stamp, the one field that cannot be predicted, and keeps the rest of the
        // line from the scene number on.
        auto rest = [&](int i) { return lines[i].section(u';', 1); };
        // The name contains the separator and quotes, so it is wrapped in quotes and each inner
        // quote is doubled.
        QVERIFY2(rest(1).startsWith(QStringLiteral("1;\"Eröffnung; \"\"Teil 1\"\"\";2;")), qPrintable(lines[1]));
        QVERIFY2(rest(1).contains(u";Blende;Aux 1: 3;;;"), qPrintable(lines[1]));
        // The apostrophe in front of the equals sign makes a spreadsheet take the name as text
        // instead of a formula.
        QVERIFY2(rest(2).startsWith(u"2;'=Pause;1;"), qPrintable(lines[2]));
        QVERIFY2(rest(3).startsWith(u"3;Nur Cue;;;;;welcome;"), qPrintable(lines[3]));
        QVERIFY2(rest(3).contains(u";nur Cue;"), qPrintable(lines[3]));
        // The same scene gets the number 2 again: it is the position of the scene, not a count of
        // the fires.
        QVERIFY2(rest(4).startsWith(u"2;'=Pause;1;") && rest(4).contains(u";nicht verbunden;"), qPrintable(lines[4]));
        QVERIFY(lines[5].isEmpty());
    }

    void startOptionsOfAChildProcess()
    {
        ShowSim sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        // The file order A, B, C differs from the grid order, so the result shows which of the two
        // the option counts by.
        reset(R"({"name":"A","program":1,"col":0,"row":1},{"name":"B","program":2,"col":1,"row":0},)"
              R"({"name":"C","program":3,"col":0,"row":0})");

        // Runs the helper as a process of its own that ends itself after quitMs, with 10 s of
        // grace, and returns what it printed. The child uses the same show folder, so the file
        // written above is its show.
        auto run = [](const QStringList &options, int quitMs) {
            QProcess child;
            child.start(QStringLiteral(SHOW_HELPER_PATH),
                        QStringList{"model", "--quit-after", QString::number(quitMs)} + options);
            child.waitForFinished(quitMs + 10000);
            return QString::fromUtf8(child.readAllStandardOutput());
        };
        // Grid order is C, B, A: the second scene in the grid is B.
        QCOMPARE(run({"-connect", sim.switcher(), "-fireScene", "2"}, 5500),
                 QStringLiteral("fireScene 2: true\n"));
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        // The child has stored the switcher it was told to connect to; the last run below depends
        // on this.
        QCOMPARE(saved->lastHost, std::optional<QString>(sim.switcher()));

        // Out of range: nothing happens. Without "connect", the saved host is used.
        QCOMPARE(run({"-fireScene", "9"}, 5000), QString());
        // No address is given, so the scene can only fire if the child connects to the host saved
        // by the first run.
        QCOMPARE(run({"-fireScene", "1"}, 5000), QStringLiteral("fireScene 1: true\n"));
    }
};

ORVELLA_SHOW_TEST_MAIN(FiringTest)
#include "tst_firing.moc"
