/*
 * Reads one HTTP request from the bytes of a connection as they arrive and refuses what is
 * malformed, too large or not supported. feed() scans the raw header bytes, runs Beast's parser
 * over its buffer and, once the header is done, has checkHeader() judge it and fill m_request. The
 * state goes from reading to complete or refused and stays there, so later input changes nothing.
 * httpResponse() and its helpers write the answers, each of which closes its connection.
 */
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "RequestReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace remote {

namespace http = boost::beast::http;

// The type is complete only from here on, which is why the destructor is defined further down: the
// unique_ptr needs the whole type to delete it.
struct RequestReader::Parser
{
    http::request_parser<http::string_body> p;
};

namespace {

// A code without a phrase of its own, such as 500, gets "Error". Clients go by the number, so the
// status line still holds.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 426: return "Upgrade Required";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(QByteArrayView text)
{
    // all_of() is true for an empty range, so emptiness is tested first: no digits are not a
    // number.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// uri-host [":" port], as RFC 3986 has them: an IP literal in brackets, or a name or
// IPv4 address of unreserved characters. Userinfo, paths and spaces are refused.
bool hostFieldValid(QByteArrayView host)
{
    QByteArrayView port;
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        // At least two characters must stand between the brackets: "[::]" closes at index 3 and
        // passes, "[:]" closes at 2. A missing bracket gives -1 and fails as well.
        if (close < 3)
            return false;
        for (char c : host.sliced(1, close - 1))
            if (!(isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
        const QByteArrayView rest = host.sliced(close + 1);
        if (rest.isEmpty())
            return true;
        if (!rest.startsWith(':'))
            return false;
        port = rest.sliced(1);
    } else {
        // The first colon splits the field, so a second one lands in the port and fails the digit
        // test. A bare "::1" has an empty name and is refused too.
        const qsizetype colon = host.indexOf(':');
        const QByteArrayView name = colon < 0 ? host : host.first(colon);
        if (name.isEmpty())
            return false;
        for (char c : name)
            if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_'
                  || c == '~'))
                return false;
        if (colon < 0)
            return true;
        port = host.sliced(colon + 1);
    }
    // An empty port is allowed, as in "localhost:". Otherwise up to five digits pass; the range is
    // not tested.
    return port.size() <= 5 && std::all_of(port.begin(), port.end(), isDigit);
}

QByteArray bytes(boost::beast::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

QByteArray errorBody(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
}

#ifndef ORVELLA_VERSION
// Must be a string literal, as serverName() joins it to another literal at compile time.
#define ORVELLA_VERSION "0"
#endif

QByteArray serverName()
{
    return QByteArrayLiteral("Orvella/" ORVELLA_VERSION);
}

// Names and values in extra are written as they are, so a caller must not pass line breaks: one
// would start a new header field.
QByteArray httpResponse(int status, const QByteArray &body, const HeaderList &extra, const QByteArray &contentType)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Server: " + serverName() + "\r\n";
    // The length counts bytes, not characters, so an umlaut in UTF-8 counts as two. no-store
    // matters because a cached state or scene list would soon be out of date.
    out += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &[name, value] : extra)
        out += name + ": " + value + "\r\n";
    return out + "\r\n" + body;
}

RequestReader::RequestReader() : m_parser(std::make_unique<Parser>())
{
    // Going over these limits comes back from put() as header_limit or body_limit, which feed()
    // answers with 413.
    m_parser->p.header_limit(std::uint32_t(maxRequestBytes));
    m_parser->p.body_limit(std::uint64_t(maxBodyBytes));
    // The header is checked on its own before any of the body is taken.
    m_parser->p.eager(false);
}

RequestReader::~RequestReader() = default;

// A refusal is final: feed() returns at once in any state but reading. The buffered bytes are
// dropped, as nothing will parse them.
RequestReader::State RequestReader::refuse(int status, const QString &reason)
{
    m_state = State::refused;
    m_status = status;
    m_reason = reason;
    m_buffer.clear();
    return m_state;
}

RequestReader::State RequestReader::feed(QByteArrayView input)
{
    if (m_state != State::reading || input.isEmpty())
        return m_state;
    m_started = true;
    m_buffer.append(input);

    // A line that begins with a space or tab continues the one before (obs-fold):
    // senders must not, and a proxy in front may read it otherwise than we would. Looked
    // for in the raw bytes as they come, up to the blank line that ends the header.
    for (char c : input) {
        if (m_headEnded)
            break;
        if ((c == ' ' || c == '\t') && (m_recent & 0xff) == '\n')
            return refuse(400, QStringLiteral("Gefaltete Kopfzeilen sind nicht erlaubt"));
        // Holds the latest bytes with the newest lowest; 0x0d0a0d0a is CR LF CR LF, the blank
        // line. As a member it outlives the call, so a line end in one input and the space in the
        // next are still seen together.
        m_recent = (m_recent << 8) | quint8(c);
        m_headEnded = m_recent == 0x0d0a0d0a;
    }

    auto &p = m_parser->p;
    // With eager off, put() stops once the header is complete and leaves the rest in the buffer,
    // so it is called again for the body.
    for (;;) {
        boost::beast::error_code ec;
        const std::size_t used = p.put(boost::asio::const_buffer(m_buffer.constData(), std::size_t(m_buffer.size())),
                                       ec);
        m_buffer.remove(0, qsizetype(used));
        // Not a failure: the request is not all there yet, and the unused bytes wait for the next
        // input.
        if (ec == http::error::need_more)
            break;
        if (ec == http::error::header_limit || ec == http::error::body_limit || ec == http::error::buffer_overflow)
            return refuse(413, QStringLiteral("Anfrage zu groß"));
        if (ec == http::error::bad_content_length)
            return refuse(400, QStringLiteral("Content-Length ungültig"));
        if (ec == http::error::bad_transfer_encoding || ec == http::error::bad_chunk
            || ec == http::error::bad_chunk_extension)
            return refuse(400, QStringLiteral("Transfer-Encoding ungültig"));
        if (ec == http::error::bad_method || ec == http::error::bad_target || ec == http::error::bad_version)
            return refuse(400, QStringLiteral("Anfragezeile ungültig"));
        if (ec)
            return refuse(400, QStringLiteral("Kopfzeile ungültig"));
        // Runs once, before a further put() takes any body. When checkHeader() returns false it
        // has already set the refused state and its reason.
        if (p.is_header_done() && !m_headerChecked) {
            m_headerChecked = true;
            if (!checkHeader())
                return m_state;
        }
        if (p.is_done()) {
            // Only the size of the body is passed on. Bytes after the end of the request are
            // dropped with the buffer, so a second request sent along is not read.
            m_request.bodySize = qint64(p.get().body().size());
            m_buffer.clear();
            m_state = State::complete;
            return m_state;
        }
        // Neither progress nor an error: without this break the loop would spin on the same bytes.
        if (used == 0)
            break;
    }
    if (m_buffer.size() > maxRequestBytes)
        return refuse(413, QStringLiteral("Anfrage zu groß"));
    return m_state;
}

bool RequestReader::checkHeader()
{
    const auto &m = m_parser->p.get();
    const auto fail = [this](int status, const QString &reason) {
        refuse(status, reason);
        return false;
    };
    // Beast gives the version as major * 10 + minor, so 11 is HTTP/1.1.
    if (m.version() != 10 && m.version() != 11)
        return fail(505, QStringLiteral("Nur HTTP/1.0 und HTTP/1.1"));

    int hosts = 0;
    int lengths = 0;
    QByteArray host;
    QByteArray length;
    for (const auto &field : m) {
        // With this field refused outright, Content-Length alone decides how long the body is.
        if (field.name() == http::field::transfer_encoding)
            return fail(501, QStringLiteral("Transfer-Encoding wird nicht angenommen"));
        if (field.name() == http::field::host) {
            ++hosts;
            host = bytes(field.value());
        } else if (field.name() == http::field::content_length) {
            ++lengths;
            length = bytes(field.value());
        }
        m_request.headers.append({bytes(field.name_string()), bytes(field.value())});
    }
    // One length, as digits: a list or a second field is how a body is smuggled.
    if (lengths > 1 || (lengths == 1 && !allDigits(length)))
        return fail(400, QStringLiteral("Content-Length ungültig"));
    // Leading zeros go first, so "0000012" counts as 12 while "0" stays. More than six digits
    // after that are refused unconverted, so toLongLong() cannot overflow.
    while (length.size() > 1 && length.startsWith('0'))
        length.remove(0, 1);
    if (lengths == 1 && (length.size() > 6 || length.toLongLong() > maxBodyBytes))
        return fail(413, QStringLiteral("Anfrage zu groß"));
    // A missing Host field is refused like a doubled one, for HTTP/1.0 too, although that version
    // does not demand it.
    if (hosts != 1)
        return fail(400, QStringLiteral("Genau ein Host-Feld nötig"));
    if (!hostFieldValid(host))
        return fail(400, QStringLiteral("Host-Feld ungültig"));

    // origin-form, or absolute-form naming the host the Host field names.
    QByteArray target = bytes(m.target());
    if (target.size() > 7 && QByteArrayView(target).first(7).compare("http://", Qt::CaseInsensitive) == 0) {
        const QByteArray rest = target.mid(7);
        qsizetype end = rest.size();
        for (char stop : {'/', '?', '#'})
            if (const qsizetype at = rest.indexOf(stop); at >= 0)
                end = std::min(end, at);
        // Compared as text with its port, so "localhost" and "localhost:80" count as different
        // hosts; only upper and lower case are taken as equal.
        if (QByteArrayView(rest).first(end).compare(host, Qt::CaseInsensitive) != 0)
            return fail(400, QStringLiteral("Anfrageziel nennt einen anderen Rechner"));
        target = rest.mid(end);
        if (!target.startsWith('/'))
            target.prepend('/');
    } else if (!target.startsWith('/')) {
        return fail(400, QStringLiteral("Anfrageziel ungültig"));
    }
    // "//x" would read as a host, even an empty one: only a path is a target here.
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.host().isEmpty() || !url.path().startsWith(u'/'))
        return fail(400, QStringLiteral("Anfrageziel ungültig"));
    m_request.url = url;
    m_request.method = m.method() == http::verb::get    ? Method::get
                       : m.method() == http::verb::post ? Method::post
                                                        : Method::other;

    // A WebSocket is asked for with Upgrade: websocket; its handshake fields are
    // checked here so that a broken one is answered like any other refusal.
    const auto upgrade = header(m_request, "Upgrade");
    m_webSocket = upgrade && upgrade->trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
    // A broken handshake is only noted in m_webSocketProblem and the header still passes, so the
    // caller can answer it once it knows the address. 400 goes before 426: the version counts only
    // when the rest is right.
    if (m_webSocket) {
        const QByteArray key = header(m_request, "Sec-WebSocket-Key").value_or(QByteArray()).trimmed();
        const QByteArray connection = header(m_request, "Connection").value_or(QByteArray()).toLower();
        bool connectionUpgrade = false;
        // The field is a list, so "keep-alive, Upgrade" counts as well; it was put in lower case
        // above.
        for (const QByteArray &token : connection.split(','))
            connectionUpgrade |= token.trimmed() == "upgrade";
        m_webSocketKey = key;
        // A key is 16 bytes, which Base64 writes as 24 characters with padding. The length alone
        // would let through text that does not decode, so both are tested.
        if (m.method() != http::verb::get || m.version() != 11 || !connectionUpgrade || key.size() != 24
            || QByteArray::fromBase64(key, QByteArray::AbortOnBase64DecodingErrors).size() != 16)
            m_webSocketProblem = 400;
        else if (header(m_request, "Sec-WebSocket-Version").value_or(QByteArray()).trimmed() != "13")
            m_webSocketProblem = 426;
    }
    return true;
}

} // namespace remote
