// Hand-typed host text (UTF-8) through every path that reads it: the switcher address
// (trimmed as the picker and the link trim it, split by parseHostText, opened by the
// link core, read as an IP address by the picker) and the cue application's address.
#include "HostText.h"
#include "LinkCore.h"
#include "RolavoClient.h"
#include "ShowScene.h"
#include "SwitcherState.h"

#include <QHostAddress>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

using namespace std::chrono_literals;

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_hosttext: %s\n", what);
    std::abort();
}

void checkSplit(const QString &text)
{
    const HostAndPort hp = parseHostText(text);
    if (hp == HostAndPort{text, 9910})
        return;
    // Split: the text is exactly host ':' digits, the digits being the port.
    const QString rest = text.mid(hp.host.size());
    if (!text.startsWith(hp.host) || !rest.startsWith(u':') || rest.size() < 2 || rest.size() > 6)
        failed("parseHostText split off something that is not ':port'");
    bool ok = false;
    if (rest.mid(1).toUInt(&ok) != hp.port || !ok || hp.host.contains(u':'))
        failed("parseHostText port differs from the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Switcher: picker trims blanks, the connection trims horizontal space, the core splits.
    const QString picked = trimBlanks(typed);
    const QString host = switcher::trimHorizontal(picked);
    checkSplit(typed);
    checkSplit(host);
    if (!host.isEmpty()) {
        LinkCore core([](quint32 lo, quint32) { return lo; });
        core.connectTo(host, LinkCore::Time{} + 100s);
        bool opened = false;
        for (const LinkCore::Event &e : core.takeEvents()) {
            if (const auto *open = std::get_if<LinkCore::OpenSocket>(&e)) {
                const HostAndPort want = parseHostText(host);
                if (open->host != want.host || open->port != want.port)
                    failed("the link opens another address than the text names");
                opened = true;
            }
        }
        if (!opened)
            failed("the link opened no socket");
        // The picker's "outside the local networks" check reads the host as an address.
        const QHostAddress address(parseHostText(picked).host);
        bool ok = false;
        (void)address.toIPv4Address(&ok);
        (void)address.isLoopback();
    }

    // Cue application: any valid answer is http(s) to a host, with a port, at the path.
    const QString path = QStringLiteral("/api/status");
    if (const std::optional<QUrl> url = RolavoClient::urlFor(typed, path)) {
        if (!url->isValid() || url->host().isEmpty() || url->port() < 0
            || (url->scheme() != u"http" && url->scheme() != u"https"))
            failed("the cue address is not http(s) to a host and port");
        if (url->path(QUrl::FullyEncoded) != path || url->hasQuery() || url->hasFragment())
            failed("the cue address has another path");
    }
    return 0;
}
