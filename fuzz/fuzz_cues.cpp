// One HTTP body -> the cue list decoder and the cue status decoder, as the cue client
// calls them; every cue is also turned into what QML sees and into its start request.
#include "RolavoClient.h"
#include "RolavoCue.h"

#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_cues: %s\n", what);
    std::abort();
}

// The start request of a cue reaches "/api/play/<one segment>" and nothing else, also
// after the dot segments of the address are resolved. (An empty id gives "/api/play/",
// which the cue application answers as unknown.)
void checkPlayPath(const QString &id)
{
    const std::optional<QString> path = RolavoClient::playPath(id);
    if (!path) {
        if (id != u"." && id != u"..")
            failed("a cue id has no start request");
        return;
    }
    const std::optional<QUrl> url = RolavoClient::urlFor(QStringLiteral("127.0.0.1"), *path);
    if (!url)
        failed("a start request is no valid address");
    const QString resolved = url->adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
    const QString prefix = QStringLiteral("/api/play/");
    if (!resolved.startsWith(prefix) || resolved.indexOf(u'/', prefix.size()) >= 0 || url->hasQuery()
        || url->hasFragment())
        failed("a cue id reaches another path");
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
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    const RolavoStatus status = RolavoStatus::decode(body);
    if (status.title && status.title->isEmpty())
        failed("an empty title counts as a title");

    const std::optional<QList<RolavoCue>> cues = decodeCueList(body);
    if (!cues)
        return 0;
    size_t hashes = 0;
    for (const RolavoCue &cue : *cues) {
        const QVariantMap map = cue.toVariantMap();
        if (map.value(QStringLiteral("id")).toString() != cue.id || map.size() != 7)
            failed("the QML map differs from the cue");
        if (!cue.label().endsWith(cue.title))
            failed("the label lost the title");
        hashes ^= qHash(cue);
        checkPlayPath(cue.id);
    }
    // Decoding is repeatable (the client compares lists to skip unchanged ones).
    if (decodeCueList(body) != cues)
        failed("the same body decodes differently");
    return int(hashes & 0);
}
