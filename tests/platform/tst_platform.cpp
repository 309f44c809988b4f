// The calls behind platform/Platform.h, as this system's implementation makes them.
#include "Platform.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Ended: no such process, or a zombie nobody reaps (a container's first process may not).
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

} // namespace

class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    // The practice switcher must not outlive the program, not even a kill of it.
    void childEndsWhenItsParentIsKilled()
    {
#ifndef Q_OS_LINUX
        QSKIP("no parent-death tie on this system");
#endif
        QProcess parent;
        parent.start(QStringLiteral(PLATFORM_PARENT_PATH), {});
        QVERIFY(parent.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += parent.readAllStandardOutput()).contains('\n'), 5000);
        QVERIFY2(out.startsWith("child "), out.constData());
        const qint64 child = out.mid(6).trimmed().toLongLong();
        QVERIFY(child > 1);
        struct Reaper // a child left over by a failure does not sleep on
        {
            qint64 pid;
            ~Reaper()
            {
                if (!ended(pid))
                    ::kill(pid_t(pid), SIGKILL);
            }
        } reaper{child};
        QVERIFY(!ended(child));

        parent.kill();
        QVERIFY(parent.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(ended(child), 5000);
    }

    void datagramSocketIsNotInherited()
    {
        const int fd = platform::datagramSocket();
        QVERIFY(fd >= 0);
        const int flags = ::fcntl(fd, F_GETFD);
        ::close(fd);
        QVERIFY(flags >= 0 && (flags & FD_CLOEXEC));
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
