// The control interface's requests. First byte: bit 0 whether a token is set, bit 1
// which path. Rules only: the rest is one request as text, "METHOD TARGET" on the first
// line, "Name: value" header lines up to an empty line, then the body. Raw: the rest is
// the bytes of a connection, read strictly (RequestReader) in pieces whose sizes come
// from bits 2-7, then, once complete, given to the rules. Checks that nothing fires
// without POST, nothing but the show panel's files passes a set token without it, every
// refusal has a status and a reason, a read request keeps the framing rules (one
// length, no transfer coding, one Host, a small body), and reading in pieces decides as
// reading at once does.
#include "RemoteRoutes.h"
#include "RequestReader.h"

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

void checkRoute(const remote::Request &request, bool tokenSet);

int countHeader(const remote::Request &request, QByteArrayView name)
{
    int n = 0;
    for (const auto &[key, value] : request.headers)
        n += QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0;
    return n;
}

void fuzzRaw(const QByteArray &bytes, int piece, bool tokenSet)
{
    remote::RequestReader whole;
    whole.feed(bytes);
    remote::RequestReader pieces;
    for (qsizetype at = 0; at < bytes.size() && pieces.state() == remote::RequestReader::State::reading; at += piece)
        pieces.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(piece, bytes.size() - at)));
    // The parser may find a broken request line early when it sees it in one piece, and
    // only with the whole header otherwise: "still reading" against "refused" is fine.
    using State = remote::RequestReader::State;
    const bool decided = whole.state() != State::reading && pieces.state() != State::reading;
    const bool oneComplete = whole.state() == State::complete || pieces.state() == State::complete;
    if ((decided || oneComplete) && (whole.state() != pieces.state() || whole.status() != pieces.status())) {
        std::fprintf(stderr, "at once: state %d status %d %s; in pieces of %d: state %d status %d %s\n",
                     int(whole.state()), whole.status(), qPrintable(whole.reason()), piece, int(pieces.state()),
                     pieces.status(), qPrintable(pieces.reason()));
        failed("reading in pieces decided otherwise than reading at once");
    }

    if (whole.state() == State::refused) {
        if (whole.status() < 400 || whole.status() > 505 || whole.reason().isEmpty())
            failed("a refused request without an error status or a reason");
        return;
    }
    if (whole.state() != State::complete)
        return;
    const remote::Request &request = whole.request();
    if (pieces.request().url != request.url || pieces.request().method != request.method
        || pieces.request().headers != request.headers || pieces.request().bodySize != request.bodySize)
        failed("reading in pieces read another request");
    if (countHeader(request, "Transfer-Encoding") != 0)
        failed("a transfer coding admitted");
    if (countHeader(request, "Content-Length") > 1)
        failed("two lengths admitted");
    if (countHeader(request, "Host") != 1)
        failed("a request without exactly one Host admitted");
    if (request.bodySize > remote::maxBodyBytes)
        failed("a large body read");
    if (!request.url.isValid() || !request.url.path().startsWith(u'/'))
        failed("a target that is no path admitted");
    checkRoute(request, tokenSet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool tokenSet = data[0] & 1;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 2) {
        fuzzRaw(text, 1 + (data[0] >> 2), tokenSet);
        return 0;
    }

    remote::Request request;
    const qsizetype headEnd = text.indexOf("\n\n");
    const QByteArray head = headEnd < 0 ? text : text.first(headEnd);
    request.bodySize = headEnd < 0 ? 0 : text.size() - headEnd - 2;
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray first = lines.value(0);
    const qsizetype space = first.indexOf(' ');
    const QByteArray method = space < 0 ? first : first.first(space);
    request.method = method == "GET"    ? remote::Method::get
                     : method == "POST" ? remote::Method::post
                                        : remote::Method::other;
    request.url = QUrl::fromEncoded(space < 0 ? QByteArray("/") : first.mid(space + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append({lines.at(i).first(colon), lines.at(i).mid(colon + 1).trimmed()});
    }
    checkRoute(request, tokenSet);
    return 0;
}

namespace {

void checkRoute(const remote::Request &request, bool tokenSet)
{
    const remote::Access access = tokenSet ? remote::Access(kToken) : remote::Access();
    const remote::Route r = remote::route(request, access);
    using Kind = remote::Route::Kind;

    if (r.kind == Kind::answer) {
        if (r.status < 400 || r.status > 499 || r.error.isEmpty())
            failed("a refusal without a client-error status or a reason");
        if (r.status == 405 && r.allow.isEmpty())
            failed("405 without Allow");
        return;
    }
    if ((r.kind == Kind::fireNumber || r.kind == Kind::fireId) && request.method != remote::Method::post)
        failed("a fire without POST");
    if (remote::header(request, "Origin"))
        failed("a request from a web page admitted");
    if (request.bodySize > remote::maxBodyBytes)
        failed("a large body admitted");
    // The show panel's own files hold nothing of the show and are the one thing a
    // tablet asks for before it can present the token.
    if (r.kind == Kind::panel) {
        if (request.method != remote::Method::get)
            failed("a panel file without GET");
        return;
    }
    if (tokenSet && remote::presentedToken(request) != kToken)
        failed("admitted without the token");
}

} // namespace
