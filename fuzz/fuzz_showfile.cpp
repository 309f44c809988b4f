// Show file bytes -> ShowFile::decode. Whatever decodes must survive the round trip:
// encoding it and decoding that again gives the same show (with the two members that a
// file may leave out, "sourceNames" and "showColumns", at the values the model reads
// for them), and encoding once more gives the same bytes.
#include "ShowFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_showfile: %s\n", what);
    std::abort();
}

} // namespace

// Each run frees everything it allocated; a 16 MB quarantine (not 256 MB) still holds
// far more than that and spares touching fresh pages on every run.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<SavedShow> first = ShowFile::decode(bytes);
    if (!first)
        return 0;
    const std::optional<QByteArray> encoded = ShowFile::encode(*first);
    if (!encoded)
        failed("a decoded show does not encode");
    const std::optional<SavedShow> second = ShowFile::decode(*encoded);
    if (!second)
        failed("an encoded show does not decode");

    // The model reads a missing "sourceNames" as none and a missing "showColumns" as 4;
    // the file always writes both.
    if (!first->sourceNames)
        first->sourceNames.emplace();
    if (!first->showColumns)
        first->showColumns = 4;
    if (!(*second == *first))
        failed("decode -> encode -> decode changed the show");
    const std::optional<QByteArray> again = ShowFile::encode(*second);
    if (!again || *again != *encoded)
        failed("encoding is not a fixed point");
    return 0;
}
