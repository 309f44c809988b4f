// One window per data folder: the real program started again while its window runs.
#include "TestHome.h"

#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// Checks that a second start on the same data folder hands over to the running window and exits,
// and that a killed window does not block the next one. startWindow() leaves a process running,
// runOnce() waits for one to end, and lockHolder() tells which process owns the folder. The test
// is one long sequence, because each step relies on the window and lock left by the step before.
const QStringList windowArguments{"-testLoopbackOnly", "true", "-rolavoHost", "127.0.0.1:9"};

// The offscreen platform lets the window run without a display. The logging rule turns on the
// debug category whose "window raised" message the test looks for on standard error.
std::unique_ptr<QProcess> startWindow()
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvella.instance.debug=true"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(ORVELLA_APP_PATH), windowArguments);
    return p;
}

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
};

Run runOnce(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(ORVELLA_APP_PATH), arguments);
    Run r;
    // A crash also ends the process, so a normal exit is required as well before the run counts as
    // finished.
    r.finished = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit;
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// The pid the folder's lock names (0 while there is none).
qint64 lockHolder()
{
    // This object only reads the lock's details and never locks, so asking does not compete with
    // the programs under test.
    QLockFile lock(showFolder() + QStringLiteral("/orvella.lock"));
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirst()
    {
        const QString showPath = showFolder() + QStringLiteral("/show.json");
        QDir().mkpath(showFolder());
        QFile::copy(QStringLiteral(ORVELLA_DEMO_SHOW), showPath);
        const QByteArray show = [&] {
            QFile f(showPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!show.isEmpty());

        auto first = startWindow();
        // The second start must wait until the first window owns the lock, otherwise it could win
        // the folder itself.
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), 15000);
        const QDateTime written = QFileInfo(showPath).lastModified();
        // A window may run for days: an old lock of a running holder still holds.
        QFile lockFile(showFolder() + QStringLiteral("/orvella.lock"));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        // One day is far beyond QLockFile's default stale time of 30 seconds, so a lock judged by
        // age alone would be taken over here.
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        lockFile.close();

        const Run second = runOnce(windowArguments);
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, QStringLiteral("Orvella läuft bereits\n"));
        QByteArray log;
        // Each read empties the pipe and may end in the middle of a message, so the pieces are
        // collected in log until the text is complete.
        QTRY_VERIFY((log += first->readAllStandardError()).contains("window raised"));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolder(), first->processId());
        // The unchanged time shows that the second start did not write the show file while the
        // first window had it.
        QCOMPARE(QFileInfo(showPath).lastModified(), written);

        // Help and the self-test need no window and are never turned away.
        const Run help = runOnce({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Aufruf:")));
        // The first window is still running here, so code 2 and the missing-host line prove that
        // the self-test took its own path and not the early exit with 0.
        const Run selftest = runOnce({"--selftest"});
        QCOMPARE(selftest.exitCode, 2);
        QCOMPARE(selftest.out, QStringLiteral("host= fehlt\n"));

        // A killed window leaves its lock and socket behind: the next start takes both.
        first->kill();
        // Waiting makes sure that the old process is really gone before the next start examines
        // the pid in its lock.
        first->waitForFinished();
        auto third = startWindow();
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third->processId(), 15000);
        const Run fourth = runOnce(windowArguments);
        QCOMPARE(fourth.out, QStringLiteral("Orvella läuft bereits\n"));
        // Without this, the first window's message would already satisfy the check on the third.
        log.clear();
        QTRY_VERIFY((log += third->readAllStandardError()).contains("window raised"));
        QCOMPARE(third->state(), QProcess::Running);
        third->kill();
        third->waitForFinished();

        QFile f(showPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Neither the raised windows nor the two kills may have changed a byte of the show.
        QCOMPARE(f.readAll(), show);
    }
};

ORVELLA_SHOW_TEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
