// The model without a switcher: start-up, the fallback show and backups, scene
// operations, grid placement, names and icons, zoom, what saves, start options.
#include "ATEMConnection.h"
#include "EditHistory.h"
#include "ModelSupport.h"
#include "Palette.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "Show.h"
#include "ShowFile.h"
#include "StillUploader.h"
#include "TestHome.h"
#include "ViewSettings.h"

#include <QSignalSpy>

namespace {

// Built anew on each call from showFolder(), so it stays right after reset() has deleted that
// folder.
QString showPath()
{
    return showFolder() + QStringLiteral("/show.json");
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file. Two
// missing files would therefore compare equal, so a test that compares two readings should also
// check that something was written.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first, because reset() has just removed it. WriteOnly truncates, so old
// content never shows through, and the bytes are on disk on return because the QFile closes as it
// goes out of scope. A failed QVERIFY leaves just this helper; the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Assembles a show file as raw text, with no check of its parts, so that damaged content can be
// made too. `scenes` is a comma-separated list of objects and may be empty. `more` is put in after
// auxCount and must bring its own leading comma, as in ,"showColumns":6.
QByteArray showWith(const QByteArray &scenes, const QByteArray &more = {})
{
    return R"({"scenes":[)" + scenes + R"(],"auxNames":{},"knownSources":[],"auxCount":4)" + more + "}";
}

// The name goes in unescaped, so it must hold no quote or backslash, and no %2 or %3 either,
// because the later arg() calls would fill those in.
QByteArray sceneJson(const char *name, int col, int row)
{
    return QStringLiteral(R"({"name":"%1","col":%2,"row":%3})").arg(name).arg(col).arg(row).toUtf8();
}

// Clean slate: no show folder, no preferences, a cue host nobody answers on.
void reset(const QByteArray &show = {})
{
    QDir(showFolder()).removeRecursively();
    // The overrides belong to the process, not to a model. Without this, a command line set by one
    // test would still be in force in the next.
    Preferences::clearOverrides();
    for (const char *k : {"editorZoom", "showButtonsOnly", "rolavoHost", "page", "arrange", "fireScene", "connect",
                          "winSize", "stillUploadMode", "testNoDialogs"})
        Preferences::remove(QString::fromLatin1(k));
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    // Null and empty differ here: reset() leaves no show file at all, while an empty but non-null
    // array would write a file of zero bytes.
    if (!show.isNull())
        writeFile(showPath(), show);
}

QStringList names(const QList<ShowScene> &scenes)
{
    QStringList l;
    for (const ShowScene &s : scenes)
        l << s.name;
    return l;
}

// Gives one string such as "A:1,0 B:-1,-1", in list order, so a single comparison checks names,
// order and cells. -1 stands for a column or row that is not set.
QString cells(const QList<ShowScene> &scenes)
{
    QStringList l;
    for (const ShowScene &s : scenes)
        l << QStringLiteral("%1:%2,%3").arg(s.name).arg(s.col.value_or(-1)).arg(s.row.value_or(-1));
    return l.join(u' ');
}

// The first match in list order wins. A missing name ends the whole test program through qFatal,
// which does not return, so nothing has to follow it. Callers copy the scene when they still need
// its old state after an edit.
const ShowScene &byName(const AppModel &m, const QString &name)
{
    for (const ShowScene &s : m.show()->scenes())
        if (s.name == name)
            return s;
    qFatal("no scene %s", qPrintable(name));
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. The tests share the show folder and the preferences on disk, so each starts with
// reset(). The model reads both while it is built: the file, the preferences and the command line
// must be in place before makeModel().
class AppModelTest : public QObject
{
    Q_OBJECT

private slots:
    void missingFileGivesFallbackAndWritesNothing()
    {
        reset();
        auto m = makeModel();
        QVERIFY(!m->show()->loading());
        QCOMPARE(m->show()->fileURL(), showPath());
        // The folder is made at start although no show is written into it; the last check of this
        // test finds it empty of files.
        QVERIFY(QFileInfo(showFolder()).isDir());
        QCOMPARE(m->show()->scenes().size(), 1);
        const ShowScene &s = m->show()->scenes().first();
        QCOMPARE(s.name, QStringLiteral("Vortrag"));
        QCOMPARE(s.icon, QStringLiteral("person.wave.2.fill"));
        // The fallback scene neither switches a source nor carries a cue, so firing it by accident
        // on a fresh installation does nothing.
        QVERIFY(!s.switches() && !s.hasCue());
        QCOMPARE(s.col, std::optional<int>(0));
        QCOMPARE(s.row, std::optional<int>(0));
        QCOMPARE(m->show()->auxCount(), 4);
        QCOMPARE(m->show()->showColumns(), 4);
        QVERIFY(!m->show()->lastHost());
        ViewSettings view;
        QCOMPARE(view.page(), Page::editor);
        QCOMPARE(view.editorZoom(), 1.0);
        QCOMPARE(m->atem()->status().kind, LinkStatus::idle); // no host: no connection
        QCOMPARE(QDir(showFolder()).entryList(QDir::Files), QStringList());
    }

    // A save killed between linking its temporary file and the rename left a copy.
    void startRemovesTheLeftoverOfAnInterruptedSave()
    {
        reset(showWith(R"({"name":"A"})"));
        // A dot and six letters after the full file name is the form Qt gives its temporary files.
        // The clean-up has to recognise the leftover by its name.
        QFile leftover(showPath() + QStringLiteral(".KuYFGa"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        // The leftover is a valid show with a different scene, so loading it in place of show.json
        // would be noticed by the name B.
        leftover.write(showWith(R"({"name":"B"})"));
        leftover.close();
        auto m = makeModel();
        QCOMPARE(names(m->show()->scenes()), QStringList{"A"});
        QCOMPARE(QDir(showFolder()).entryList(QDir::Files), QStringList{"show.json"});
    }

    // Three depths of damage: valid JSON that lacks the show's members, a single aux key that is
    // not a number inside an otherwise good show, and bytes that are no JSON. One bad key is
    // enough for the whole file to count as damaged.
    void damagedFileIsBackedUpBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("aux key letter") << showWith(R"({"name":"A","aux":{"x":1}})");
        // The length must be given because the text begins with a zero byte, where a plain C
        // string would end. It is the two escaped bytes plus the seven letters of "garbage", so 9.
        QTest::newRow("not json") << QByteArray("\x00\x01garbage", 9);
    }
    void damagedFileIsBackedUpBeforeItIsReplaced()
    {
        QFETCH(QByteArray, bytes);
        reset(bytes);
        // Stamps taken before and after the start bracket the one in the backup's name, so the
        // check holds even when the second changes in between.
        const qint64 before = ShowFile::stamp();
        auto m = makeModel();
        const qint64 after = ShowFile::stamp();
        QCOMPARE(names(m->show()->scenes()), QStringList{"Vortrag"});
        const QStringList backups = QDir(showFolder()).entryList({"show.defekt-*.json"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        // Cuts the number out of the name: from "show.defekt-1234.json" the first section() leaves
        // "1234.json" and the second "1234". A name without a number would give 0 and fail the
        // range check below.
        const qint64 stamp = backups.first().section(u'-', 1).section(u'.', 0, 0).toLongLong();
        QVERIFY(stamp >= before && stamp <= after);
        QCOMPARE(fileBytes(showFolder() + u'/' + backups.first()), bytes);
        QCOMPARE(fileBytes(showPath()), bytes); // untouched until the first change

        // The first change is what replaces the damaged file. The fallback scene is already in the
        // list, so the new one is number 2.
        m->show()->addScene();
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        QCOMPARE(names(saved->scenes), QStringList({"Vortrag", "Szene 2"}));

        // A second damaged start in the same second finds its backup already made.
        writeFile(showPath(), bytes);
        // The new model finds the same damage. If the second has not changed, the backup name is
        // taken by a file with identical bytes, and this must not block the save the way a backup
        // of other damage does.
        auto again = makeModel();
        again->show()->addScene();
        QVERIFY(ShowFile::read(showPath()));
    }

    void damagedFileStaysUntilItsBackupExists()
    {
        // Backup names for the next seconds are taken by other damage: the copy fails.
        reset("{second damage");
        // Occupies the names for this second and the three after it, four in all. The start and
        // the first edit have to happen within that time, or a free name would be found and the
        // file replaced.
        const qint64 now = ShowFile::stamp();
        QStringList blockers;
        for (qint64 s = now; s <= now + 3; ++s) {
            blockers << ShowFile::backupPath(showPath(), s);
            writeFile(blockers.last(), "{first damage");
        }
        auto m = makeModel();
        m->show()->addScene();
        QCOMPARE(fileBytes(showPath()), QByteArray("{second damage")); // not replaced
        // With the names free again, the next edit must try the backup once more; a failure at the
        // first attempt may not be remembered as final.
        for (const QString &b : blockers)
            QFile::remove(b);
        m->show()->addScene();
        QVERIFY(ShowFile::read(showPath()));
        const QStringList backups = QDir(showFolder()).entryList({"show.defekt-*.json"}, QDir::Files);
        // One file, because the blockers were deleted; its content shows that it is the copy of
        // the second damage and not a blocker left behind.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileBytes(showFolder() + u'/' + backups.first()), QByteArray("{second damage"));
    }

    // A save that fails is said (in German) and tried again until it works; the edits
    // made meanwhile all reach the file then. Once with the backup of a damaged file
    // blocked (saving in place), once with the file turned into a folder under the
    // background writer.
    void failedSaveIsSaidAndRetried_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("backup blocked") << false;
        QTest::newRow("writer fails") << true;
    }
    void failedSaveIsSaidAndRetried()
    {
        QFETCH(bool, background);
        QStringList blockers;
        std::unique_ptr<AppModel> m;
        // Blocking the backup works as in damagedFileStaysUntilItsBackupExists(): a damaged show
        // may not be replaced before it is copied, so the save itself fails.
        if (!background) {
            reset("{damage");
            const qint64 now = ShowFile::stamp();
            for (qint64 s = now; s <= now + 3; ++s) {
                blockers << ShowFile::backupPath(showPath(), s);
                writeFile(blockers.last(), "{other damage");
            }
            m = makeModel();
        } else {
            reset(showWith(sceneJson("A", 0, 0)));
            m = makeModel();
            m->show()->setSaveInBackground(true);
            // A folder takes the place of the show file, so no file can be put under that name.
            // This is done after the model has loaded, or the start would already meet the folder.
            QFile::remove(showPath());
            QVERIFY(QDir().mkpath(showPath())); // nothing can be written there now
        }
        // Created after the set-up, so the count covers just what the two edits below set off.
        QSignalSpy said(m->show(), &Show::saveErrorChanged);
        m->show()->addScene();
        m->show()->flushSaves();
        // The writer reports back through the event loop, so the check is repeated while events
        // run and does not expect the error at once.
        QTRY_VERIFY(m->show()->saveError().has_value());
        QCOMPARE(*m->show()->saveError(), QStringLiteral("Die Show kann nicht gesichert werden. Die Änderungen bleiben "
                                                         "erhalten, Orvella versucht es weiter."));
        m->show()->addScene();
        m->show()->flushSaves();
        // The second failed save adds no second signal: the operator is told once for the whole
        // run of failures, not once per edit.
        QCOMPARE(said.count(), 1);
        // The way clears; the next try writes every edit without another one being made.
        for (const QString &b : blockers)
            QFile::remove(b);
        if (background)
            QDir(showPath()).removeRecursively();
        // No edit is made here, so nothing but the model's own retry can clear the error. Three
        // retry intervals leave room for a try that just missed the repair.
        QTRY_VERIFY_WITH_TIMEOUT(!m->show()->saveError().has_value(), 3 * Show::saveRetryMs);
        m->show()->flushSaves();
        const auto saved = ShowFile::read(showPath());
        QVERIFY(saved);
        // In both rows this is three scenes, the one present at start (the fallback or A) and the
        // two added while saving failed.
        QCOMPARE(saved->scenes.size(), m->show()->scenes().size());
        QCOMPARE(names(saved->scenes), names(m->show()->scenes()));
    }

    // Every kind of edit is one step: undo puts the show file back as it was before the
    // edit, redo as it was after; each is saved like an edit. Firing is no edit.
    void undoRedoEveryEdit_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<std::function<void(AppModel &)>>("edit");
        // Returns a copy, since a lambda with a deduced return type returns by value. The edits
        // can thus pass the scene on while the list it came from is being changed.
        auto first = [](AppModel &m) { return m.show()->scenes().at(0); };
        QTest::newRow("add") << "Neue Szene"
                             << std::function<void(AppModel &)>([](AppModel &m) { m.show()->addScene(); });
        QTest::newRow("duplicate") << "Szene duplizieren" << std::function<void(AppModel &)>([=](AppModel &m) {
            m.show()->duplicate(first(m));
        });
        QTest::newRow("delete") << "Szene löschen" << std::function<void(AppModel &)>([=](AppModel &m) {
            m.show()->deleteScene(first(m));
        });
        QTest::newRow("move") << "Szene verschieben"
                              << std::function<void(AppModel &)>([=](AppModel &m) { m.show()->move(first(m), 1); });
        // Puts A where C is, giving B, C, A, D. It has its own step text because it is a different
        // call from the move by one place above.
        QTest::newRow("reorder") << "Reihenfolge ändern" << std::function<void(AppModel &)>([](AppModel &m) {
            m.show()->moveScene(m.show()->scenes().at(0).id, m.show()->scenes().at(2).id);
        });
        QTest::newRow("place") << "Kachel verschieben" << std::function<void(AppModel &)>([=](AppModel &m) {
            m.show()->place(first(m).id, 3, 2);
        });
        // Four fields are changed in one updateScene(), which must count as one step. The copy
        // keeps the scene's id, which tells the show which scene is meant.
        QTest::newRow("scene fields") << "Szene ändern" << std::function<void(AppModel &)>([=](AppModel &m) {
            ShowScene s = first(m);
            s.name = QStringLiteral("Neu");
            s.color = 5;
            s.program = 3010;
            s.rolavoCue = QStringLiteral("c1");
            m.show()->updateScene(s);
        });
        QTest::newRow("route") << "Quelle ändern" << std::function<void(AppModel &)>([=](AppModel &m) {
            m.show()->setRoute(first(m).id, QStringLiteral("aux2"), 7);
        });
        QTest::newRow("aux name") << "Ausgang benennen" << std::function<void(AppModel &)>([](AppModel &m) {
            m.show()->setAuxName(1, QStringLiteral("Saal"));
        });
        QTest::newRow("source name") << "Quelle umbenennen" << std::function<void(AppModel &)>([](AppModel &m) {
            m.show()->setSourceName(2, QStringLiteral("Pult"));
        });
        // Going from four columns to two also takes C and D out of their cells in columns 2 and 3.
        // Those moves belong to the same step, so one undo must bring back both the column count
        // and the cells.
        QTest::newRow("columns") << "Spalten ändern"
                                 << std::function<void(AppModel &)>([](AppModel &m) { m.show()->setShowColumns(2); });
    }
    void undoRedoEveryEdit()
    {
        QFETCH(QString, step);
        QFETCH(std::function<void(AppModel &)>, edit);
        reset(showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 1, 0) + "," + sceneJson("C", 2, 0) + ","
                       + sceneJson("D", 3, 0)));
        auto m = makeModel();
        // The hand-written JSON differs in form from what the program writes. Saving once first
        // gives a `before` that an undo can match byte for byte; it also shows that a save alone
        // makes no undo step.
        m->show()->save();
        const QByteArray before = fileBytes(showPath());
        QVERIFY(!m->show()->canUndo());
        edit(*m);
        const QByteArray after = fileBytes(showPath());
        // Without this, an edit that did nothing, or a file that could not be read, would pass the
        // comparisons after undo and redo.
        QVERIFY(after != before);
        QVERIFY(m->show()->canUndo());
        QCOMPARE(m->show()->undoText(), step);
        m->show()->undo();
        // No save() is called here: undo has to write the file itself, and so does redo below.
        QCOMPARE(fileBytes(showPath()), before);
        QVERIFY(!m->show()->canUndo());
        QCOMPARE(m->show()->redoText(), step);
        m->show()->redo();
        QCOMPARE(fileBytes(showPath()), after);
        QVERIFY(!m->show()->canRedo());
        // Firing is not an edit.
        m->fire(m->show()->scenes().at(0));
        QCOMPARE(m->show()->undoText(), step);
    }

    // Typing in one field is one step per visit; a new visit is a new step.
    void typingIsOneStepPerFieldVisit()
    {
        reset(showWith(sceneJson("A", 0, 0)));
        auto m = makeModel();
        m->show()->newFieldVisit();
        // The scope's key contains the visit number. Scopes that follow each other with the same
        // key join into one step; newFieldVisit() changes the number and so the key.
        auto type = [&](const QString &name) {
            EditScope step(m->show()->history(), QStringLiteral("Name ändern"),
                           QStringLiteral("name:%1").arg(m->show()->history()->visit()));
            ShowScene s = m->show()->scenes().at(0);
            s.name = name;
            m->show()->updateScene(s);
        };
        type(QStringLiteral("A1"));
        type(QStringLiteral("A12"));
        type(QStringLiteral("A123"));
        m->show()->newFieldVisit();
        type(QStringLiteral("A1234"));
        // A1, A12 and A123 shared one key and A1234 had the next. The first undo therefore goes
        // back to A123, the second past all three to the loaded name A.
        m->show()->undo();
        QCOMPARE(m->show()->scenes().at(0).name, QStringLiteral("A123"));
        m->show()->undo();
        QCOMPARE(m->show()->scenes().at(0).name, QStringLiteral("A"));
        QVERIFY(!m->show()->canUndo());
        QCOMPARE(ShowFile::read(showPath())->scenes.at(0).name, QStringLiteral("A"));
    }

    // A scene edited in its place is kept by its step alone: neither the history nor the
    // readers copy the show's list, however many steps there are. Saves made while the
    // writer is busy wait for it and the last one is written. A step that edits a scene
    // and then moves the grid goes back whole.
    void inPlaceEditsCopyNoList()
    {
        reset(showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 1, 0) + "," + sceneJson("C", 2, 0)));
        auto m = makeModel();
        m->show()->save();
        const QByteArray before = fileBytes(showPath());
        auto rename = [&](int i, const QString &name) {
            ShowScene s = m->show()->scenes().at(i);
            s.name = name;
            m->show()->updateScene(s);
        };
        // One edit comes before the address is taken, so that a copy still shared from loading or
        // saving has been dealt with and the list has settled.
        rename(0, QStringLiteral("A1"));
        // QList shares its data until someone writes. If the history or a reader held a copy of
        // the list, the next edit would detach it and its data would move, so an unchanged address
        // means that no such copy was kept.
        const ShowScene *list = m->show()->scenes().constData();
        for (int k = 0; k < 10; ++k)
            rename(k % 3, QStringLiteral("N%1").arg(k));
        QCOMPARE(m->show()->scenes().constData(), list);
        m->show()->setSaveInBackground(true);
        for (int k = 10; k < 20; ++k) // a burst: most saves find the writer busy
            rename(k % 3, QStringLiteral("N%1").arg(k));
        m->show()->flushSaves();
        // The last rename is k = 19, and 19 % 3 = 1, so scene 1 must carry N19. An older state
        // written last would show N16 or less there.
        QCOMPARE(ShowFile::read(showPath())->scenes.at(1).name, QStringLiteral("N19"));
        {
            // The outer scope turns the two renames and the move into one step. The renames are
            // edits in place while the move touches the grid, so the step mixes both kinds and has
            // to be undone in the right order.
            EditScope step(m->show()->history(), QStringLiteral("Kachel verschieben"));
            rename(2, QStringLiteral("Z"));
            m->show()->place(m->show()->scenes().at(2).id, 3, 2);
            rename(2, QStringLiteral("ZZ"));
        }
        QCOMPARE(m->show()->scenes().at(2).name, QStringLiteral("ZZ"));
        // 22 steps: the rename to A1, ten before and ten after saving moved to the background, and
        // the one grouped step.
        for (int k = 0; k < 22; ++k)
            m->show()->undo();
        QVERIFY(!m->show()->canUndo());
        m->show()->flushSaves();
        // The undos were saved in the background too, so the file can be compared only after
        // flushSaves().
        QCOMPARE(fileBytes(showPath()), before);
        for (int k = 0; k < 22; ++k)
            m->show()->redo();
        QCOMPARE(m->show()->scenes().at(2).name, QStringLiteral("ZZ"));
        // Column 3 comes from the place() inside the grouped step, while the name ZZ comes from
        // the rename after it; redo must replay both.
        QCOMPARE(m->show()->scenes().at(2).col, 3);
        QCOMPARE(m->show()->scenes().at(1).name, QStringLiteral("N19"));
    }

    // Columns are held to 1 to 8 and are 4 when absent; the aux count is held to 1 to 256. So 0
    // becomes 1, 20 becomes 8 and 2000000000 becomes 256, and none of these makes the file count
    // as damaged.
    void loadTakesAndClampsTheFile_data()
    {
        QTest::addColumn<QByteArray>("more");
        QTest::addColumn<int>("auxCount");
        QTest::addColumn<int>("columns");
        QTest::newRow("absent columns") << QByteArray() << 4 << 4;
        QTest::newRow("columns 0") << QByteArray(R"(,"showColumns":0)") << 4 << 1;
        QTest::newRow("columns 20") << QByteArray(R"(,"showColumns":20)") << 4 << 8;
        QTest::newRow("columns 6") << QByteArray(R"(,"showColumns":6)") << 4 << 6;
        QTest::newRow("auxCount 0") << QByteArray(R"(,"auxCount":0)") << 1 << 4;
        QTest::newRow("auxCount -3") << QByteArray(R"(,"auxCount":-3)") << 1 << 4;
        QTest::newRow("auxCount huge") << QByteArray(R"(,"auxCount":2000000000)") << 256 << 4;
    }
    void loadTakesAndClampsTheFile()
    {
        QFETCH(QByteArray, more);
        QFETCH(int, auxCount);
        QFETCH(int, columns);
        // A later "auxCount" member replaces the first one.
        reset(showWith(sceneJson("A", 0, 0), more + R"(,"lastHost":"127.0.0.1:9","sourceNames":{"3":"Pult"})"));
        auto m = makeModel();
        QCOMPARE(m->show()->auxCount(), auxCount);
        QCOMPARE(m->show()->showColumns(), columns);
        QCOMPARE(m->show()->lastHost(), std::optional<QString>("127.0.0.1:9"));
        // JSON keys are text, so "3" has to come back as the source number 3.
        QCOMPARE(m->show()->sourceNames(), (QMap<quint16, QString>{{3, "Pult"}}));
        QCOMPARE(m->atem()->host(), QStringLiteral("127.0.0.1:9")); // connects to the last host
    }

    void startNormalisesCellsWithoutWriting()
    {
        // Three ways for a cell to be unusable: B shares A's cell, C lies in column 9 of a
        // four-column grid and D has none. In list order they take the next free cells, columns 1,
        // 2 and 3 of row 0.
        const QByteArray bytes = showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 0, 0) + "," + sceneJson("C", 9, 0)
                                          + R"(,{"name":"D"})");
        reset(bytes);
        auto m = makeModel();
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:0,0 B:1,0 C:2,0 D:3,0"));
        // The corrected cells stay in memory. Merely opening a show must not alter its file.
        QCOMPARE(fileBytes(showPath()), bytes);
        ViewSettings view;
        view.setShowButtonsOnly(true); // a preference, not the show
        QCOMPARE(fileBytes(showPath()), bytes);
    }

    void addSceneFollowsNamesIconsColours()
    {
        reset(showWith({}));
        auto m = makeModel();
        QVERIFY(m->show()->scenes().isEmpty());
        for (int i = 0; i < 15; ++i)
            m->show()->addScene();
        const QList<ShowScene> &s = m->show()->scenes();
        QCOMPARE(s.at(0).name, QStringLiteral("Szene 1"));
        QCOMPARE(s.at(0).icon, QStringLiteral("mic.fill"));
        QCOMPARE(s.at(0).color, 0);
        QCOMPARE(s.at(0).col, std::optional<int>(0));
        QCOMPARE(s.at(0).row, std::optional<int>(0));
        // Seven colours are used in turn: index 6 gets colour 6 and index 7 starts again at 0.
        QCOMPARE(s.at(7).color, 0);
        QCOMPARE(s.at(6).color, 6);
        QCOMPARE(s.at(14).icon, QStringLiteral("person.wave.2.fill"));
        // The icon runs one entry ahead of the scene's index, so index 13 takes entry 14.
        QCOMPARE(s.at(13).icon, Palette::sceneIcons().at(14));
        QCOMPARE(s.at(5).col, std::optional<int>(1)); // cell 5 in four columns
        QCOMPARE(s.at(5).row, std::optional<int>(1));
        // The scenes read back from the file equal those in memory, so each added scene was saved
        // with all its fields.
        QCOMPARE(ShowFile::read(showPath())->scenes, s);
    }

    void duplicateCopiesAfterTheOriginal()
    {
        reset(showWith(
            sceneJson("A", 0, 0)
            + R"(,{"name":"Intro","program":2,"aux":{"1":5},"rolavoCue":"c1","rolavoTitle":"Opener","transition":"mix","color":3,"col":1,"row":0},)"
            + sceneJson("C", 2, 0)));
        auto m = makeModel();
        const ShowScene intro = byName(*m, "Intro");
        m->show()->duplicate(intro);
        QCOMPARE(names(m->show()->scenes()), QStringList({"A", "Intro", "Intro Kopie", "C"}));
        ShowScene copy = m->show()->scenes().at(2);
        QVERIFY(copy.id != intro.id);
        // The copy does not take over the original's cell. Columns 0, 1 and 2 of row 0 are
        // occupied, so it gets the first free one, column 3.
        QCOMPARE(copy.col, std::optional<int>(3));
        QCOMPARE(copy.row, std::optional<int>(0));
        // Makes the fields that are meant to differ equal again, so that one comparison covers all
        // the others. The row needs no such step, since both scenes are in row 0.
        copy.id = intro.id;
        copy.name = intro.name;
        copy.col = intro.col;
        QCOMPARE(copy, intro); // program, aux, cue, transition, colour copied

        // A scene that is not in the show is ignored and adds nothing.
        m->show()->duplicate(ShowScene(QStringLiteral("not in the show")));
        QCOMPARE(m->show()->scenes().size(), 4);
    }

    void reorderingScenes()
    {
        reset(showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 1, 0) + "," + sceneJson("C", 2, 0) + ","
                       + sceneJson("D", 3, 0)));
        auto m = makeModel();
        // A copy of the list, with its ids, to put the order back between the cases below.
        const QList<ShowScene> start = m->show()->scenes();
        const QUuid a = start[0].id, b = start[1].id, c = start[2].id, d = start[3].id;

        // Moving towards the end lands behind the target: A goes after C.
        m->show()->moveScene(a, c);
        QCOMPARE(names(m->show()->scenes()), QStringList({"B", "C", "A", "D"}));
        m->show()->setScenes(start);
        // Moving towards the front lands before the target: D goes ahead of B. The direction
        // decides the side.
        m->show()->moveScene(d, b);
        QCOMPARE(names(m->show()->scenes()), QStringList({"A", "D", "B", "C"}));
        // A scene moved onto itself, or onto an id the show does not know, leaves the order as it
        // is.
        m->show()->moveScene(d, d);
        m->show()->moveScene(d, QUuid::createUuid());
        QCOMPARE(names(m->show()->scenes()), QStringList({"A", "D", "B", "C"}));

        m->show()->setScenes(start);
        m->show()->move(start[0], -1); // beyond the front: nothing
        m->show()->move(start[3], 1);  // beyond the end: nothing
        QCOMPARE(names(m->show()->scenes()), QStringList({"A", "B", "C", "D"}));
        m->show()->move(start[1], 1);
        QCOMPARE(names(m->show()->scenes()), QStringList({"A", "C", "B", "D"}));
        QCOMPARE(names(ShowFile::read(showPath())->scenes), QStringList({"A", "C", "B", "D"}));

        // The scene passed in is an old copy and the list has since been reordered, yet C is
        // found. The remaining cells show two things: the moves changed the list order and not the
        // cells, and deleting leaves a gap at 2,0 instead of closing up.
        m->show()->deleteScene(start[2]);                                          // C
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:0,0 B:1,0 D:3,0")); // cells kept
    }

    void placeSwapsOrEvicts()
    {
        reset(showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 1, 0) + "," + sceneJson("C", 2, 0)));
        auto m = makeModel();
        // The target cell belongs to B, so B gets the cell A came from, 0,0.
        m->show()->place(byName(*m, "A").id, 1, 0);
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:1,0 B:0,0 C:2,0"));
        m->show()->place(byName(*m, "C").id, 3, 5); // an empty cell, no range check
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:1,0 B:0,0 C:3,5"));
        // The number of rows is the highest row in use plus one: C is in row 5, so 6, although
        // rows 1 to 4 are empty.
        QCOMPARE(m->show()->gridRows(), 6);
        QCOMPARE(m->show()->sceneAt(3, 5)->name, QStringLiteral("C"));
        QVERIFY(!m->show()->sceneAt(2, 0));

        // A scene without a cell placed on an occupied one leaves the occupant without.
        QList<ShowScene> list = m->show()->scenes();
        ShowScene loose(QStringLiteral("L"));
        list.append(loose);
        m->show()->setScenes(list);
        // L has no cell to hand over, so B cannot be swapped and ends up with none.
        m->show()->place(loose.id, 0, 0);
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:1,0 B:-1,-1 C:3,5 L:0,0"));
        // B gets the first free cell. 0,0 now belongs to L and 1,0 to A, and 2,0 has been free
        // since C moved away.
        m->show()->normalizeCells();
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:1,0 B:2,0 C:3,5 L:0,0"));
    }

    void fewerColumnsKeepWhatFits()
    {
        reset(showWith(sceneJson("A", 0, 0) + "," + sceneJson("B", 1, 0) + "," + sceneJson("C", 2, 0) + ","
                       + sceneJson("D", 3, 0) + "," + sceneJson("E", 0, 1) + "," + sceneJson("F", 1, 1)));
        auto m = makeModel();
        QSignalSpy columns(m->show(), &Show::showColumnsChanged);
        m->show()->setShowColumns(2);
        // A, B, E and F lie in columns 0 and 1 and stay. C and D no longer fit and go, in their
        // old order, into a new row below the last used one, row 1, so to 0,2 and 1,2.
        QCOMPARE(cells(m->show()->scenes()), QStringLiteral("A:0,0 B:1,0 C:0,2 D:1,2 E:0,1 F:1,1"));
        // The show order goes by row and then by column, so C and D now come last although they
        // are third and fourth in the list.
        QCOMPARE(names(m->show()->showOrder()), QStringList({"A", "B", "E", "F", "C", "D"}));
        QCOMPARE(m->show()->gridRows(), 3);
        QCOMPARE(ShowFile::read(showPath())->showColumns, std::optional<int>(2));
        // Setting the same number again must not signal; the count stays at 1.
        m->show()->setShowColumns(2);
        QCOMPARE(columns.count(), 1);
    }

    void showOrderCountsMissingCellsAsZero()
    {
        reset(showWith({}));
        auto m = makeModel();
        ShowScene a(QStringLiteral("A")), b(QStringLiteral("B")), c(QStringLiteral("C"));
        // The positions as column,row are A 0,1, B 0,0 because both are missing, and C 2,0. By row
        // and then column this gives B, C, A, not the list order.
        a.row = 1;
        a.col = 0;
        c.col = 2; // no row: row 0
        m->show()->setScenes({a, b, c});
        QCOMPARE(names(m->show()->showOrder()), QStringList({"B", "C", "A"}));
        // The number of each scene is its place in that order (the desk counts it on its own);
        // two scenes in one cell keep their list order.
        ShowScene d(QStringLiteral("D"));
        d.col = 2;
        m->show()->setScenes({a, b, c, d});
        const QList<ShowScene> order = m->show()->showOrder();
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(m->showNumber(order.at(i).id), i + 1);
        QCOMPARE(names(order), QStringList({"B", "C", "D", "A"}));
        // Numbers start at 1, so 0 is free to mean that the scene is not in the show.
        QCOMPARE(m->showNumber(QUuid::createUuid()), 0);
        m->show()->setScenes({a, b, c});
        QCOMPARE(m->show()->gridRows(), 2);
        // A scene without any cell still needs one row to be shown in.
        m->show()->setScenes({b});
        QCOMPARE(m->show()->gridRows(), 1);
    }

    void namesAndIcons()
    {
        reset(showWith({}, R"(,"sourceNames":{"5":"   ","6":"Beamer PC","7":" Mikro 1 "})"));
        auto m = makeModel();
        // A blank name falls back to the switcher's (here the default) long name...
        QCOMPARE(m->name(5), QStringLiteral("Eingang 5"));
        // ...while the icon judges by the blank and the short name only.
        QCOMPARE(m->icon(5), QStringLiteral("video.fill"));
        QCOMPARE(m->name(7), QStringLiteral(" Mikro 1 ")); // shown untrimmed
        QCOMPARE(m->icon(6), QStringLiteral("laptopcomputer"));
        QCOMPARE(m->icon(7), QStringLiteral("person.wave.2.fill"));
        // A source that neither the show nor the defaults know still gets a name made from its
        // number, so a route to it can be displayed.
        QCOMPARE(m->name(4242), QStringLiteral("Quelle 4242"));
        QCOMPARE(m->source(4242).shortName, QStringLiteral("4242"));

        // For the inputs 2, 3 and 4 the name decides the icon. The rows with an empty name show
        // that for other kinds of source the id alone is enough, down to 65535, which gets the
        // general icon.
        const struct
        {
            quint16 id;
            const char *longName;
            const char *icon;
        } table[] = {{0, "Schwarz", "rectangle.fill"},
                     {2, "Kamera 2", "video.fill"},
                     {3, "Präsentation", "laptopcomputer"},
                     {4, "Redner-Pult", "person.wave.2.fill"},
                     {1000, "Bars", "chart.bar.fill"},
                     {2050, "", "paintpalette.fill"},
                     {3011, "MP1 Key", "photo.fill"},
                     {6000, "", "square.grid.2x2.fill"},
                     {7001, "", "tv"},
                     {9001, "", "rectangle.split.3x3"},
                     {10010, "", "tv.fill"},
                     {10011, "", "eye.fill"},
                     {8001, "", "rectangle.on.rectangle"},
                     {65535, "", "rectangle.on.rectangle"}};
        for (const auto &row : table)
            QCOMPARE(AppModel::iconFor({row.id, QString::fromUtf8(row.longName), {}}), QString::fromLatin1(row.icon));
        // The ids come in pairs at the edges of what the catalogue takes: 3010 but not 3011, 1000
        // but not 1001, and 10099 but not 10100.
        QVERIFY(!AppModel::inCatalog(3011));
        QVERIFY(AppModel::inCatalog(3010) && AppModel::inCatalog(1000) && AppModel::inCatalog(10099));
        QVERIFY(!AppModel::inCatalog(1001) && !AppModel::inCatalog(8001) && !AppModel::inCatalog(10100));
    }

    void catalogFallsBackToKnownThenDefaults()
    {
        reset(showWith({}));
        auto m = makeModel();
        const QList<ATEMSource> c = m->catalog();
        QCOMPARE(c.size(), 18);
        QCOMPARE(c, AppModel::defaultSources()); // already in id order
        QCOMPARE(c.at(9), (ATEMSource{1000, "Farbbalken", "BARS"}));
        QCOMPARE(AppModel::showChoices().size(), 12);

        QSignalSpy namesChanged(m.get(), &AppModel::namesChanged);
        // Known sources replace the defaults as a whole, so two entries remain and not eighteen.
        // 3011 stays although inCatalog() refuses it, because this list is taken as given.
        m->show()->setKnownSources({{3011, "Key", "K"}, {2, "Zwei", "2"}}); // not filtered, but sorted
        QCOMPARE(m->catalog(), (QList<ATEMSource>{{2, "Zwei", "2"}, {3011, "Key", "K"}}));
        QCOMPARE(m->name(2), QStringLiteral("Zwei"));
        QVERIFY(namesChanged.count() >= 1);
    }

    void auxNames()
    {
        reset(showWith({}));
        auto m = makeModel();
        // Outputs are counted from 0 and named from 1, so index 5 reads "Ausgang 6".
        QCOMPARE(m->defaultAuxName(0), QStringLiteral("HDMI Out 1"));
        QCOMPARE(m->defaultAuxName(3), QStringLiteral("Webcam Out"));
        QCOMPARE(m->defaultAuxName(5), QStringLiteral("Ausgang 6"));
        // A name of blanks alone counts as none and gives the default, while the trailing space of
        // "Beamer " below is kept both on screen and in the file.
        m->show()->setAuxName(1, QStringLiteral(" \t"));
        QCOMPARE(m->auxName(1), QStringLiteral("HDMI Out 2"));
        m->show()->setAuxName(1, QStringLiteral("Beamer "));
        QCOMPARE(m->auxName(1), QStringLiteral("Beamer "));
        QCOMPARE(ShowFile::read(showPath())->auxNames.value(1), QStringLiteral("Beamer "));
    }

    // Zoom moves in tenths between 0.6 and 1.6. A value between two steps lands on a tenth and
    // does not keep its offset: 1.04 goes in to 1.1 and 0.75 goes out to 0.7. At either end the
    // value stays put.
    void zoomSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("step"); // +1 in, -1 out, 0 reset
        QTest::addColumn<double>("to");
        QTest::newRow("in from 1.0") << 1.0 << 1 << 1.1;
        QTest::newRow("in from 1.04") << 1.04 << 1 << 1.1;
        QTest::newRow("in from 1.55") << 1.55 << 1 << 1.6;
        QTest::newRow("in from 1.6") << 1.6 << 1 << 1.6;
        QTest::newRow("out from 0.6") << 0.6 << -1 << 0.6;
        QTest::newRow("out from 1.0") << 1.0 << -1 << 0.9;
        QTest::newRow("out from 0.75") << 0.75 << -1 << 0.7;
        QTest::newRow("reset") << 1.3 << 0 << 1.0;
    }
    void zoomSteps()
    {
        QFETCH(double, from);
        QFETCH(int, step);
        QFETCH(double, to);
        reset(showWith({}));
        auto m = makeModel();
        ViewSettings view;
        view.setEditorZoom(from);
        step > 0 ? view.zoomIn() : step < 0 ? view.zoomOut() : view.resetZoom();
        // Tenths have no exact binary form, so the comparison allows a tiny difference.
        QVERIFY2(qAbs(view.editorZoom() - to) < 1e-9, qPrintable(QString::number(view.editorZoom())));
        QVERIFY(qAbs(Preferences::doubleValue(QStringLiteral("editorZoom")) - to) < 1e-9);
    }

    // A stored 0 counts as not set and gives 1.0, whereas 0.2 is a real value and is raised to
    // 0.6. 1.25 lies within the range and is kept as it is; rounding to tenths belongs to the
    // steps, not to the start.
    void storedZoomIsClampedAtStart_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("zoom");
        QTest::newRow("3.0") << QVariant(3.0) << 1.6;
        QTest::newRow("0") << QVariant(0.0) << 1.0;
        QTest::newRow("none") << QVariant() << 1.0;
        QTest::newRow("0.2") << QVariant(0.2) << 0.6;
        QTest::newRow("1.25") << QVariant(1.25) << 1.25;
        QTest::newRow("text") << QVariant(QStringLiteral("groß")) << 1.0;
    }
    void storedZoomIsClampedAtStart()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, zoom);
        reset(showWith({}));
        if (stored.isValid())
            Preferences::setValue(QStringLiteral("editorZoom"), stored);
        auto m = makeModel();
        ViewSettings view;
        QCOMPARE(view.editorZoom(), zoom);
        // The limits are tested with a small margin, so that 1.6 and 0.6 count as reached in spite
        // of rounding.
        QCOMPARE(view.canZoomIn(), zoom < 1.599);
        QCOMPARE(view.canZoomOut(), zoom > 0.601);
    }

    void whatSavesAndWhatDoesNot()
    {
        reset(showWith(sceneJson("A", 0, 0)));
        auto m = makeModel();
        // Reads the file afresh on each call, so every check sees what is on disk at that moment
        // and not what the model holds.
        const auto savedNow = [] { return *ShowFile::read(showPath()); };

        m->show()->setKnownSources({{1, "Eins", "1"}});
        m->show()->setAuxCount(7);
        QCOMPARE(savedNow().knownSources.size(), 0); // neither saves by itself
        QCOMPARE(savedNow().auxCount, 4);

        m->show()->setSourceName(3, QStringLiteral("Pult"));
        QCOMPARE(savedNow().sourceNames->value(3), QStringLiteral("Pult"));
        QCOMPARE(savedNow().auxCount, 7); // the next save carries it along
        // Passing no name removes the entry. The map itself is still written, now empty, which is
        // why it can be dereferenced here.
        m->show()->setSourceName(3, std::nullopt);
        QVERIFY(savedNow().sourceNames->isEmpty());
        m->show()->setLastHost(QStringLiteral("127.0.0.2"));
        QCOMPARE(savedNow().lastHost, std::optional<QString>("127.0.0.2"));

        QSignalSpy scenes(m->show(), &Show::scenesChanged);
        m->show()->setScenes(m->show()->scenes()); // equal: no signal, no write
        QCOMPARE(scenes.count(), 0);
    }

    // The cue address: read at start, an absent one gives the default; the operator's
    // choice is kept for the next start, an address for this run only is not.
    void cueAddressIsKept()
    {
        reset();
        // reset() has just stored an address, so it must be removed again to see the default.
        Preferences::remove(QStringLiteral("rolavoHost"));
        QCOMPARE(makeModel()->rolavo()->host(), QStringLiteral("127.0.0.1:8090"));
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
        {
            // The block ends this model before the next one is built, so the last line sees what a
            // new start would read from the preferences.
            auto m = makeModel();
            QCOMPARE(m->rolavo()->host(), QStringLiteral("127.0.0.1:9"));
            m->rolavo()->setHost(QStringLiteral("127.0.0.1:7"));
            QCOMPARE(Preferences::rolavoHost(), QStringLiteral("127.0.0.1:7"));
            m->rolavo()->setHostForNow(QStringLiteral("127.0.0.1:6"));
            QCOMPARE(Preferences::rolavoHost(), QStringLiteral("127.0.0.1:7"));
        }
        QCOMPARE(makeModel()->rolavo()->host(), QStringLiteral("127.0.0.1:7"));
    }

    void setRouteChangesOneRoute()
    {
        reset(showWith(R"({"name":"A","program":2,"aux":{"1":4,"2":5}})"));
        auto m = makeModel();
        const QUuid id = m->show()->scenes().first().id;
        // Returns a fresh copy at each call, so the checks see the state after the latest
        // setRoute().
        auto scene = [&] { return m->show()->scenes().first(); };

        m->show()->setRoute(id, QStringLiteral("aux1"), std::nullopt);
        QCOMPARE(scene().aux, (QMap<int, quint16>{{2, 5}}));
        m->show()->setRoute(id, QStringLiteral("aux3"), 1000);
        QCOMPARE(scene().aux, (QMap<int, quint16>{{2, 5}, {3, 1000}}));
        // Only "aux" followed directly by a number names an output. A letter, nothing or a space
        // after it is refused, and so are names of other fields; the programme row is called
        // "prg", not "program".
        for (const char *row : {"auxb", "aux", "aux 1", "cue", "program", ""})
            m->show()->setRoute(id, QString::fromLatin1(row), 7);
        QCOMPARE(scene().aux, (QMap<int, quint16>{{2, 5}, {3, 1000}}));
        QCOMPARE(scene().program, std::optional<quint16>(2));
        m->show()->setRoute(id, QStringLiteral("prg"), std::nullopt);
        QVERIFY(!scene().program);
        // An unknown id must change nothing; the comparison after it also shows that the file and
        // the model agree.
        m->show()->setRoute(QUuid::createUuid(), QStringLiteral("prg"), 3);
        QCOMPARE(ShowFile::read(showPath())->scenes.first(), scene());
    }

    void firingWithoutSwitcher()
    {
        reset(showWith(
            R"({"name":"Leer"},{"name":"Prg","program":2},{"name":"Cue","rolavoCue":"opener","rolavoTitle":"Opener"},{"name":"Alt","rolavoCue":"x"})"));
        auto m = makeModel();
        const ShowScene empty = byName(*m, "Leer"), prg = byName(*m, "Prg"), cue = byName(*m, "Cue");
        // A scene with neither source nor cue can never be fired, and it must not count as live
        // just because there is nothing in it to contradict that.
        QVERIFY(!m->canFire(empty) && !m->fire(empty) && !m->isLive(empty));
        QVERIFY(!m->canFire(prg));
        QVERIFY(!m->fire(prg)); // not connected: nothing sent
        QVERIFY(!m->isLive(prg));
        QVERIFY(!m->canFire(cue)); // cue client offline, switcher idle
        // fire() does not ask canFire() first: the cue goes to its own client whatever state the
        // switcher is in, and making the request is enough for true.
        QVERIFY(m->fire(cue));     // the cue request is still made
        QVERIFY(!m->isLive(cue));
        QCOMPARE(m->rolavoTitle(cue), QStringLiteral("Opener"));
        // Without a stored title the text is the plain word "Cue", whether the scene has a cue
        // without a title or no cue at all.
        QCOMPARE(m->rolavoTitle(byName(*m, "Alt")), QStringLiteral("Cue"));
        QCOMPARE(m->rolavoTitle(prg), QStringLiteral("Cue"));
    }

    void uploadWithoutSwitcherDoesNothing()
    {
        reset(showWith({}));
        auto m = makeModel();
        QSignalSpy error(m->stills(), &StillUploader::changed);
        m->stills()->uploadImage(QStringLiteral("/nonexistent.png"), 0);
        // Runs the event loop for a while, so that a signal sent later would still be counted.
        QTest::qWait(200);
        QCOMPARE(error.count(), 0);
        QVERIFY(!m->atem()->uploadProgress());
    }

    void startOptionsFromTheCommandLine()
    {
        reset(showWith(sceneJson("A", 0, 0)));
        // Must come before makeModel(), which reads these options while the model is built. The
        // blanks around the address are there to be trimmed, as the checks on the host below show.
        Preferences::setCommandLine({"orvella", "-page", "show", "-arrange", "true", "-connect", " 127.0.0.1:9 "});
        auto m = makeModel();
        ViewSettings view;
        QCOMPARE(view.page(), Page::show);
        QVERIFY(view.arranging());
        QCOMPARE(m->show()->lastHost(), std::optional<QString>("127.0.0.1:9"));
        // An address given with -connect becomes the show's last switcher and is written at once,
        // although the option itself is not stored in the preferences.
        QCOMPARE(ShowFile::read(showPath())->lastHost, std::optional<QString>("127.0.0.1:9"));
        QCOMPARE(m->atem()->host(), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(m->atem()->status().kind, LinkStatus::connecting);
        // Start options are read, never written.
        QSettings store(QStringLiteral("KALOMIR"), QStringLiteral("Orvella"));
        QVERIFY(!store.contains(QStringLiteral("page")) && !store.contains(QStringLiteral("connect")));

        reset(showWith(sceneJson("A", 0, 0)));
        // Page names are matched with their case, so "Show" is not taken and the editor opens. An
        // address of blanks counts as none, so there is no attempt to connect.
        Preferences::setCommandLine({"orvella", "-page", "Show", "-connect", "  "});
        auto n = makeModel();
        ViewSettings viewN;
        QCOMPARE(viewN.page(), Page::editor);
        QVERIFY(!viewN.arranging());
        QVERIFY(!n->show()->lastHost());
        QCOMPARE(n->atem()->status().kind, LinkStatus::idle);
    }

    // A -connect text that cannot be an address is neither tried nor saved, and the
    // show's last switcher does not stand in for it.
    void badConnectOption_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("port not a number") << "abc:xyz";
        QTest::newRow("ipv4 out of range") << "999.1.1.1";
        QTest::newRow("port too large") << "127.0.0.1:70000";
        QTest::newRow("stray characters") << "127.0.0.1/24";
    }
    void badConnectOption()
    {
        QFETCH(QString, host);
        // The show names a usable last switcher on purpose: without it, an idle connection would
        // not prove that the model refrained from falling back to it.
        reset(showWith(sceneJson("A", 0, 0), R"(,"lastHost":"127.0.0.1:9")"));
        Preferences::setCommandLine({"orvella", "-connect", host});
        auto m = makeModel();
        QCOMPARE(m->atem()->status().kind, LinkStatus::idle);
        QVERIFY(m->atem()->host().isEmpty());
        QCOMPARE(m->show()->lastHost(), std::optional<QString>("127.0.0.1:9"));
        QCOMPARE(ShowFile::read(showPath())->lastHost, std::optional<QString>("127.0.0.1:9"));
    }

    void typedPreferences()
    {
        reset();
        QCOMPARE(Preferences::rolavoHost(), QStringLiteral("127.0.0.1:9"));
        Preferences::remove(QStringLiteral("rolavoHost"));
        QCOMPARE(Preferences::rolavoHost(), QStringLiteral("127.0.0.1:8090"));
        QCOMPARE(Preferences::stillUploadMode(), 1);
        // Modes 1 to 65535 are taken. Anything else, be it 0, 65536, a negative number or text,
        // gives the default 1 and is not cut to the nearest limit.
        for (const auto &[text, mode] : std::initializer_list<std::pair<const char *, int>>{
                 {"0", 1}, {"3", 3}, {"65535", 65535}, {"65536", 1}, {"-2", 1}, {"x", 1}}) {
            Preferences::setCommandLine({"orvella", "-stillUploadMode", text});
            QCOMPARE(Preferences::stillUploadMode(), mode);
        }
        Preferences::setCommandLine({"orvella", "-fireScene", "2", "-testNoDialogs", "1", "-winSize", "1280x800"});
        QCOMPARE(Preferences::fireScene(), 2);
        QVERIFY(Preferences::testNoDialogs());
        QCOMPARE(Preferences::winSize(), std::optional<QString>("1280x800"));
        // With the command line dropped, the values come from the preferences again, where reset()
        // removed both keys: no window size, and 0 for the scene to fire.
        Preferences::clearOverrides();
        QVERIFY(!Preferences::winSize());
        QCOMPARE(Preferences::fireScene(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its generated moc code has to be
// included here, after the class, or the test would not link.
ORVELLA_SHOW_TEST_MAIN(AppModelTest)
#include "tst_appmodel.moc"
