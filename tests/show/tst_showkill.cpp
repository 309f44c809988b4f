// Never lose the show: a process killed with SIGKILL at any moment while it saves over
// and over leaves a show file that reads, and no start ever sees a damaged one.
#include "ShowFile.h"
#include "TestHome.h"

#include <QProcess>
#include <QRandomGenerator>

class ShowKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLeavesAReadableShow()
    {
        const QString path = showFolder() + QStringLiteral("/show.json");
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        for (int round = 0; round < 30; ++round) {
            QProcess child;
            child.start(QStringLiteral(SHOW_HELPER_PATH), {QStringLiteral("saveloop")});
            QVERIFY(child.waitForStarted(5000));
            QVERIFY(child.waitForReadyRead(20000));
            QCOMPARE(child.readLine().trimmed(), QByteArray("saving"));
            QTest::qSleep(int(random.bounded(60)));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(5000));

            const auto show = ShowFile::read(path);
            QVERIFY2(show, qPrintable(QStringLiteral("round %1: show.json does not read").arg(round)));
            QCOMPARE(show->scenes.size(), 200);
        }
        // No start found a damaged file to back up.
        QCOMPARE(QDir(showFolder()).entryList({"*defekt*"}, QDir::Files), QStringList());
        qInfo() << "files left:" << QDir(showFolder()).entryList(QDir::Files);
    }
};

ORVELLA_SHOW_TEST_MAIN(ShowKillTest)
#include "tst_showkill.moc"
