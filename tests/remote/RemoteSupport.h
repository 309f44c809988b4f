#pragma once

// What the control interface's and the OSC way's suites share: a desk over a show of
// given scenes, connected to the simulator.

#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "Preferences.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>

#include <memory>

inline void writeShow(const QByteArray &scenes)
{
    const QString dir = showFolder();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/show.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"scenes":[)" + scenes + R"(],"auxNames":{},"knownSources":[],"auxCount":2})");
}

// None when it does not connect.
inline std::unique_ptr<AppModel> connectedModel(SimProcess &sim, const QByteArray &scenes)
{
    writeShow(scenes);
    Preferences::setCommandLine({"orvella", "-connect", sim.address()});
    auto m = makeModel();
    if (!QTest::qWaitFor([&] { return m->atem()->status().kind == LinkStatus::connected; }, 10000))
        return nullptr;
    return m;
}
