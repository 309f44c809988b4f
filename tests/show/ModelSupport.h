#pragma once

// What the model suites share: a discovery that never touches the network, a model
// built on it, and orvella-sim with its switcher and cue-server addresses.

#include "AppModel.h"
#include "BonjourBackend.h"
#include "MixerDiscovery.h"
#include "QuietBonjour.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <memory>

#include <signal.h>

inline MixerDiscovery *quietDiscovery()
{
    return new MixerDiscovery(std::make_unique<QuietBonjour>(),
                              [](double) { return QStringList(); });
}

inline std::unique_ptr<AppModel> makeModel()
{
    return std::make_unique<AppModel>(quietDiscovery());
}

#ifdef ORVELLA_SIM_PATH
// orvella-sim on free loopback ports. Reads its standard output line by line.
class ShowSim
{
public:
    explicit ShowSim(const QStringList &options = {})
    {
        m_process.setProgram(QStringLiteral(ORVELLA_SIM_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        const bool cues = options.contains(QStringLiteral("--cues"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && (m_switcher.isEmpty() || (cues && m_cues.isEmpty()))) {
            pump(200);
            for (const QString &line : std::as_const(m_lines)) {
                if (line.startsWith(u"switcher: "))
                    m_switcher = line.mid(10);
                else if (line.startsWith(u"cues: "))
                    m_cues = line.mid(6);
            }
        }
    }
    ~ShowSim()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool ok() const { return !m_switcher.isEmpty(); }
    QString switcher() const { return m_switcher; } // "127.0.0.1:PORT"
    QString cues() const { return m_cues; }

    // Every stdout line so far.
    QStringList lines()
    {
        pump(0);
        return m_lines;
    }
    // Waits (running the event loop) for a line that matches.
    bool waitForLine(const QRegularExpression &pattern, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        do {
            pump(0);
            for (const QString &line : std::as_const(m_lines))
                if (pattern.match(line).hasMatch())
                    return true;
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return false;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // Freezes the switcher where it stands: it answers nothing from now on, as one that
    // lost its power or its cable would.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    // And lets it go on where it stood.
    void thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }

private:
    void pump(int ms)
    {
        if (ms > 0 && !m_process.canReadLine())
            m_process.waitForReadyRead(ms);
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }

    QProcess m_process;
    QString m_switcher;
    QString m_cues;
    QStringList m_lines;
};
#endif
