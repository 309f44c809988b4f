// Micro-benchmarks of the receive path: a state packet parsed and published, a
// duplicate acknowledged, and a tick with a full in-flight table.
#include "LinkCore.h"

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {
// Gives each benchmark a core that has already taken a hello packet. The number source returns its
// first argument, so nothing varies between runs, and the events of the handshake are taken out
// before timing starts.
LinkCore established()
{
    LinkCore core([](quint32 lo, quint32) { return lo; });
    const auto now = LinkCore::Time{} + 10s;
    core.connectTo(QStringLiteral("127.0.0.1"), now);
    core.handleDatagram(wire::header(wire::FlagHello, 20, 0x8001, 0, 0) + QByteArray(8, '\x02'), now);
    core.takeEvents();
    return core;
}
} // namespace

static void StatePacket(benchmark::State &state)
{
    LinkCore core = established();
    const QByteArray body = QByteArray("\x00\x00\x00\x05", 4);
    quint16 id = 1;
    for (auto _ : state) {
        // The packet is built inside the timed loop, so its cost is part of the figure.
        core.handleDatagram(wire::reliable(0x8001, id, wire::blocks({{"PrgI", body}, {"AuxS", body}})),
                            LinkCore::Time{} + 10s);
        // A new id for each pass keeps the packet from counting as a duplicate. Ids have 15 bits:
        // 0x7FFF is followed by 0.
        id = (id + 1) & 0x7FFF;
        benchmark::DoNotOptimize(core.takeEvents());
    }
}
BENCHMARK(StatePacket);

static void DuplicatePacket(benchmark::State &state)
{
    LinkCore core = established();
    // Built once with a fixed id, so from the second pass on it is a repeat.
    const QByteArray p = wire::reliable(0x8001, 9, wire::blocks({{"PrgI", QByteArray(4, '\0')}}));
    for (auto _ : state) {
        core.handleDatagram(p, LinkCore::Time{} + 10s);
        benchmark::DoNotOptimize(core.takeEvents());
    }
}
BENCHMARK(DuplicatePacket);

static void TickWith100InFlight(benchmark::State &state)
{
    LinkCore core = established();
    // Time stands still for the whole benchmark, so the packets queued below never grow older.
    auto now = LinkCore::Time{} + 10s;
    for (int i = 0; i < 100; ++i)
        core.sendReliable({{"NOOP", {}}}, now);
    core.takeEvents();
    for (auto _ : state) {
        core.tick(now); // nothing due: the common case
        benchmark::DoNotOptimize(core.takeEvents());
    }
}
BENCHMARK(TickWith100InFlight);

BENCHMARK_MAIN();
