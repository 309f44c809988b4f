#pragma once

// orvella-sim with its cue server on a free loopback port for one test, and the request
// lines it prints with --cue-log. Its standard error goes to the test's output.

#include "SimProcess.h"

class CueSim : public SimProcess
{
public:
    explicit CueSim(const QStringList &extra = {})
        : SimProcess(QStringList{QStringLiteral("--cues"), QStringLiteral("--cue-port"), QStringLiteral("0"),
                                 QStringLiteral("--cue-log")}
                         + extra,
                     QProcess::ForwardedErrorChannel)
    {}

    // "127.0.0.1:<port>" once listening, empty if the simulator did not come up.
    QString host() const { return cues(); }

    // The request paths (with their status) answered so far, e.g.
    // "/api/status 200"; reads whatever the simulator printed meanwhile.
    QStringList requests() { return all().mid(m_cleared); }
    void clearRequests() { m_cleared = all().size(); }

private:
    QStringList all()
    {
        QStringList requests;
        for (const QString &line : lines())
            if (line.startsWith(QLatin1String("cue-request: ")))
                requests.append(line.mid(13));
        return requests;
    }

    qsizetype m_cleared = 0;
};
