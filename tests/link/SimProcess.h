/*
 * Runs the simulator as a child process for the lifetime of the object. The constructor blocks
 * until the address line has been read or about ten seconds have passed, so a test checks ok()
 * before it uses address(). Other lines are kept for output(), and standard error stays separate
 * for stderrText().
 */
#pragma once

// Starts orvella-sim on a free loopback port and reads back where it listens.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

class SimProcess
{
public:
    explicit SimProcess(const QStringList &options = {})
    {
        m_process.setProgram(QStringLiteral(ORVELLA_SIM_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        QByteArray seen;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_address.isEmpty()) {
            // Looks for a buffered line before waiting, since waitForReadyRead reports new data
            // only and would miss lines that have already arrived.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(200))
                continue;
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                // "switcher: " is ten characters long, hence mid(10).
                if (line.startsWith("switcher: "))
                    m_address = QString::fromUtf8(line.mid(10));
                else
                    m_output.append(QString::fromUtf8(line));
            }
        }
    }
    ~SimProcess()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool ok() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; } // "127.0.0.1:PORT"
    // Hands out what has arrived since the last call; a caller that needs the whole text must add
    // the pieces up.
    QString stderrText() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // Lines the simulator printed after its address line.
    QStringList output()
    {
        while (m_process.canReadLine())
            m_output.append(QString::fromUtf8(m_process.readLine().trimmed()));
        return m_output;
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_output;
};
