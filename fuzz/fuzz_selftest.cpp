// The self-test's command line: the input is split at newlines into arguments (UTF-8;
// the program path comes first) and parsed as SelfTest::run parses it.
#include "SelfTestArgs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_selftest: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fixed first entry stands in the place of the program path. An empty input still adds one
    // empty argument, because splitting an empty string gives one empty part.
    QStringList arguments{QStringLiteral("orvella")};
    arguments += QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    const SelfTest::Options o = SelfTest::parseOptions(arguments);

    // The message counts from 1 and the field from 0, so a parsed 0 is fine and -1 is what must
    // not get through.
    if (o.player < 0)
        failed("a media player below 1");
    for (auto it = o.routes.cbegin(); it != o.routes.cend(); ++it) {
        if (it.key() < 0)
            failed("an aux output below 1");
    }
    if (o.stay && !std::isfinite(*o.stay))
        failed("stay is not a finite number");
    using Mode = SelfTest::Options::Mode;
    bool hostGiven = false;
    // Starts at 1 to skip the program path. A bare "host=" with nothing after it counts as given.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        hostGiven = hostGiven || arguments.at(i).startsWith(QStringLiteral("host="));
    if ((o.mode == Mode::switching || o.mode == Mode::upload) && !hostGiven)
        failed("a switcher mode without host=");
    if (o.mode == Mode::missingHost && hostGiven)
        failed("host= given but reported missing");
    return 0;
}
