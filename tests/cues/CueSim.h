#pragma once

// Runs orvella-sim with its cue server on a free loopback port for one test, and
// collects the request lines it prints with --cue-log.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

class CueSim
{
public:
    explicit CueSim(const QStringList &extra = {})
    {
        m_process.setProgram(QStringLiteral(ORVELLA_SIM_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--cues"), QStringLiteral("--cue-port"),
                                           QStringLiteral("0"), QStringLiteral("--cue-log")}
                               + extra);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QDeadlineTimer deadline(10000);
        while (m_host.isEmpty() && !deadline.hasExpired()
               && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            readLines();
        }
    }
    ~CueSim() { stop(); }
    CueSim(const CueSim &) = delete;
    CueSim &operator=(const CueSim &) = delete;

    // "127.0.0.1:<port>" once listening, empty if the simulator did not come up.
    QString host() const { return m_host; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The request paths (with their status) answered so far, e.g.
    // "/api/status 200"; reads whatever the simulator printed meanwhile.
    QStringList requests()
    {
        readLines();
        return m_requests;
    }
    void clearRequests()
    {
        readLines();
        m_requests.clear();
    }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("cues: ")))
                m_host = line.mid(6);
            else if (line.startsWith(QLatin1String("cue-request: ")))
                m_requests.append(line.mid(13));
        }
    }

    QProcess m_process;
    QString m_host;
    QStringList m_requests;
};
