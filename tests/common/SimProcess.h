#pragma once

// orvella-sim for one test: started on a free loopback port (and, with --cues, its cue
// server on another), its standard output read line by line. Every suite that needs the
// simulator starts it through this class.

#ifdef ORVELLA_SIM_PATH

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <optional>

#include <signal.h>

class SimProcess
{
public:
    // Waits up to 10 s for the switcher's address (and the cue server's, with --cues).
    // Standard error is kept for errors() unless the mode forwards it.
    explicit SimProcess(const QStringList &options = {}, QProcess::ProcessChannelMode mode = QProcess::SeparateChannels)
        : m_options(options)
    {
        m_process.setProcessChannelMode(mode);
        start(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + m_options);
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool ok() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; } // the switcher, "127.0.0.1:PORT"
    quint16 port() const { return quint16(m_address.section(u':', -1).toUInt()); }
    QString cues() const { return m_cues; } // the cue server, with --cues
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

    // The switcher vanishes (no goodbye), as when its power or cable goes.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // A fresh simulator on the same switcher port; false when it did not come up.
    bool restart()
    {
        const QString port = m_address.section(u':', -1);
        stop();
        m_address.clear();
        m_cues.clear();
        m_lines.clear();
        m_unread.clear();
        start(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + m_options
              + QStringList{QStringLiteral("--port"), port});
        return ok();
    }
    // Freezes the switcher where it stands: it answers nothing from now on, as one that
    // lost its power or its cable would.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    // And lets it go on where it stood.
    void thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    // Every line of standard output so far.
    QStringList lines()
    {
        pump(0);
        return m_lines;
    }
    // Waits, running the event loop, for any line so far that matches.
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
    // The next line not taken yet that starts with prefix, taken; blocks without the
    // event loop. Later lines stay for the next call.
    std::optional<QString> takeLine(const QString &prefix, int ms)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            pump(0);
            for (qsizetype i = 0; i < m_unread.size(); ++i)
                if (m_unread[i].startsWith(prefix))
                    return m_unread.takeAt(i);
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        }
    }
    // Standard error since the last call (the trace, with --trace).
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    void start(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(ORVELLA_SIM_PATH));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        const bool cues = m_options.contains(QStringLiteral("--cues"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning
               && (m_address.isEmpty() || (cues && m_cues.isEmpty()))) {
            pump(200);
            if (m_address.isEmpty())
                if (const auto line = take(QStringLiteral("switcher: ")))
                    m_address = line->mid(10);
            if (m_cues.isEmpty())
                if (const auto line = take(QStringLiteral("cues: ")))
                    m_cues = line->mid(6);
        }
    }
    std::optional<QString> take(const QString &prefix)
    {
        for (qsizetype i = 0; i < m_unread.size(); ++i)
            if (m_unread[i].startsWith(prefix))
                return m_unread.takeAt(i);
        return std::nullopt;
    }
    void pump(int ms)
    {
        if (ms > 0 && !m_process.canReadLine())
            m_process.waitForReadyRead(ms);
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            m_lines.append(line);
            m_unread.append(line);
        }
    }

    QStringList m_options;
    QProcess m_process;
    QString m_address;
    QString m_cues;
    QStringList m_lines;  // every line
    QStringList m_unread; // the lines takeLine has not taken (nor the address lines)
};

#endif
