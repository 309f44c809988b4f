// A Full-HD still uploaded to orvella-sim on loopback, clean and under loss: wall time
// from uploadStill() to the switcher's completion, and the simulator's MD5 verdict.
//   bench_link_upload [runs=5]
// Scenarios: clean link; 2 % of our datagrams lost on the way to the switcher; 2 % lost
// each way. Every run uses its own seed, so a failure can be replayed with --seed.
#include "ATEMConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Runs a nested event loop, so timers and queued events of this thread are still delivered during
// the wait; a plain sleep would hold them up.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks before the first pause, so a condition that already holds costs no wait. The last call
// decides the result, so done() runs again after it has turned true and must bear that. Times
// taken around this carry the 2 ms polling step.
template <typename F>
bool waitUntil(int ms, F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        spin(2);
    return done();
}

struct Outcome
{
    // Stays negative when no upload was started; main() then counts the run as failed and leaves
    // it out of the times.
    double seconds = -1;
    bool md5ok = false;
    QString message;
    LinkCore::Counters sent; // during the upload
};

Outcome uploadOnce(const QStringList &faults, int seed, const QByteArray &data, const QByteArray &hash)
{
    QProcess sim;
    sim.start(QStringLiteral(ORVELLA_SIM_PATH), QStringList{"--port", "0", "--seed", QString::number(seed)} + faults);
    if (!sim.waitForReadyRead(5000))
        return {};
    const QString address = QString::fromUtf8(sim.readLine().trimmed()).section(u' ', 1);

    Outcome out;
    {
        ATEMConnection atem;
        atem.connectTo(address);
        if (!waitUntil(10000, [&] { return atem.status().kind == LinkStatus::connected; })) {
            out.message = QStringLiteral("not connected");
        } else {
            QElapsedTimer clock;
            clock.start();
            // Taken once the link is up, so the difference below leaves out the datagrams of
            // connecting.
            const LinkCore::Counters before = atem.counters();
            if (atem.uploadStill(data, hash, 0, QStringLiteral("bench"))) {
                waitUntil(120000, [&] { return !atem.uploadProgress().has_value(); });
                out.seconds = double(clock.nsecsElapsed()) / 1e9;
                out.message = atem.uploadMessage().value_or(QString());
                const LinkCore::Counters after = atem.counters();
                out.sent = {after.datagrams - before.datagrams, after.resends - before.resends,
                            after.probes - before.probes};
            }
        }
    }
    // The simulator prints its verdict once the last chunk is in.
    QByteArray lines;
    // Output may arrive in pieces, so each poll appends to what came before and searches the
    // whole.
    waitUntil(3000, [&] {
        lines += sim.readAllStandardOutput();
        return lines.contains(" md5 ");
    });
    out.md5ok = lines.contains(" bytes md5 ok");
    sim.kill();
    // Reaps the killed process before the QProcess goes out of scope, which would otherwise still
    // find it running.
    sim.waitForFinished(3000);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QByteArray data(1920 * 1080 * 4, Qt::Uninitialized);
    quint32 x = 0x12345678;
    for (char &c : data) { // not compressible, not uniform
        // Unsigned overflow wraps modulo 2^32, and the fixed start gives the same picture every
        // time. The top byte is used because the low bits of such a generator repeat after short
        // cycles.
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Md5);

    const struct
    {
        const char *name;
        QStringList faults;
    } scenarios[] = {
        {"clean", {}},
        {"2 % loss towards the switcher", {"--loss-in", "0.02"}},
        {"2 % loss each way", {"--loss", "0.02"}},
        {"10 % loss each way", {"--loss", "0.10"}},
    };
    int failures = 0;
    for (const auto &s : scenarios) {
        std::vector<double> times;
        int bad = 0;
        LinkCore::Counters sent;
        for (int run = 0; run < runs; ++run) {
            const Outcome o = uploadOnce(s.faults, 1000 + run, data, hash);
            // A run passes only with a measured time, a matching checksum and the expected
            // message.
            if (o.seconds < 0 || !o.md5ok || !o.message.startsWith(QStringLiteral("Bild "))) {
                ++bad;
                std::fprintf(stderr, "  %s, seed %d: %s, md5 %s\n", s.name, 1000 + run, qPrintable(o.message),
                             o.md5ok ? "ok" : "not ok");
            }
            if (o.seconds >= 0)
                times.push_back(o.seconds);
            sent.datagrams += o.sent.datagrams;
            sent.resends += o.sent.resends;
            sent.probes += o.sent.probes;
        }
        failures += bad;
        // Sorting puts the minimum first and the maximum last. The median is the element at size /
        // 2: index 2 of 5 runs, and with 4 runs the upper of the middle two.
        std::sort(times.begin(), times.end());
        if (times.empty()) {
            std::printf("Full-HD upload, %s: no run finished\n", s.name);
            continue;
        }
        std::printf("Full-HD upload, %s, %d runs: min %.2f s, median %.2f s, max %.2f s, %d failed; "
                    "per run %.0f datagrams, %.1f resends, %.1f probes\n",
                    s.name, runs, times.front(), times[times.size() / 2], times.back(), bad,
                    double(sent.datagrams) / runs, double(sent.resends) / runs, double(sent.probes) / runs);
    }
    return failures == 0 ? 0 : 1;
}
