// Feeds arbitrary datagrams into an established link core with a running still transfer.
// Input layout: repeated [1 byte op][2 bytes length][length bytes]; op bit 0 asks for a
// 60 ms tick after the datagram, bit 1 for a switching request.
#include "LinkCore.h"

#include <cstdint>
#include <cstdlib>

using namespace std::chrono_literals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LinkCore core([](quint32 lo, quint32) { return lo; });
    auto now = LinkCore::Time{} + 100s;
    core.connectTo(QStringLiteral("127.0.0.1"), now);
    core.handleDatagram(wire::header(wire::FlagHello, 20, 0x8001, 0, 0) + QByteArray(8, '\x02'), now);
    core.startUpload(QByteArray(4000, 'x'), QByteArray(16, '\1'), 1, QStringLiteral("fuzz"), 1, now);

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
        (void)core.takeEvents();
        // Memory must stay bounded whatever arrives.
        if (core.inFlightCount() > 0x8000)
            std::abort();
    }
    return 0;
}
