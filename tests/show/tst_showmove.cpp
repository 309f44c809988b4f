// A show carried to another computer: export from one data folder, import into a second
// one (the show, its stills' pictures and the cue address come back; a hostile folder
// writes nothing outside the data folder). And a show file another program changes while
// the show is open: it is offered, and never written over.

#include "ATEMConnection.h"
#include "Show.h"
#include "ShowFile.h"
#include "ShowMove.h"
#include "StillMemory.h"
#include "StillUploader.h"
#include "TestHome.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Another program writes the file: a shell's cp, as a copy from a stick would.
void writeFromOutside(const QString &path, const QByteArray &bytes)
{
    const QString source = path + QStringLiteral(".from-outside");
    put(source, bytes);
    QCOMPARE(QProcess::execute(QStringLiteral("/bin/cp"), {source, path}), 0);
    QFile::remove(source);
}

QStringList backups(const QString &dir, const QString &word)
{
    return QDir(dir).entryList({QStringLiteral("show.") + word + QStringLiteral("-*.json")}, QDir::Files);
}

const QString kHost = QStringLiteral("127.0.0.1:9910");

} // namespace

class TestShowMove : public QObject
{
    Q_OBJECT

private slots:
    void roundTripIntoSecondDataFolder()
    {
        QTemporaryDir a, b, stick, pictures;
        ATEMConnection atem;

        // Computer A: a show of three scenes for the switcher at kHost, with two stills
        // remembered there and one for another switcher that must stay behind.
        Show showA(a.filePath(QStringLiteral("show.json")));
        showA.addScene();
        showA.addScene();
        ShowScene first = showA.scenes().at(0);
        first.program = 3010;
        first.aux.insert(0, 2);
        showA.updateScene(first);
        showA.setAuxName(0, QStringLiteral("Beamer"));
        showA.setLastHost(kHost);
        StillUploader stillsA(&atem);
        stillsA.setMemoryFile(a.filePath(QStringLiteral("stills.json")));
        const QByteArray png1("picture one"), png2("picture two");
        put(pictures.filePath(QStringLiteral("Altar Foto.PNG")), png1);
        put(pictures.filePath(QStringLiteral("lied.jpg")), png2);
        const QByteArray md5a = QCryptographicHash::hash("a", QCryptographicHash::Md5);
        const QByteArray md5b = QCryptographicHash::hash("b", QCryptographicHash::Md5);
        const QString key = StillMemory::key(kHost, QStringLiteral("Sim Switcher"));
        stillsA.memory()->remember(
            key, 0, {pictures.filePath(QStringLiteral("Altar Foto.PNG")), QStringLiteral("Altar"), md5a});
        stillsA.memory()->remember(key, 5,
                                   {pictures.filePath(QStringLiteral("lied.jpg")), QStringLiteral("Lied"), md5b});
        stillsA.memory()->remember(StillMemory::key(QStringLiteral("10.1.1.1"), QStringLiteral("X")), 1,
                                   {pictures.filePath(QStringLiteral("lied.jpg")), QStringLiteral("Fremd"), md5b});

        const QVariantMap out = stillsA.exportShow(&showA, QUrl::fromLocalFile(stick.path()),
                                                   QStringLiteral("192.168.1.20:8090"));
        QVERIFY2(out.value(QStringLiteral("ok")).toBool(), qPrintable(out.value(QStringLiteral("text")).toString()));
        QCOMPARE(QDir(stick.filePath(QStringLiteral("standbilder"))).entryList(QDir::Files).size(), 2);

        // Computer B has a show of its own, which is kept as a backup.
        Show showB(b.filePath(QStringLiteral("show.json")));
        showB.save();
        const QByteArray before = bytesOf(b.filePath(QStringLiteral("show.json")));
        StillUploader stillsB(&atem);
        stillsB.setMemoryFile(b.filePath(QStringLiteral("stills.json")));
        const QVariantMap look = stillsB.lookAtImport(QUrl::fromLocalFile(stick.path()));
        QVERIFY(look.value(QStringLiteral("ok")).toBool());
        QCOMPARE(look.value(QStringLiteral("rolavoHost")).toString(), QStringLiteral("192.168.1.20:8090"));
        QVERIFY(!QDir(b.filePath(QStringLiteral("standbilder"))).exists()); // a look copies nothing

        const QVariantMap in = stillsB.importShow(&showB, QUrl::fromLocalFile(stick.path()));
        QVERIFY2(in.value(QStringLiteral("ok")).toBool(), qPrintable(in.value(QStringLiteral("text")).toString()));
        QCOMPARE(in.value(QStringLiteral("rolavoHost")).toString(), QStringLiteral("192.168.1.20:8090"));
        QCOMPARE(showB.saved(), showA.saved());
        QCOMPARE(ShowFile::read(b.filePath(QStringLiteral("show.json"))).value(), showA.saved());
        QVERIFY(!showB.canUndo()); // a step back would mix two shows
        const QStringList kept = backups(b.path(), QStringLiteral("vor-import"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(b.filePath(kept.first())), before);

        // The stills are remembered on B under the same switcher and slots, their
        // pictures copies inside B's data folder.
        const StillMemory::Slots held = stillsB.memory()->stills(key);
        QCOMPARE(held.keys(), QList<int>({0, 5}));
        QCOMPARE(held.value(0).name, QStringLiteral("Altar"));
        QCOMPARE(held.value(0).md5, md5a);
        QCOMPARE(bytesOf(held.value(0).path), png1);
        QCOMPARE(bytesOf(held.value(5).path), png2);
        QVERIFY(held.value(0).path.startsWith(b.filePath(QStringLiteral("standbilder/"))));
        QCOMPARE(stillsB.memory()->switchersAt(QStringLiteral("10.1.1.1")).size(), 0);
    }

    // What a folder may hold that must not get through: names that climb out or point
    // elsewhere, a link, a show that is not one.
    void hostileFolder()
    {
        QTemporaryDir data, stick, outside;
        const QByteArray md5 = QCryptographicHash::hash("x", QCryptographicHash::Md5).toHex();
        put(stick.filePath(QStringLiteral("show.json")), ShowFile::encode(SavedShow{}).value());
        put(outside.filePath(QStringLiteral("secret.png")), "secret");
        put(stick.filePath(QStringLiteral("standbilder/ok.png")), "fine");
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret.png")),
                            stick.filePath(QStringLiteral("standbilder/link.png"))));
        const QString entry = QStringLiteral(R"({"switcher":"h · p","slot":%1,"name":"n","md5":"%2","file":"%3"})");
        QStringList entries;
        for (const QString &file : {QStringLiteral("../../x.png"), QStringLiteral("/etc/passwd"),
                                    QStringLiteral(".hidden"), QStringLiteral("link.png"), QStringLiteral("ok.png")})
            entries << entry.arg(1).arg(QString::fromLatin1(md5), file);
        put(stick.filePath(QStringLiteral("umzug.json")),
            QStringLiteral(R"({"format":1,"stills":[%1]})").arg(entries.join(u',')).toUtf8());

        const QString into = data.filePath(QStringLiteral("standbilder/import-1"));
        const ShowMove::Read read = ShowMove::read(stick.path(), into);
        QVERIFY(read.package);
        QCOMPARE(read.package->stills.size(), 1);
        QCOMPARE(read.package->stills.first().file, QDir(into).filePath(QStringLiteral("ok.png")));
        QCOMPARE(read.skipped.size(), 4);
        QCOMPARE(QDir(into).entryList(QDir::Files), QStringList({QStringLiteral("ok.png")}));
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("x.png"))));

        // Not a show at all: said in German, nothing taken.
        put(stick.filePath(QStringLiteral("show.json")), "{}");
        const ShowMove::Read bad = ShowMove::read(stick.path(), into);
        QVERIFY(!bad.package);
        QVERIFY(bad.error.contains(QStringLiteral("keine lesbare Show")));
    }

    // Another program replaces the show file while the show is open. Rows: the window's
    // background writer, and the plain one; an edit before the watcher has spoken, and
    // one after.
    void fileChangedElsewhere_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("editAtOnce");
        QTest::newRow("background, watcher first") << true << false;
        QTest::newRow("background, edit at once") << true << true;
        QTest::newRow("plain, edit at once") << false << true;
    }
    void fileChangedElsewhere()
    {
        QFETCH(bool, background);
        QFETCH(bool, editAtOnce);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        Show show(path);
        show.setSaveInBackground(background);
        show.addScene();
        show.flushSaves();
        QTest::qWait(2 * Show::fileCheckDelayMs); // our own write is not someone else's
        QVERIFY(!show.changedElsewhere());

        SavedShow other;
        other.scenes = {ShowScene(QStringLiteral("Von draußen"))};
        other.auxCount = 2;
        const QByteArray theirs = ShowFile::encode(other).value();
        writeFromOutside(path, theirs);
        if (editAtOnce) {
            show.addScene();
            show.flushSaves();
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(show.changedElsewhere());
        // Edits go on in memory; the file stays theirs.
        show.addScene();
        show.flushSaves();
        QTest::qWait(2 * Show::fileCheckDelayMs);
        QCOMPARE(bytesOf(path), theirs);
        const int mine = int(show.scenes().size());

        // Loading theirs keeps ours beside it; from then on edits are written again.
        const QString kept = show.loadChangedFile();
        QVERIFY(!show.changedElsewhere());
        QCOMPARE(show.scenes().size(), 1);
        QCOMPARE(show.scenes().first().name, QStringLiteral("Von draußen"));
        QCOMPARE(ShowFile::read(kept).value().scenes.size(), mine);
        show.addScene();
        show.flushSaves();
        QCOMPARE(ShowFile::read(path).value().scenes.size(), 2);
        QTest::qWait(2 * Show::fileCheckDelayMs);
        QVERIFY(!show.changedElsewhere());
    }

    // Keeping this show instead keeps the other file as a backup, then writes this one.
    void keepOwnShowKeepsTheirs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        Show show(path);
        show.setSaveInBackground(true);
        show.addScene();
        show.flushSaves();
        const QByteArray theirs = ShowFile::encode(SavedShow{}).value();
        writeFromOutside(path, theirs);
        QTRY_VERIFY(show.changedElsewhere());
        const QString kept = show.keepOwnShow();
        QVERIFY(!show.changedElsewhere());
        QCOMPARE(bytesOf(kept), theirs);
        show.flushSaves();
        QCOMPARE(ShowFile::read(path).value(), show.saved());
    }
};

ORVELLA_SHOW_TEST_MAIN(TestShowMove)
#include "tst_showmove.moc"
