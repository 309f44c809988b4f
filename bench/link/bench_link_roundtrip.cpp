// Round trip from perform() to the mirrored program change against orvella-sim on
// loopback (p50/p99 over 1000 switches), and the CPU an idle connected link uses.
//   bench_link_roundtrip [switches=1000] [idleSeconds=60]
#include "ATEMConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

// Counts all threads of the process, so work done off the main thread is included.
static double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Keeps events flowing during the pause; the link's signals would not be handled in a plain sleep.
static void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int switches = argc > 1 ? atoi(argv[1]) : 1000;
    const int idleSeconds = argc > 2 ? atoi(argv[2]) : 60;

    QProcess sim;
    sim.start(QStringLiteral(ORVELLA_SIM_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    sim.waitForReadyRead(5000);
    const QString address = QString::fromUtf8(sim.readLine().trimmed()).section(u' ', 1);

    ATEMConnection atem;
    atem.connectTo(address);
    QElapsedTimer wait;
    wait.start();
    while (atem.status().kind != LinkStatus::connected && wait.elapsed() < 5000)
        spin(10);
    if (atem.status().kind != LinkStatus::connected) {
        std::fprintf(stderr, "not connected to %s\n", qPrintable(address));
        return 1;
    }

    std::vector<double> ms;
    ms.reserve(size_t(switches));
    QElapsedTimer clock;
    quint16 target = 0;
    QEventLoop loop;
    // Only the awaited program ends the wait; a change to another one is ignored.
    QObject::connect(&atem, &ATEMConnection::programChanged, &loop, [&] {
        if (atem.program() == target)
            loop.quit();
    });
    QTimer guard; // a lost answer must not hang the run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    int lost = 0;
    for (int i = 0; i < switches; ++i) {
        // From input 4 this gives 4 % 4 + 1 = 1; with no program known yet it also gives 1.
        target = quint16(atem.program().value_or(0) % 4 + 1); // inputs 1..4, never the current one
        clock.start();
        atem.perform(target, SceneTransition::cut, {});
        guard.start(2000);
        loop.exec();
        guard.stop();
        // An unanswered switch is counted, but its 2 s or so stay among the samples and raise the
        // upper figures.
        if (atem.program() != target)
            ++lost;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // The percentiles are read by position, which needs sorted samples: of 1000, index 500 is p50
    // and index 990 is p99.
    std::sort(ms.begin(), ms.end());
    std::printf("round trip perform -> program, %d switches: p50 %.3f ms, p99 %.3f ms, max %.3f ms, %d unanswered\n",
                switches, ms[ms.size() / 2], ms[size_t(double(ms.size()) * 0.99)], ms.back(), lost);

    const double cpu0 = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    spin(idleSeconds * 1000);
    // The difference leaves out the CPU time of the switches before: 0.06 s used over 60 s prints
    // as 0.100 %.
    const double used = cpuSeconds() - cpu0;
    std::printf("idle connected link over %.1f s: %.3f s CPU = %.3f %% of one core\n", idle.elapsed() / 1000.0, used,
                100.0 * used / (idle.elapsed() / 1000.0));
    sim.kill();
    sim.waitForFinished();
    return 0;
}
