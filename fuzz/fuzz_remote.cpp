// The control interface's request rules: the input is one request as text (first byte:
// whether a token is set), "METHOD TARGET" on the first line, "Name: value" header
// lines up to an empty line, then the body. Checks that nothing fires without POST,
// nothing passes a set token without it, and every refusal has a status and a reason.
#include "RemoteRoutes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "fuzz_remote: %s\n", what);
    std::abort();
}

const QByteArray kToken = QByteArrayLiteral("s3kr1t-Token");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool tokenSet = data[0] & 1;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    remote::Request request;
    const qsizetype headEnd = text.indexOf("\n\n");
    const QByteArray head = headEnd < 0 ? text : text.first(headEnd);
    request.bodySize = headEnd < 0 ? 0 : text.size() - headEnd - 2;
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray first = lines.value(0);
    const qsizetype space = first.indexOf(' ');
    const QByteArray method = space < 0 ? first : first.first(space);
    request.method = method == "GET" ? remote::Method::get
                     : method == "POST" ? remote::Method::post
                                        : remote::Method::other;
    request.url = QUrl::fromEncoded(space < 0 ? QByteArray("/") : first.mid(space + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append({lines.at(i).first(colon), lines.at(i).mid(colon + 1).trimmed()});
    }

    const remote::Access access = tokenSet ? remote::Access(kToken) : remote::Access();
    const remote::Route r = remote::route(request, access);
    using Kind = remote::Route::Kind;

    if (r.kind == Kind::answer) {
        if (r.status < 400 || r.status > 499 || r.error.isEmpty())
            failed("a refusal without a client-error status or a reason");
        if (r.status == 405 && r.allow.isEmpty())
            failed("405 without Allow");
        return 0;
    }
    if ((r.kind == Kind::fireNumber || r.kind == Kind::fireId) && request.method != remote::Method::post)
        failed("a fire without POST");
    if (remote::header(request, "Origin"))
        failed("a request from a web page admitted");
    if (request.bodySize > remote::maxBodyBytes)
        failed("a large body admitted");
    if (tokenSet && remote::presentedToken(request) != kToken)
        failed("admitted without the token");
    return 0;
}
