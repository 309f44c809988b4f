#pragma once

// A throw-away network lab for the root-only suites: network namespaces with unique
// names, processes started inside them, and a cleanup that always runs (processes by
// their pid, then the namespaces). Nothing here ever touches the machine's own interfaces.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

class NetnsLab
{
public:
    // Why namespaces cannot be used here, or an empty text when they can.
    static QString unavailable()
    {
        if (geteuid() != 0)
            return QStringLiteral("needs root for network namespaces (runs in CI)");
        for (const char *tool : {"ip", "unshare", "nsenter"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("needs the tool %1").arg(QString::fromLatin1(tool));
        }
        return {};
    }

    NetnsLab() = default;
    NetnsLab(const NetnsLab &) = delete;
    NetnsLab &operator=(const NetnsLab &) = delete;
    ~NetnsLab() { cleanup(); }

    // A new namespace with its loopback up; the name is unique to this process and call.
    QString addNamespace(const QString &role)
    {
        static int serial = 0;
        const QString name = QStringLiteral("orvd-%1-%2-%3").arg(getpid()).arg(++serial).arg(role);
        if (!run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), name}))
            return {};
        m_namespaces.append(name);
        if (!ip(name, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
            return {};
        return name;
    }

    // `ip -n <ns> args...`
    bool ip(const QString &ns, const QStringList &args)
    {
        return run(QStringList{QStringLiteral("ip"), QStringLiteral("-n"), ns} + args);
    }

    // Runs a command to its end; true when it exited with status 0.
    bool run(const QStringList &command, QByteArray *output = nullptr, int timeoutMs = 15000, int *exitCode = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            qWarning("timed out: %s", qPrintable(command.join(u' ')));
            return false;
        }
        const QByteArray out = p.readAll();
        if (output)
            *output = out;
        if (exitCode)
            *exitCode = p.exitCode();
        const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && !exitCode)
            qWarning("failed: %s: %s", qPrintable(command.join(u' ')), out.constData());
        return ok;
    }

    // Starts a long-running process; it is ended at cleanup if it is still there.
    QProcess *start(const QStringList &command)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(command.first(), command.mid(1));
        if (!p->waitForStarted(5000))
            return nullptr;
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    // Waits until `p` has written `text`; false when it ends or time runs out first.
    bool waitForOutput(QProcess *p, const QByteArray &text, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            m_output[p] += p->readAll();
            if (m_output[p].contains(text))
                return true;
            if (deadline.hasExpired() || p->state() == QProcess::NotRunning)
                return false;
            p->waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        }
    }

    // Everything `p` has written so far.
    QByteArray output(QProcess *p)
    {
        m_output[p] += p->readAll();
        return m_output[p];
    }

    // Ends one process started here (TERM, then KILL).
    static void stop(QProcess *p)
    {
        if (p->state() == QProcess::NotRunning)
            return;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }

    void cleanup()
    {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
            stop(it->get());
        m_processes.clear();
        m_output.clear();
        for (const QString &ns : std::as_const(m_namespaces)) {
            // Anything still inside (daemons that forked) was started by this lab.
            QByteArray pids;
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("pids"), ns}, &pids);
            for (const QByteArray &pid : pids.split('\n')) {
                bool ok = false;
                const int n = pid.trimmed().toInt(&ok);
                if (ok && n > 1)
                    ::kill(n, SIGKILL);
            }
            if (!pids.trimmed().isEmpty())
                QTest::qWait(200);
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), ns});
        }
        m_namespaces.clear();
    }

private:
    QStringList m_namespaces;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QHash<QProcess *, QByteArray> m_output;
};
