// The desk's own stills: what it remembers per switcher and slot, which of them a
// switcher no longer holds, and loading them again into a restarted orvella-sim.
#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "Preferences.h"
#include "StillImage.h"
#include "StillMemory.h"
#include "StillUploader.h"
#include "TestHome.h"

#include <QImage>

// Checks the desk's still memory at two levels: table rows and a file round trip call its
// functions directly, while two longer tests run a whole model against a simulated switcher. In
// those, an upload fills a slot and is remembered under a key of address and product name. The
// pool the switcher reports is then compared with that memory, and the difference drives the
// missing count, the reload, the note on a fired scene and the on-air list. Uploads, reloads and
// pool reports arrive through the event loop, so each step waits for the state it needs before the
// next one starts.
Q_DECLARE_METATYPE(PoolStill)
Q_DECLARE_METATYPE(std::optional<quint16>)
using OnAirList = QList<StillUploader::OnAir>;
Q_DECLARE_METATYPE(OnAirList)

namespace {

// Stands in for a real digest: one letter repeated to 16 bytes, the length of an MD5 hash. Equal
// letters mean the same still and different letters another one, so a row can be read by its
// letters.
QByteArray md5(char c)
{
    return QByteArray(16, c);
}

// A picture file of one colour.
QString picture(const QTemporaryDir &dir, const QString &name, Qt::GlobalColor colour)
{
    const QString path = dir.filePath(name);
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path) ? path : QString();
}

QString memoryPath()
{
    return showFolder() + QStringLiteral("/stills.json");
}

// WriteOnly alone truncates, so nothing of earlier content stays behind the new bytes. A failed
// QVERIFY leaves only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every slot the simulator's pool would report after a restart: nothing.
const PoolReport emptyPool;

} // namespace

// The two tests with a whole model work in the same showFolder(), so each empties it before it
// builds its model. Otherwise stills remembered by one could count in the other.
class StillReloadTest : public QObject
{
    Q_OBJECT

private slots:
    void missingSlots_data()
    {
        QTest::addColumn<PoolReport>("pool");
        QTest::addColumn<int>("stillCount");
        QTest::addColumn<QList<int>>("missing");
        // a and b carry the digests remembered for slots 0 and 3 in the test below; other matches
        // neither of them.
        const PoolStill a{true, md5('a')}, b{true, md5('b')}, other{true, md5('x')};
        // Slot 7 holds a still that was never remembered here. Only remembered slots are compared,
        // so it changes nothing.
        QTest::newRow("all there") << PoolReport{{0, a}, {3, b}, {7, other}} << 20 << QList<int>{};
        QTest::newRow("pool emptied") << PoolReport{} << 20 << QList<int>{0, 3};
        // The free mark outweighs the digest: slot 3 still carries b's bytes in the report, yet
        // counts as missing.
        QTest::newRow("slot marked free") << PoolReport{{0, a}, {3, {false, md5('b')}}} << 20 << QList<int>{3};
        QTest::newRow("someone else's still") << PoolReport{{0, other}, {3, b}} << 20 << QList<int>{0};
        // Slots count from 0, so a pool of 2 has slots 0 and 1. Slot 3 cannot be filled there and
        // is left out, which leaves only slot 0 to report.
        QTest::newRow("slot beyond a smaller pool") << PoolReport{} << 2 << QList<int>{0};
        // A count of 0 means unknown, not a pool without slots: it sets no upper limit, so both 0
        // and 3 are reported.
        QTest::newRow("pool size unknown") << PoolReport{} << 0 << QList<int>{0, 3};
    }
    void missingSlots()
    {
        QFETCH(PoolReport, pool);
        QFETCH(int, stillCount);
        QFETCH(QList<int>, missing);
        const StillMemory::Slots remembered{{0, {QStringLiteral("/a.png"), QStringLiteral("a"), md5('a')}},
                                            {3, {QStringLiteral("/b.png"), QStringLiteral("b"), md5('b')}}};
        QCOMPARE(StillMemory::missing(remembered, pool, stillCount), missing);
    }

    // Kept per switcher across runs; a damaged file is set aside, not silently lost.
    void memoryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stills.json"));
        // Both keys have the same product name and differ only in the address, so the checks below
        // show that the address alone keeps two switchers apart.
        const QString one = StillMemory::key(QStringLiteral("10.0.0.5"), QStringLiteral("Mischer A"));
        const QString two = StillMemory::key(QStringLiteral("10.0.0.6"), QStringLiteral("Mischer A"));
        {
            StillMemory memory(path);
            memory.remember(one, 4,
                            {QStringLiteral("/bilder/Logo \"neu\".png"), QStringLiteral("Logo \"neu\""), md5('l')});
            memory.remember(two, 4, {QStringLiteral("/bilder/Pause.png"), QStringLiteral("Pause"), md5('p')});
            // A second still for the same switcher and slot replaces the first: slot 4 of this key
            // ends as Logo2, while slot 4 of the other key keeps Pause.
            memory.remember(one, 4, {QStringLiteral("/bilder/Logo2.png"), QStringLiteral("Logo2"), md5('m')});
        }
        // The writing object went out of scope above, so what is read here can only have come from
        // the file.
        StillMemory again(path);
        QCOMPARE(again.stills(one).keys(), QList<int>{4});
        QCOMPARE(again.stills(one).value(4).name, QStringLiteral("Logo2"));
        QCOMPARE(again.stills(one).value(4).md5, md5('m'));
        QCOMPARE(again.stills(two).value(4).path, QStringLiteral("/bilder/Pause.png"));
        QVERIFY(again.stills(StillMemory::key(QStringLiteral("10.0.0.5"), QStringLiteral("Mischer B"))).isEmpty());

        // Three depths of damage: valid JSON with a wrong type inside, text that is no JSON, and a
        // well-formed entry whose md5 is too short. Each has to fail as a whole in decode and
        // leave a memory with no stills for this key.
        for (const QByteArray &damaged :
             {QByteArray("{\"switchers\":[{\"switcher\":1}]}"), QByteArray("{kaputt"),
              QByteArray(R"({"switchers":[{"switcher":"a","stills":{"0":{"path":"/x","name":"x","md5":"ab"}}}]})")}) {
            QVERIFY(!StillMemory::decode(damaged));
            writeFile(path, damaged);
            const QStringList before = QDir(dir.path()).entryList({QStringLiteral("stills.defekt-*")});
            StillMemory memory(path);
            QVERIFY(memory.stills(one).isEmpty());
            // Asks for at least one set-aside file and never fewer than before. It does not demand
            // a new one each round, but the first round has to produce one.
            QVERIFY(QDir(dir.path()).entryList({QStringLiteral("stills.defekt-*")}).size()
                    >= std::max<qsizetype>(before.size(), 1));
        }
    }

    // Two stills uploaded (and a third over the first, then the first again); the
    // simulator restarts with an empty pool; both are counted missing; "Neu laden" brings
    // both back into their old slots with the same bytes. A file that is gone is named
    // and skipped.
    void stillsComeBackAfterARestart()
    {
        QDir(showFolder()).removeRecursively();
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("sim.json"));
        // Media player 1 shows slot 2 and media player 2 slot 5, so an upload to player index 0
        // lands in slot 2 and one to index 1 in slot 5.
        writeFile(config, R"({"mediaPlayers": [2, 5], "stillCount": 20, "videoMode": 0})");
        const QString logo = picture(dir, QStringLiteral("Logo.png"), Qt::darkCyan);
        const QString pause = picture(dir, QStringLiteral("Pause.png"), Qt::darkRed);
        const QString gone = picture(dir, QStringLiteral("Weg.png"), Qt::yellow);
        QVERIFY(!logo.isEmpty() && !pause.isEmpty() && !gone.isEmpty());

        auto sim = std::make_unique<SimProcess>(QStringList{"--config", config});
        QVERIFY2(sim->ok(), qPrintable(sim->errors()));
        const QString address = sim->address();
        auto m = makeModel();
        StillUploader *stills = m->stills();
        m->atem()->connectTo(address);
        QVERIFY(QTest::qWaitFor([&] { return m->atem()->status().kind == LinkStatus::connected; }, 10000));

        // The pool as the switcher describes it: with all three there, nothing is missing.
        const QList<std::tuple<QString, int, int>> uploads{{logo, 0, 2}, {pause, 1, 5}, {gone, 0, 2}};
        for (const auto &[file, mp, slot] : uploads) {
            stills->uploadImage(file, mp);
            // Two waits, because the upload may not have begun when the call returns. Waiting only
            // for the end could succeed at once, before anything was sent.
            QVERIFY(QTest::qWaitFor([&] { return stills->uploading(); }, 10000));
            QVERIFY(QTest::qWaitFor([&] { return !stills->uploading(); }, 30000));
            QVERIFY2(!stills->failed(), qPrintable(stills->message()));
        }
        // The simulator's own output is the proof from the far side: the bytes arrived in this
        // slot and their digest matched.
        QVERIFY(sim->waitForLine(QRegularExpression(R"(^still: slot 2 "Logo" \d+ bytes md5 ok$)")));
        QVERIFY(sim->waitForLine(QRegularExpression(R"(^still: slot 5 "Pause" \d+ bytes md5 ok$)")));
        QCOMPARE(stills->missingCount(), 0);

        // The third went into slot 2 after Logo: the memory holds the last one there.
        const QString key = StillMemory::key(address, m->atem()->productName());
        StillMemory::Slots remembered = stills->memory()->stills(key);
        QCOMPARE(remembered.keys(), (QList<int>{2, 5}));
        QCOMPARE(remembered.value(2).name, QStringLiteral("Weg"));
        QCOMPARE(remembered.value(5).path, QFileInfo(pause).absoluteFilePath());
        const QSize size = m->atem()->videoPixelSize();
        // The remembered digest is that of the picture converted to the switcher's video size, not
        // of the file. The pool reports digests of converted stills, so a digest of the file
        // itself would never match.
        QCOMPARE(remembered.value(5).md5, StillImage::convert(pause, size.width(), size.height()).hash);
        stills->memory()->flush();
        QVERIFY(QFileInfo::exists(memoryPath()));

        // Logo goes back into slot 2 by hand, then its neighbour's file disappears.
        stills->uploadImage(logo, 0);
        QVERIFY(QTest::qWaitFor([&] { return stills->uploading(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !stills->uploading(); }, 30000));
        // Kept as the reference for the reload further down, which must put the same stills back
        // without changing what is remembered.
        remembered = stills->memory()->stills(key);
        QCOMPARE(remembered.value(2).name, QStringLiteral("Logo"));

        // The simulator restarts on the same address; its pool starts empty.
        sim.reset();
        sim = std::make_unique<SimProcess>(QStringList{"--config", config, "--port", address.section(u':', -1)});
        QVERIFY2(sim->ok() && sim->address() == address, qPrintable(sim->errors()));
        m->atem()->connectTo(address);
        QVERIFY(QTest::qWaitFor([&] { return m->atem()->status().kind == LinkStatus::connected; }, 10000));
        // The restarted switcher describes an empty pool: both are missing.
        QVERIFY(QTest::qWaitFor([&] { return stills->missingSlots() == QList<int>{2, 5}; }, 5000));
        // The user's text counts slots from 1, the code from 0: slot 2 reads "Platz 3" and slot 5
        // "Platz 6".
        QCOMPARE(stills->missingFiles(), (QStringList{"Platz 3: Logo.png", "Platz 6: Pause.png"}));
        QTest::qWait(300);
        QVERIFY(!sim->lines().join(u'\n').contains(u"still: slot")); // nothing goes out unasked

        stills->reloadMissing();
        // reloading() is true as soon as the call returns, so one wait for its end is enough here,
        // unlike after uploadImage.
        QVERIFY(stills->reloading());
        QVERIFY(QTest::qWaitFor([&] { return !stills->reloading(); }, 60000));
        QVERIFY2(!stills->failed(), qPrintable(stills->message()));
        QCOMPARE(stills->message(), QStringLiteral("2 Standbilder neu geladen."));
        QVERIFY(sim->waitForLine(QRegularExpression(R"(^still: slot 2 "Logo" \d+ bytes md5 ok$)")));
        QVERIFY(sim->waitForLine(QRegularExpression(R"(^still: slot 5 "Pause" \d+ bytes md5 ok$)")));
        QCOMPARE(stills->memory()->stills(key), remembered);
        QVERIFY(QTest::qWaitFor([&] { return stills->missingCount() == 0; }, 5000));

        // Another restart, and the file of one remembered still is gone: named, skipped.
        QVERIFY(QFile::rename(logo, logo + QStringLiteral(".alt")));
        sim.reset();
        sim = std::make_unique<SimProcess>(QStringList{"--config", config, "--port", address.section(u':', -1)});
        QVERIFY2(sim->ok() && sim->address() == address, qPrintable(sim->errors()));
        m->atem()->connectTo(address);
        // The count was 0 before this restart, so reaching 2 shows that the new, empty pool has
        // been taken in and not the old report.
        QVERIFY(QTest::qWaitFor([&] { return stills->missingCount() == 2; }, 10000));
        stills->reloadMissing();
        QVERIFY(QTest::qWaitFor([&] { return !stills->reloading(); }, 60000));
        // A reload with a skipped file counts as failed even though the rest went through: Pause
        // is back in slot 5, and only slot 2 stays missing.
        QVERIFY(stills->failed());
        QCOMPARE(stills->message(), QStringLiteral("1 Standbild neu geladen. Übersprungen: „Logo.png“ (Datei fehlt)."));
        QCOMPARE(stills->missingSlots(), QList<int>{2});

        // Another switcher at another address knows nothing of these.
        SimProcess other({"--config", config});
        QVERIFY(other.ok());
        m->atem()->connectTo(other.address());
        QVERIFY(QTest::qWaitFor([&] { return m->atem()->status().kind == LinkStatus::connected; }, 10000));
        QTest::qWait(200);
        QCOMPARE(stills->missingCount(), 0);
    }

    void mediaPlayerOf_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("mp"); // -1: none
        QTest::newRow("MP1") << 3010 << 0;
        QTest::newRow("MP2") << 3020 << 1;
        QTest::newRow("MP4") << 3040 << 3;
        // Only a player's fill source counts. 3010 is player index 0 and 3040 index 3, but 3011,
        // one above the first, is its key signal and gives none.
        QTest::newRow("its key") << 3011 << -1;
        QTest::newRow("below") << 3000 << -1;
        QTest::newRow("input") << 1 << -1;
        QTest::newRow("program out") << 10010 << -1;
    }
    void mediaPlayerOf()
    {
        QFETCH(int, source);
        QFETCH(int, mp);
        QCOMPARE(StillUploader::mediaPlayerOf(quint16(source)).value_or(-1), mp);
    }

    // How the question before replacing a still on air names the players and outputs.
    void onAirQuestion_data()
    {
        QTest::addColumn<OnAirList>("onAir");
        QTest::addColumn<QString>("question");
        QTest::newRow("none") << OnAirList{} << QString();
        QTest::newRow("program") << OnAirList{{0, true, {}}}
                                 << "Media Player 1 ist gerade auf Sendung (Program). Das Standbild jetzt neu laden?";
        // Player and aux numbers are indexes from 0: player 1 reads "Media Player 2", and aux 0
        // and 2 read "Beamer" and "Aux 3". Program comes before the aux outputs.
        QTest::newRow("program and two aux") << OnAirList{{1, true, {0, 2}}}
                                             << "Media Player 2 ist gerade auf Sendung (Program, Beamer, Aux 3). "
                                                "Das Standbild jetzt neu laden?";
        // With two players each gets its own brackets, and verb and noun turn plural.
        QTest::newRow("two players") << OnAirList{{0, false, {1}}, {1, true, {}}}
                                     << "Media Player 1 (Aux 2) und Media Player 2 (Program) sind gerade auf Sendung. "
                                        "Die Standbilder jetzt neu laden?";
    }
    void onAirQuestion()
    {
        QFETCH(OnAirList, onAir);
        QFETCH(QString, question);
        // The names come from the caller through these two functions. Aux 0 gets a name of its own
        // to show that the text uses them instead of building "Aux 1" itself.
        const auto player = [](int mp) { return QStringLiteral("Media Player %1").arg(mp + 1); };
        const auto aux = [](int i) { return i == 0 ? QStringLiteral("Beamer") : QStringLiteral("Aux %1").arg(i + 1); };
        QCOMPARE(StillUploader::onAirQuestion(onAir, player, aux), question);
    }

    // A still of MP1 gone from the switcher: which scenes would put it on air, and when
    // the switcher has it on air now. MP2's still is there.
    void missingStillOnAir()
    {
        QDir(showFolder()).removeRecursively();
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("sim.json"));
        writeFile(config, R"({"mediaPlayers": [2, 5], "stillCount": 20, "videoMode": 0})");
        const QString logo = picture(dir, QStringLiteral("Logo.png"), Qt::darkCyan);
        const QString pause = picture(dir, QStringLiteral("Pause.png"), Qt::darkRed);
        SimProcess sim({"--config", config});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = makeModel();
        StillUploader *stills = m->stills();
        ATEMConnection *atem = m->atem();
        atem->connectTo(sim.address());
        QVERIFY(QTest::qWaitFor([&] { return atem->status().kind == LinkStatus::connected; }, 10000));
        for (const auto &[file, mp] : QList<std::pair<QString, int>>{{logo, 0}, {pause, 1}}) {
            stills->uploadImage(file, mp);
            QVERIFY(QTest::qWaitFor([&] { return stills->uploading(); }, 10000));
            QVERIFY(QTest::qWaitFor([&] { return !stills->uploading(); }, 30000));
            QVERIFY2(!stills->failed(), qPrintable(stills->message()));
        }
        const std::optional<quint16> none;
        // Both stills were just uploaded, so even a scene with MP1 on program gets an empty note.
        QCOMPARE(stills->missingNote(3010, {}), QString());

        // Slot 2 (MP1's still) now holds other bytes, slot 5 still has Pause.
        PoolReport pool{
            {2, {true, md5('x')}},
            {5, {true, stills->memory()->stills(StillMemory::key(sim.address(), atem->productName())).value(5).md5}}};
        stills->setPool(pool);
        QCOMPARE(stills->missingSlots(), QList<int>{2});
        const QString note = QStringLiteral("Standbild fehlt auf dem Mischer");
        // A note is due when program or any aux output takes a player whose still is missing. 3010
        // leads to slot 2 and gives the note; 3020 leads to slot 5, which is there, and gives
        // none. A scene without a program is judged by its aux outputs alone.
        const QList<std::tuple<const char *, std::optional<quint16>, QMap<int, quint16>, QString>> scenes{
            {"program MP1", 3010, {}, note},          {"aux to MP1", 1, {{1, 3010}}, note},
            {"aux only", none, {{0, 3010}}, note},    {"MP2, still there", 3020, {{0, 3020}}, QString()},
            {"unrelated", 2, {{0, 1000}}, QString()}, {"nothing", none, {}, QString()},
        };
        for (const auto &[name, program, aux, expected] : scenes)
            QVERIFY2(stills->missingNote(program, aux) == expected, name);

        // A fire of such a scene goes out as always, and its as-run line says so.
        ShowScene slides;
        slides.id = QUuid::createUuid();
        slides.name = QStringLiteral("Folien");
        slides.program = 3010;
        // The spy has to exist before the fire, or a signal sent early would be missed.
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        QVERIFY(m->fire(slides));
        QVERIFY(QTest::qWaitFor([&] { return !settled.isEmpty(); }, 5000));
        QCOMPARE(settled.first().at(0).value<FireRecord>().note, note);
        // The semicolons on both sides make sure that the note fills a whole field of the line and
        // is not just part of another.
        QVERIFY(AsRunLog::line(settled.first().at(0).value<FireRecord>()).contains(u';' + note + u';'));

        // On air now: program, then an aux output, then neither.
        const auto onAirAfter = [&](std::optional<quint16> program, const QMap<int, quint16> &aux) {
            atem->perform(program, SceneTransition::cut, aux);
            const bool shown = QTest::qWaitFor(
                [&] {
                    return (!program || atem->program() == program)
                           && std::all_of(aux.keyValueBegin(), aux.keyValueEnd(),
                                          [&](auto kv) { return atem->aux().value(kv.first) == kv.second; });
                },
                5000);
            return shown ? stills->missingOnAir() : OnAirList{{-1, false, {}}};
        };
        // The program is a bool in the entry and the aux outputs a list: MP1 on program with input
        // 1 on aux 0 gives {0, true, {}}.
        QCOMPARE(onAirAfter(3010, {{0, 1}}), (OnAirList{{0, true, {}}}));
        QCOMPARE(stills->onAirNow(0), std::optional(StillUploader::OnAir{0, true, {}}));
        QVERIFY(!stills->onAirNow(1));
        // MP2 is on program here but its still is there, so it is not listed. MP1 appears for aux
        // 0 alone.
        QCOMPARE(onAirAfter(3020, {{0, 3010}}), (OnAirList{{0, false, {0}}}));
        QCOMPARE(onAirAfter(1, {{0, 3020}}), OnAirList{});
        // A player on air whatever its still: what an upload into it replaces on air.
        QCOMPARE(stills->onAirNow(1), std::optional(StillUploader::OnAir{1, false, {0}}));
        QVERIFY(!stills->onAirNow(0));
    }
};

ORVELLA_SHOW_TEST_MAIN(StillReloadTest)
#include "tst_stillreload.moc"
