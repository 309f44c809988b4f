// The self-test's discovery and scan modes.
#include "SelfTest.h"

#include "MixerDiscovery.h"
#include "SubnetScanner.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace SelfTest {

// Finding nothing is a failure here, with status 1.
int runDiscovery()
{
    MixerDiscovery discovery;
    discovery.start();

    // Four seconds of main-loop work in 50 ms slices: Bonjour results arrive there.
    QDeadlineTimer deadline(4000, Qt::PreciseTimer);
    QEventLoop loop;
    QTimer slice;
    slice.setTimerType(Qt::PreciseTimer);
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Runs the full four seconds even after a first result, so that slower mixers are listed too.
    while (!deadline.hasExpired()) {
        // The last slice shrinks to the time left: with 30 ms to go it lasts 30 ms, not 50. The
        // lower bound of 1 covers a deadline that passes just after the check.
        slice.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
        loop.exec();
    }

    const QList<DiscoveredMixer> mixers = discovery.mixers();
    for (const DiscoveredMixer &m : mixers)
        print(QStringLiteral("found: ") + m.name + QStringLiteral(" · ") + m.host + QStringLiteral(" · ") + m.via);
    return mixers.isEmpty() ? 1 : 0;
}

// Unlike runDiscovery(), an empty result still gives status 0; the line then reads "scan: []".
int runScan()
{
    const QStringList found = SubnetScanner::scan(1.5);
    QStringList quoted;
    for (const QString &address : found)
        quoted.append(u'"' + address + u'"');
    print(QStringLiteral("scan: [") + quoted.join(QStringLiteral(", ")) + u']');
    return 0;
}

} // namespace SelfTest
