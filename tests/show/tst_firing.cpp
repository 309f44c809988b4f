// Firing scenes and the switcher's ready call against orvella-sim (switcher and cue
// server stand-in), the still upload into the slot a media player shows, and the start
// options of a child process.
#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "ShowFile.h"
#include "StillUploader.h"
#include "TestHome.h"

#include <QImage>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

QString showPath()
{
    return showFolder() + QStringLiteral("/show.json");
}

// The parent folder is made first, because reset() has just removed the show folder when it writes
// the new show.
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
    // Called before makeModel(), so that the model starts from this show alone. The default cue
    // host is one where the tests expect no answer.
    QDir(showFolder()).removeRecursively();
    // Options given through setCommandLine() belong to the whole process, so a "-connect" from one
    // test would otherwise reach the next.
    Preferences::clearOverrides();
    for (const char *k :
         {"editorZoom", "showButtonsOnly", "page", "arrange", "fireScene", "connect", "stillUploadMode"})
        Preferences::remove(QString::fromLatin1(k));
    Preferences::setValue(QStringLiteral("rolavoHost"), cueHost);
    writeFile(showPath(), R"({"scenes":[)" + scenes + R"(],"auxNames":{},"knownSources":[],"auxCount":4})");
}

QString simConfig(QTemporaryDir &dir, const QByteArray &json)
{
    const QString path = dir.filePath(QStringLiteral("sim.json"));
    writeFile(path, json);
    return path;
}

// An unknown name ends the whole run, since there is no scene to return. Tests that need the scene
// over several steps keep a copy of it.
const ShowScene &byName(const AppModel &m, const QString &name)
{
    for (const ShowScene &s : m.show()->scenes())
        if (s.name == name)
            return s;
    qFatal("no scene %s", qPrintable(name));
}

// What went out, in order: "cue" when the cue client issued a request inside fire(),
// and the link's "send #" lines (written on the link's thread).
class Outbound : public QObject
{
public:
    // The link is followed through its log lines and the cue client through its network managers.
    // Only managers that exist by now are watched, so the model must be complete before this
    // object is made.
    explicit Outbound(AppModel &model) : m_model(model)
    {
        model.atem()->setLog([this](const QString &line) {
            // The part after the first colon names the commands in the packet, so one entry such
            // as "CAuS CPgI" stands for one packet with two commands.
            if (line.startsWith(u"send #"))
                add(line.section(u':', 1).trimmed());
        });
        for (auto *nam : model.rolavo()->findChildren<QNetworkAccessManager *>())
            nam->installEventFilter(this);
    }
    // The log function holds a pointer to this object, so it has to be taken away before the
    // object goes.
    ~Outbound() override { m_model.atem()->setLog({}); }

    // Earlier entries are dropped first, so events() afterwards tells of this fire alone. The
    // result is kept in a variable because the flag must be lowered before returning.
    bool fire(const ShowScene &scene)
    {
        clear();
        m_inFire = true;
        const bool result = m_model.fire(scene);
        m_inFire = false;
        return result;
    }
    // Returns a copy made under the lock, as the link's thread may be adding entries meanwhile.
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
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A network manager takes each reply it creates as a child, so a new child during fire()
        // means a request was issued. Requests made outside fire(), such as status polls, are not
        // counted.
        if (m_inFire && event->type() == QEvent::ChildAdded)
            add(QStringLiteral("cue"));
        // The event is only looked at; returning true would keep it from the manager.
        return false;
    }

private:
    // Reached from the link's thread through the log and from the test's own thread through the
    // event filter, hence the lock.
    void add(const QString &e)
    {
        QMutexLocker lock(&m_mutex);
        m_events.append(e);
    }

    AppModel &m_model;
    bool m_inFire = false;
    QMutex m_mutex;
    QStringList m_events;
};

// Waiting this way keeps the event loop running, so the signals that carry the new status can
// arrive. After 10 s it gives up and returns false.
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
        // Port 0 lets the system pick a free port; sim.cues() then gives the address to put in the
        // preferences.
        SimProcess sim({"--cues", "--cue-port", "0", "--cue-log"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        reset(R"({"name":"Full","program":2,"aux":{"0":3},"rolavoCue":"opener"},)"
              R"({"name":"Other","program":3},{"name":"CueOnly","rolavoCue":"welcome"},)"
              R"({"name":"Nothing"})",
              sim.cues());
        // This connection comes from the start options, not from a connectTo() call, so they must
        // be set before the model is made.
        Preferences::setCommandLine({"orvella", "-connect", sim.address()});
        auto m = makeModel();
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        Outbound out(*m);

        const ShowScene full = byName(*m, "Full");
        QVERIFY(m->canFire(full));
        QVERIFY(!m->isLive(full));
        QVERIFY(out.fire(full));
        // The packet is logged from another thread after fire() has returned, so both entries have
        // to be waited for.
        QVERIFY(QTest::qWaitFor([&] { return out.events().size() >= 2; }, 5000));
        QTest::qWait(300); // no second packet follows
        // The cue request comes first, and the aux route and the program share one packet, so they
        // reach the switcher together.
        QCOMPARE(out.events(), QStringList({"cue", "CAuS CPgI"}));
        QVERIFY(sim.waitForLine(QRegularExpression("^cue-request: /api/play/opener 200$")));
        QVERIFY(QTest::qWaitFor([&] { return m->isLive(full); }, 5000));
        QCOMPARE(m->atem()->program(), std::optional<quint16>(2));
        QCOMPARE(m->atem()->aux().value(0), quint16(3));
        QVERIFY(m->liveSceneIds().contains(uuidText(full.id)));

        // Another program source on air: the first scene is no longer live.
        QVERIFY(out.fire(byName(*m, "Other")));
        QVERIFY(QTest::qWaitFor([&] { return !m->isLive(full); }, 5000));
        // "Other" has neither aux routes nor a cue, so its packet holds the program command alone.
        QCOMPARE(out.events(), QStringList({"CPgI"}));

        // A cue-only scene sends the cue request and nothing to the switcher.
        const ShowScene cueOnly = byName(*m, "CueOnly");
        QVERIFY(m->canFire(cueOnly));
        QVERIFY(out.fire(cueOnly));
        QVERIFY(sim.waitForLine(QRegularExpression("^cue-request: /api/play/welcome 200$")));
        QVERIFY(QTest::qWaitFor([&] { return m->isLive(cueOnly); }, 5000));
        // Time for an unwanted packet to turn up before the list is compared.
        QTest::qWait(200);
        QCOMPARE(out.events(), QStringList({"cue"}));

        const ShowScene nothing = byName(*m, "Nothing");
        // Without a program, a route or a cue there is nothing to fire, and such a scene never
        // counts as live either, even while everything is connected.
        QVERIFY(!m->canFire(nothing) && !out.fire(nothing) && !m->isLive(nothing));

        // Without the switcher, scenes with a cue fire while the cue client is online.
        m->atem()->disconnect();
        // "Full" has a program that cannot go out now, but its cue alone is enough to let it fire.
        // "Other" has no cue and is refused.
        QVERIFY(m->canFire(cueOnly) && m->canFire(full));
        QVERIFY(!m->canFire(byName(*m, "Other")));
        QVERIFY(!m->isLive(full));
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));

        // With the cue application gone, a cue scene can still fire while the
        // switcher is connected.
        m->rolavo()->setHost(QStringLiteral("127.0.0.1:9"));
        // Both conditions matter: the client must be offline and also finished with its attempt at
        // the new host, so that its state no longer moves.
        QVERIFY(QTest::qWaitFor([&] { return !m->rolavo()->online() && !m->rolavo()->busy(); }, 5000));
        QVERIFY(m->canFire(cueOnly));
        m->atem()->disconnect();
        // A cue scene needs at least one of the two connections, and now both are gone.
        QVERIFY(!m->canFire(cueOnly));
        QVERIFY(!m->isLive(full));
    }

    void auxRoutesFollowCountAndReportedOutputs_data()
    {
        QTest::addColumn<QByteArray>("auxList");
        QTest::addColumn<int>("auxCount");
        QTest::addColumn<QString>("sent");
        // Aux 3 goes out when the switcher reports it, even beyond the editor's count.
        QTest::newRow("reports 0-3, count 2") << QByteArray("[1, 1, 1, 1]") << 2 << "CAuS CAuS CPgI";
        // Output 3 is neither below the count of 2 nor among the reported outputs 0 and 1, so its
        // route is left out and only the one for output 0 goes.
        QTest::newRow("reports 0-1, count 2") << QByteArray("[1, 1]") << 2 << "CAuS CPgI";
        // The count of 4 covers output 3, so its route is sent although the switcher reported just
        // two outputs.
        QTest::newRow("reports 0-1, count 4") << QByteArray("[1, 1]") << 4 << "CAuS CAuS CPgI";
        // The count is raised to 1, which covers output 0 but not output 3: one route remains even
        // though no output was reported.
        QTest::newRow("reports none, count 0") << QByteArray("[]") << 0 << "CAuS CPgI";
    }
    void auxRoutesFollowCountAndReportedOutputs()
    {
        QFETCH(QByteArray, auxList);
        QFETCH(int, auxCount);
        QFETCH(QString, sent);
        QTemporaryDir dir;
        SimProcess sim({"--config", simConfig(dir, R"({"aux": )" + auxList + "}")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        // One scene with routes for outputs 0 and 3 serves all the rows; the number of "CAuS" in
        // the packet tells how many of them passed.
        reset(R"({"name":"A","program":2,"aux":{"0":3,"3":4}})");
        auto m = makeModel();
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        // Set only after connecting, because the ready call takes over the switcher's own number
        // of outputs and would overwrite it.
        m->show()->setAuxCount(auxCount); // taken as at least 1
        Outbound out(*m);
        QVERIFY(out.fire(m->show()->scenes().first()));
        QVERIFY(QTest::qWaitFor([&] { return !out.events().isEmpty(); }, 5000));
        QTest::qWait(200);
        QCOMPARE(out.events(), QStringList{sent});
    }

    void readyTakesInputsAndAuxCount()
    {
        QTemporaryDir dir;
        // The inputs are listed out of order and include a key signal and an aux output, to see
        // what is kept as a source and in which order.
        SimProcess sim({"--config", simConfig(dir, R"({"inputs": [
            {"id": 3010, "longName": "Media Player 1", "shortName": "MP1"},
            {"id": 3011, "longName": "Media Player 1 Key", "shortName": "MP1K"},
            {"id": 1, "longName": "Kamera 1", "shortName": "CAM1"},
            {"id": 8001, "longName": "Beamer links", "shortName": "AUX1"},
            {"id": 10010, "longName": "Program", "shortName": "PGM"}],
            "program": 1, "preview": 1, "aux": [1, 1, 1, 1, 1, 1], "mediaPlayers": []})")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"A"})");
        auto m = makeModel();
        // The spy has to exist before connectTo(), or the one ready signal could be missed.
        QSignalSpy ready(m->atem(), &ATEMConnection::ready);
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        QCOMPARE(ready.count(), 1);
        // Sorted by id, so 1 comes before 3010 although it was reported later. The key input 3011
        // and the aux output 8001 are not offered as sources.
        const QList<ATEMSource> known = {
            {1, "Kamera 1", "CAM1"}, {3010, "Media Player 1", "MP1"}, {10010, "Program", "PGM"}};
        QCOMPARE(m->show()->knownSources(), known);
        // The six reported outputs replace the 4 that reset() wrote into the show.
        QCOMPARE(m->show()->auxCount(), 6);
        QCOMPARE(m->catalog(), known);
        // Input 8001 is dropped as a source, but its long name becomes the default name of output
        // 0.
        QCOMPARE(m->defaultAuxName(0), QStringLiteral("Beamer links"));
        // What the switcher reported must be in the saved show too, not just in the running model.
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        QCOMPARE(saved->knownSources, known);
        QCOMPARE(saved->auxCount, 6);

        // A switcher without aux outputs leaves the count alone.
        SimProcess bare({"--config", simConfig(dir, R"({"aux": []})")});
        QVERIFY(bare.ok());
        m->atem()->connectTo(bare.address());
        // The second ready signal is the sign to wait for: a connected status alone would not tell
        // the new switcher from the first.
        QVERIFY(QTest::qWaitFor([&] { return ready.count() == 2; }, 10000));
        QCOMPARE(m->show()->auxCount(), 6);
        QVERIFY(m->show()->knownSources() != known); // the new switcher's inputs
    }

    void uploadGoesIntoTheStillTheMediaPlayerShows()
    {
        QTemporaryDir dir;
        // Players and slots are both counted from 0: the list [0, 7] makes player 1 show slot 7.
        // Since the two numbers differ, an upload into the player's own number would be noticed.
        SimProcess sim({"--config", simConfig(dir, R"({"mediaPlayers": [0, 7], "stillCount": 20})")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"A"})");
        auto m = makeModel();
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        QCOMPARE(m->atem()->mpStill().value(1), 7);

        // The dot in the name is there on purpose: just the last ending is cut off, so the still
        // is called "Logo.v2" and not "Logo".
        const QString image = dir.filePath(QStringLiteral("Logo.v2.png"));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(image));

        m->stills()->uploadImage(image, 1);
        QVERIFY(sim.waitForLine(QRegularExpression(R"(^still: slot 7 "Logo\.v2" \d+ bytes md5 ok$)"), 30000));
        // The simulator's line can come before the model sees its upload as finished, so this is
        // waited for separately.
        QVERIFY(QTest::qWaitFor([&] { return !m->atem()->uploadProgress(); }, 10000));

        // No still reported for media player 5: its own number is the slot.
        m->stills()->uploadImage(image, 5);
        QVERIFY(sim.waitForLine(QRegularExpression(R"(^still: slot 5 "Logo\.v2" )"), 30000));
        QVERIFY(!m->stills()->error());

        // An unreadable file: the error text, and nothing goes to the switcher.
        QVERIFY(QTest::qWaitFor([&] { return !m->atem()->uploadProgress(); }, 10000));
        const QString bad = dir.filePath(QStringLiteral("kaputt.png"));
        writeFile(bad, "not a picture");
        // Made only once the previous upload has ended, so any signal counted from here on comes
        // from one of the two pictures that must not go out.
        QSignalSpy progress(m->atem(), &ATEMConnection::uploadProgressChanged);
        QCOMPARE(m->atem()->status().kind, LinkStatus::connected);
        m->stills()->uploadImage(bad, 0);
        // The picture is read in the background, so the error comes some time after uploadImage()
        // has returned.
        QTRY_COMPARE_WITH_TIMEOUT(m->stills()->error(), std::optional<QString>("Die Datei ist kein lesbares Bild."),
                                  20000);
        QTest::qWait(200);
        QCOMPARE(progress.count(), 0);

        // The link gone while the picture is converted: nothing can go out, and the
        // uploader says so instead of dropping the picture without a word.
        m->stills()->uploadImage(image, 0);
        m->atem()->disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(m->stills()->error(),
                                  std::optional<QString>("Verbindung unterbrochen – Bild nicht übertragen"), 20000);
        QVERIFY(m->stills()->failed());
        // The same spy has covered both failures: neither the unreadable file nor the picture
        // without a link ever started a transfer.
        QCOMPARE(progress.count(), 0);
    }

    // A burst of fires, cuts and mixes mixed, at any spacing and while a mix of this
    // program runs: the last scene's program and aux routes stay on air, and its cue is
    // the last one the cue application was asked to start.
    void lastPressWins_data()
    {
        // The letters in "order" are the scene names to press, one after the other, with "spacing"
        // milliseconds between them.
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QString>("order");
        // All the gaps are shorter than the 400 ms mix set in the test, so a press that follows a
        // mix at once lands while it may still be running. With 0 the presses follow each other
        // without a return to the event loop.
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
        // The mix length is set so that the gaps between the presses and the quiet time afterwards
        // can be measured against it.
        SimProcess sim({"--cues", "--cue-port", "0", "--cue-log", "--mix-ms", "400"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        // A and B are mixes, C and D cuts, and each has its own program and cue, so what is on air
        // in the end points to exactly one scene.
        reset(R"({"name":"A","program":4,"transition":"mix","aux":{"0":4},"rolavoCue":"closer"},)"
              R"({"name":"B","program":2,"transition":"mix","aux":{"0":2,"1":2},"rolavoCue":"opener"},)"
              R"({"name":"C","program":3,"aux":{"0":3},"rolavoCue":"welcome"},)"
              R"({"name":"D","program":1,"aux":{"1":1},"rolavoCue":"lower-third"})",
              sim.cues());
        auto m = makeModel();
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);

        for (int i = 0; i < order.size(); ++i) {
            if (i > 0 && spacing > 0)
                QTest::qWait(spacing);
            // Every press must be accepted, also while earlier ones are still open; what becomes
            // of them is decided later.
            QVERIFY(m->fire(byName(*m, order.at(i))));
        }
        // Each press settles once, including the replaced ones, so the count has to reach the
        // number of letters.
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == order.size(); }, 15000));
        QTest::qWait(600); // longer than a mix: nothing may change any more

        const ShowScene last = byName(*m, order.back());
        QCOMPARE(m->atem()->program(), last.program);
        // Just the outputs the last scene routes are compared. Others may keep an earlier scene's
        // source: in "BC", output 1 is set by B and not touched by C.
        for (auto it = last.aux.cbegin(); it != last.aux.cend(); ++it)
            QCOMPARE(m->atem()->aux().value(it.key()), it.value());
        QVERIFY(m->isLive(last));
        // The last press is also the last to settle, as nothing newer can replace it.
        const auto final = settled.last().at(0).value<FireRecord>();
        QCOMPARE(final.sceneId, last.id);
        QCOMPARE(int(final.switching), int(FireRecord::Switching::confirmed));
        // Every press before it was replaced or confirmed: none is said to have failed.
        for (const QList<QVariant> &args : settled) {
            const auto r = args.at(0).value<FireRecord>();
            QVERIFY2(r.switching == FireRecord::Switching::confirmed || r.switching == FireRecord::Switching::replaced,
                     qPrintable(switchingText(r)));
            // A start request still waiting when a newer one came was never sent.
            QVERIFY2(
                r.cue == FireRecord::Cue::started
                    || (r.cue == FireRecord::Cue::notStarted && r.cueFailure == u"von einem späteren Cue abgelöst"),
                qPrintable(r.cueFailure));
        }
        QCOMPARE(int(final.cue), int(FireRecord::Cue::started));
        QVERIFY(m->fireWarning(last.id).isEmpty());

        QStringList requests;
        // The simulator's output arrives with a delay, so the lines are read anew until the last
        // play request is the one for the last scene, answered with 200.
        QVERIFY(QTest::qWaitFor(
            [&] {
                requests = sim.lines().filter(QRegularExpression("^cue-request: /api/play/"));
                return !requests.isEmpty() && requests.last() == "cue-request: /api/play/" + *last.rolavoCue + " 200";
            },
            5000));
        // The cue client learns what is on air separately from its own start request, so this is
        // waited for as well.
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->onAirCueID() == last.rolavoCue; }, 5000));
    }

    // Each fire is watched until the switcher shows it; one that does not take, or whose
    // cue does not start, says why until the next fire.
    void firesAreConfirmed_data()
    {
        // The outcomes are stored as plain numbers so that QFETCH and QCOMPARE can handle them. An
        // empty reason means that nothing is reported to the user.
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("switching");
        QTest::addColumn<int>("cue");
        QTest::addColumn<QString>("reason");
        const QStringList cues{"--cues", "--cue-port", "0"};
        using S = FireRecord::Switching;
        using C = FireRecord::Cue;
        QTest::newRow("taken") << cues << "Stream" << int(S::confirmed) << int(C::none) << "";
        QTest::newRow("mix taken") << cues << "Mix" << int(S::confirmed) << int(C::none) << "";
        QTest::newRow("source missing") << cues << "Seven" << int(S::notTaken) << int(C::none)
                                        << "Nicht übernommen: Seven – Eingang 7 gibt es am Mischer nicht";
        QTest::newRow("mix to a missing source") << cues << "MixSeven" << int(S::notTaken) << int(C::none)
                                                 << "Nicht übernommen: MixSeven – Eingang 7 gibt es am Mischer nicht";
        // The scene routes output index 9, which the message counts from 1 and names "Ausgang 10".
        QTest::newRow("aux output missing")
            << cues << "AuxNine" << int(S::notTaken) << int(C::none)
            << "Nicht übernommen: AuxNine – Ausgang „Ausgang 10“ gibt es am Mischer nicht";
        // A cue that did not start leaves the switching it came with confirmed.
        QTest::newRow("cue refused") << (cues + QStringList{"--cue-play-404"}) << "Opener" << int(S::confirmed)
                                     << int(C::notStarted)
                                     << "Cue „Opener“ nicht gestartet – Rolavo lehnt ab (HTTP 404)";
        // Without the cue options the simulator offers no cue address, and the test then falls
        // back to a host that does not answer. The switcher part still has to be confirmed.
        QTest::newRow("cue server down") << QStringList() << "Opener" << int(S::confirmed) << int(C::notStarted)
                                         << "Cue „Opener“ nicht gestartet – Rolavo nicht erreichbar";
        // A scene with only a cue has no switching to judge, so that part stays "none" and the
        // failure is the cue's alone.
        QTest::newRow("cue only, server down") << QStringList() << "CueOnly" << int(S::none) << int(C::notStarted)
                                               << "Cue „Begrüßung“ nicht gestartet – Rolavo nicht erreichbar";
        QTest::newRow("cue only, started") << cues << "CueOnly" << int(S::none) << int(C::started) << "";
    }
    void firesAreConfirmed()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, scene);
        QFETCH(int, switching);
        QFETCH(int, cue);
        QFETCH(QString, reason);
        SimProcess sim(simOptions);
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
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        // A count of 10 covers the indexes 0 to 9, so the route of "AuxNine" is really sent and
        // fails at the switcher, not before.
        m->show()->setAuxCount(10); // offer an output the switcher does not have
        // With no cue server the client never gets online, so waiting for it would only fail the
        // rows that test just that.
        if (!sim.cues().isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);

        const ShowScene s = byName(*m, scene);
        QVERIFY(m->fire(s));
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == 1; }, 15000));
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(int(record.switching), switching);
        QCOMPARE(int(record.cue), cue);
        QCOMPARE(record.reason, reason);
        // The warning shown for the scene is the very text of the settled record, and it is empty
        // when all went well.
        QCOMPARE(m->fireWarning(s.id), reason);
        // Any reason in these rows is a failure; the waiting tone belongs to a switcher that has
        // stopped answering.
        QCOMPARE(int(m->fireTone(s.id)), int(reason.isEmpty() ? FireWatch::Tone::none : FireWatch::Tone::fail));

        // The next fire clears the warning.
        QVERIFY(m->fire(byName(*m, "Stream")));
        // Checked without any waiting: the warning has to be gone as soon as the new fire is made,
        // not when it settles.
        QVERIFY(m->fireWarning(s.id).isEmpty());
    }

    // A switcher that stops answering is noticed by the link only after 5 s of silence.
    // A fire in that time waits for it, and a take after the stall is late, never a
    // failure first.
    void fireIntoASwitcherThatStalls_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("cut") << "Stream";
        QTest::newRow("mix") << "Mix";
    }
    void fireIntoASwitcherThatStalls()
    {
        QFETCH(QString, scene);
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        reset(R"({"name":"Stream","program":2,"aux":{"0":3}},{"name":"Mix","program":3,"transition":"mix"})");
        auto m = makeModel();
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        // Records every step on the way and not just the end, so that a failure shown for a moment
        // would be found below.
        QSignalSpy changed(m.get(), &AppModel::fireChanged);
        const ShowScene s = byName(*m, scene);
        // Frozen before the press, so the switcher can neither acknowledge nor carry out the fire
        // until the thaw.
        sim.freeze();
        QVERIFY(m->fire(s));
        QVERIFY(QTest::qWaitFor([&] { return m->fireWarning(s.id).startsWith(u"Wartet auf den Mischer"); }, 3000));
        QCOMPARE(int(m->fireTone(s.id)), int(FireWatch::Tone::wait));
        // Long enough to be clearly late, yet well within the 5 s after which the link would give
        // the switcher up.
        QTest::qWait(1500);
        QCOMPARE(m->atem()->status().kind, LinkStatus::connected); // the link has not noticed yet
        // Waiting is not an outcome: the fire stays open for as long as the switcher is silent.
        QVERIFY(settled.isEmpty());
        sim.thaw();
        QVERIFY(QTest::qWaitFor([&] { return settled.count() == 1; }, 15000));
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(int(record.switching), int(FireRecord::Switching::lateConfirmed));
        // The delay counts from the press, so it must be at least the 1500 ms spent waiting before
        // the thaw.
        QVERIFY2(record.delayMs >= 1500, qPrintable(QString::number(record.delayMs)));
        QVERIFY(m->isLive(s));
        // A late take keeps its notice although the scene is live by now.
        QVERIFY(m->fireWarning(s.id).startsWith(u"Spät bestätigt nach "));
        for (const QList<QVariant> &args : changed)
            QVERIFY(args.at(0).value<FireRecord>().switching != FireRecord::Switching::notTaken);
    }

    // A fire that can reach nothing says so and sends nothing.
    void refusedFireSaysSo()
    {
        // No simulator is started and no connection made, so the program of "Cam" has nowhere to
        // go.
        reset(R"({"name":"Cam","program":2},{"name":"Nothing"})");
        auto m = makeModel();
        QSignalSpy refused(m.get(), &AppModel::fireRefused);
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        QVERIFY(!m->fire(byName(*m, "Cam")));
        QCOMPARE(refused.count(), 1);
        // The message calls the scene by its number in the show, not by its name.
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("Nicht verbunden – Szene 1 nicht geschaltet"));
        // A refused fire settles too, with its own outcome.
        QCOMPARE(settled.count(), 1);
        QCOMPARE(int(settled.first().at(0).value<FireRecord>().switching), int(FireRecord::Switching::notConnected));
        // A scene that does nothing is no fire at all.
        QVERIFY(!m->fire(byName(*m, "Nothing")));
        // The counts stay as they were: an empty scene raises neither signal, in contrast to one
        // that just cannot be reached.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(settled.count(), 1);
    }

    // Every fire leaves a line in today's as-run log, whatever became of it.
    void asRunLogHasALinePerFire()
    {
        SimProcess sim({"--cues", "--cue-port", "0"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        reset(
            R"({"name":"Eröffnung; \u0022Teil 1\u0022","program":2,"aux":{"0":3},"transition":"mix","col":0,"row":0},)"
            R"({"name":"=Pause","program":1,"col":1,"row":0},{"name":"Nur Cue","rolavoCue":"welcome","col":2,"row":0})",
            sim.cues());
        auto m = makeModel();
        m->atem()->connectTo(sim.address());
        QVERIFY(waitConnected(*m));
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        const QString log = m->asRun()->pathFor(QDate::currentDate());
        QVERIFY(log.startsWith(showFolder() + u'/'));

        // Each fire settles before the next, so each line tells its own outcome.
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        int n = 0;
        for (const char *name : {"Eröffnung; \"Teil 1\"", "=Pause", "Nur Cue"}) {
            QVERIFY(m->fire(byName(*m, QString::fromUtf8(name))));
            // Lines are written as outcomes become known, so waiting here also fixes their order
            // in the file.
            QVERIFY(QTest::qWaitFor([&] { return settled.count() == n + 1; }, 15000));
            ++n;
        }
        m->atem()->disconnect();
        // The result is ignored because fire() refuses without a connection; what matters is that
        // the attempt still gets its line.
        m->fire(byName(*m, "=Pause"));

        // Some outcomes settle only after the switcher answered (or did not).
        QStringList lines;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Flushed on every round, since a line may be added between two looks at the file.
                m->asRun()->flush();
                QFile f(log);
                const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                // A file that is missing or lacks the byte order mark gives an empty list, so the
                // wait goes on until its time is up.
                lines = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"))
                                                         : QStringList();
                return lines.size() >= 8;
            },
            15000));
        // header, connected, three fires, disconnected, a fire, the empty rest after the
        // last line end
        QCOMPARE(lines.size(), 8);
        // The two connection lines are checked at their places before they are removed below,
        // which moves the later lines up.
        QVERIFY2(lines[1].contains(u";Verbindung hergestellt;"), qPrintable(lines[1]));
        QVERIFY2(lines[5].contains(u";Verbindung getrennt;"), qPrintable(lines[5]));
        QCOMPARE(lines[0], AsRunLog::header());
        const QRegularExpression time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3};)");
        for (int i = 1; i <= 4; ++i)
            QVERIFY2(time.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        // Cuts off the time, which differs from run to run. It reads the list by reference, so the
        // numbers passed in below count the lines left after the removal.
        auto rest = [&](int i) { return lines[i].section(u';', 1); };
        // Connection lines stand between the fires.
        lines.removeIf([](const QString &l) { return l.contains(u";Verbindung "); });
        // Eight lines less the two about the connection: the header, four fires and the empty
        // rest.
        QCOMPARE(lines.size(), 6);
        const auto id = [&](const char *name) { return uuidText(byName(*m, QString::fromUtf8(name)).id); };
        // The name is quoted because of its ";", with its own quotes doubled, and the program
        // still follows in the next column.
        QVERIFY2(rest(1).startsWith(
                     QStringLiteral("1;%1;\"Eröffnung; \"\"Teil 1\"\"\";2;").arg(id("Eröffnung; \"Teil 1\""))),
                 qPrintable(lines[1]));
        // The names of output and source come from the switcher, as the show itself has none. Only
        // output 0 is routed, so a single entry stands between the transition and the empty cue
        // columns.
        QVERIFY2(rest(1).contains(u";Blende;Aux 1 (HDMI Out 1): 3 Kamera 3;;;bestätigt;—;"), qPrintable(lines[1]));
        QVERIFY2(rest(2).startsWith(QStringLiteral("2;%1;'=Pause;1;").arg(id("=Pause"))), qPrintable(lines[2]));
        QVERIFY2(rest(2).contains(u";bestätigt;—;"), qPrintable(lines[2]));
        // The address is followed by the last column, how the fire was triggered, which is empty
        // for a direct call to fire(). Hence the closing separator.
        QVERIFY2(rest(2).endsWith(u';' + sim.address() + u';'), qPrintable(lines[2])); // the switcher's address
        // Program, its name, the transition and the aux routes are four empty columns, so five
        // separators stand between the name and the cue.
        QVERIFY2(rest(3).startsWith(QStringLiteral("3;%1;Nur Cue;;;;;welcome;").arg(id("Nur Cue"))),
                 qPrintable(lines[3]));
        QVERIFY2(rest(3).contains(u";—;gestartet;"), qPrintable(lines[3]));
        // The number is 2 again because it is the scene's place in the show and not a running
        // count of fires.
        QVERIFY2(rest(4).startsWith(QStringLiteral("2;%1;'=Pause;1;").arg(id("=Pause")))
                     && rest(4).contains(u";nicht verbunden;—;"),
                 qPrintable(lines[4]));
        QVERIFY(lines[5].isEmpty());
    }

    void startOptionsOfAChildProcess()
    {
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        // The file order A, B, C differs on purpose from the grid order, which goes row by row: C
        // at column 0 and B at column 1 of row 0, then A in row 1.
        reset(R"({"name":"A","program":1,"col":0,"row":1},{"name":"B","program":2,"col":1,"row":0},)"
              R"({"name":"C","program":3,"col":0,"row":0})");

        // Runs the helper program with the given options until it quits by itself and returns what
        // it printed. The extra 10 s allow for a slow start and end.
        auto run = [](const QStringList &options, int quitMs) {
            QProcess child;
            child.start(QStringLiteral(SHOW_HELPER_PATH),
                        QStringList{"model", "--quit-after", QString::number(quitMs)} + options);
            child.waitForFinished(quitMs + 10000);
            return QString::fromUtf8(child.readAllStandardOutput());
        };
        // Grid order is C, B, A: the second scene in the grid is B.
        QCOMPARE(run({"-connect", sim.address(), "-fireScene", "2"}, 5500), QStringLiteral("fireScene 2: true\n"));
        // The child works on the same show file, so the address it connected to can be read here
        // once it has ended.
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        QCOMPARE(saved->lastHost, std::optional<QString>(sim.address()));

        // Out of range: nothing happens. Without "connect", the saved host is used.
        QCOMPARE(run({"-fireScene", "9"}, 5000), QString());
        // Scene 1 is C, which has a program and no cue, so "true" is possible only if the child
        // has connected to the host saved by the first run.
        QCOMPARE(run({"-fireScene", "1"}, 5000), QStringLiteral("fireScene 1: true\n"));
    }
};

ORVELLA_SHOW_TEST_MAIN(FiringTest)
#include "tst_firing.moc"
