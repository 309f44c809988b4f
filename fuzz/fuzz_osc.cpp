// The OSC way in: the input is one datagram as it arrives from an allowed sender, and
// also the text of an allow list and of a feedback list. Checks that every command taken
// is one the desk can act on, that nothing is both taken and dropped beyond the bounds,
// that a command sent back through the encoder reads the same, and that a list that
// keeps to loopback admits no one beyond it.
#include "OscRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_osc: %s\n", what);
    std::abort();
}

QByteArray uuidPath(const QUuid &id)
{
    return "/orvella/scene/id/" + id.toByteArray(QUuid::WithoutBraces) + "/fire";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const osc::Decoded d = osc::decodePacket(datagram);
    if (d.commands.size() > osc::maxMessagesPerPacket)
        failed("more commands than the bound");
    if (datagram.size() > osc::maxDatagramBytes && !d.commands.isEmpty())
        failed("an oversized datagram was read");
    if (d.commands.isEmpty() && d.dropped.isEmpty() && !datagram.startsWith(QByteArray("#bundle\0", 8)))
        failed("a message neither taken nor dropped");
    for (const QString &why : d.dropped)
        if (why.isEmpty())
            failed("a drop without a reason");
    for (const osc::Command &c : d.commands) {
        QByteArray path;
        switch (c.kind) {
        case osc::Command::Kind::fireNumber:
            if (c.number < 1)
                failed("scene number below 1");
            path = "/orvella/scene/" + QByteArray::number(c.number) + "/fire";
            break;
        case osc::Command::Kind::fireId:
            if (c.id.isNull())
                failed("fire by a null id");
            path = uuidPath(c.id);
            break;
        case osc::Command::Kind::subscribe: continue;
        }
        const osc::Decoded again = osc::decodePacket(osc::encodeMessage(path, QList<int>{c.press ? 1 : 0}));
        if (again.commands.size() != 1 || again.commands.first().press != c.press
            || again.commands.first().number != c.number || again.commands.first().id != c.id)
            failed("encode -> decode changed a command");
    }

    const QString text = QString::fromUtf8(datagram.left(512));
    if (const auto allow = osc::AllowList::parse(text)) {
        if (allow->loopbackOnly()
            && (allow->allows(QHostAddress(QStringLiteral("192.168.10.7")))
                || allow->allows(QHostAddress(QStringLiteral("fd00::7")))))
            failed("a loopback list admits another machine");
        if (!osc::AllowList::parse(allow->text()))
            failed("a list's own text does not read back");
    }
    if (const auto targets = osc::parseTargets(text))
        for (const osc::Target &t : *targets)
            if (t.port == 0 || t.address.isNull())
                failed("a target without address or port");
    return 0;
}
