// Feeds arbitrary datagrams into an established link core with a running still transfer.
// Input layout: repeated [1 byte op][2 bytes length][length bytes]; op bit 0 asks for a
// 60 ms tick after the datagram, bit 1 for a switching request.
#include "LinkCore.h"

#include <cstdint>
#include <cstdlib>

using namespace std::chrono_literals;

// The default quarantine of freed memory (256 MB) costs: each run allocates anew and
// touches fresh pages; 16 MB still holds far more than one run frees. Allocation stacks
// of 8 frames name the allocating code (a report's own stack is complete); recording 30
// took a tenth of the time. Run a crash again with ASAN_OPTIONS=malloc_context_size=30
// for the full allocation stacks.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=8";
}

namespace {

const auto start = LinkCore::Time{} + 100s;

// The state every run starts from: connected, the switcher's hello answered, a transfer
// asking for the pool lock. Made once; each run starts from a copy, so a run still
// depends on its bytes alone.
const LinkCore &prepared()
{
    static const LinkCore core = [] {
        LinkCore c([](quint32 lo, quint32) { return lo; });
        c.connectTo(QStringLiteral("127.0.0.1"), start);
        c.handleDatagram(wire::header(wire::FlagHello, 20, 0x8001, 0, 0) + QByteArray(8, '\x02'), start);
        // The picture is small on purpose. Every data packet in flight is copied into an
        // event on each retransmission, so a 4000-byte picture cut into the smallest
        // chunks the switcher may ask for (8 bytes) made hundreds of allocations per tick
        // and kept this target near 1000 runs a second. 300 bytes still needs several
        // packets for every chunk size below 300 and leaves the largest chunk a partial one.
        c.startUpload(QByteArray(300, 'x'), QByteArray(16, '\1'), 1, QStringLiteral("fuzz"), 1, start);
        (void)c.takeEvents();
        return c;
    }();
    return core;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One core and one event list for the process: assigning the prepared state reuses
    // their storage instead of building a core and its session anew for every input.
    static LinkCore core = prepared();
    static std::vector<LinkCore::Event> events;
    core = prepared();
    auto now = start;

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t op = data[at];
        const size_t len = std::min<size_t>((size_t(data[at + 1]) << 8) | data[at + 2], size - at - 3);
        const QByteArray datagram(reinterpret_cast<const char *>(data + at + 3), qsizetype(len));
        at += 3 + len;
        core.handleDatagram(datagram, now);
        if (op & 1) {
            now += 60ms;
            core.tick(now);
        }
        if (op & 2)
            core.sendReliable(switchingCommands(quint16(op), SceneTransition::mix, {{1, 2}}, std::nullopt), now);
        core.takeEvents(events);
        // Memory must stay bounded whatever arrives.
        if (core.inFlightCount() > 0x8000)
            std::abort();
    }
    // Nothing this run made stays allocated: libFuzzer takes what a run keeps for a leak
    // and runs the input again under the leak checker.
    core = prepared();
    events.clear();
    return 0;
}
