#include "RemoteRoutes.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace remote {

namespace {

QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

Route answer(int status, const QString &error)
{
    Route r;
    r.status = status;
    r.error = error;
    return r;
}

Route wrongMethod(QByteArrayView allowed, const QString &error)
{
    Route r = answer(405, error);
    r.allow = allowed.toByteArray();
    return r;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The canonical 8-4-4-4-12 form, either case; braces and other spellings are refused.
std::optional<QUuid> canonicalUuid(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text.at(i) != u'-' : !isHexDigit(text.at(i)))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// A host that names this machine by address: an IPv4 literal, a bracketed IPv6
// literal or "localhost", each with an optional port. Names are what a page that
// rebinds its own name to this machine sends.
bool hostIsAddress(QByteArrayView host)
{
    host = host.trimmed();
    if (host.startsWith('['))
        return host.indexOf(']') > 1;
    const qsizetype colon = host.indexOf(':');
    const QByteArrayView name = colon < 0 ? host : host.first(colon);
    if (name.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    if (name.isEmpty())
        return false;
    for (char c : name)
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> header(const Request &request, QByteArrayView name)
{
    for (const auto &[key, value] : request.headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

Access::Access(QByteArrayView token)
{
    if (token.isEmpty())
        return;
    m_digest = digest(token);
    m_latin1Digest = m_digest;
    const QString text = QString::fromUtf8(token);
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; });
    if (latin1 && text.toUtf8() == token)
        m_latin1Digest = digest(text.toLatin1());
}

bool Access::admits(QByteArrayView presented) const
{
    if (m_digest.isEmpty())
        return true;
    const QByteArray other = digest(presented);
    // Both forms are always compared, so the time taken does not say which one matched.
    unsigned char utf8 = 0;
    unsigned char latin1 = 0;
    for (qsizetype i = 0; i < m_digest.size(); ++i) {
        utf8 |= static_cast<unsigned char>(m_digest.at(i) ^ other.at(i));
        latin1 |= static_cast<unsigned char>(m_latin1Digest.at(i) ^ other.at(i));
    }
    return utf8 == 0 || latin1 == 0;
}

bool Access::isOwnOrigin(QByteArrayView origin) const
{
    const QByteArray text = origin.trimmed().toByteArray().toLower();
    return !text.isEmpty() && m_ownOrigins.contains(text);
}

QList<QByteArray> ownOrigins(const QString &address, quint16 port)
{
    const QByteArray suffix = ':' + QByteArray::number(port);
    QList<QByteArray> list;
    const QString named = address.trimmed();
    if (named.isEmpty() || named.compare(u"localhost", Qt::CaseInsensitive) == 0) {
        for (const char *host : {"127.0.0.1", "localhost", "[::1]"})
            list.append("http://" + QByteArray(host) + suffix);
        return list;
    }
    // The named address as a browser writes it: IPv6 in brackets, lower case.
    const QByteArray host = named.contains(u':') ? '[' + named.toLower().toLatin1() + ']' : named.toLower().toLatin1();
    list.append("http://" + host + suffix);
    // The token is required on every address once one is named, and loopback still
    // reaches the server.
    list.append("http://127.0.0.1" + suffix);
    list.append("http://localhost" + suffix);
    return list;
}

std::optional<QByteArray> presentedToken(const Request &request)
{
    if (const auto auth = header(request, "Authorization")) {
        const QByteArray value = auth->trimmed();
        const qsizetype space = value.indexOf(' ');
        if (space > 0 && QByteArrayView(value).first(space).compare("Bearer", Qt::CaseInsensitive) == 0)
            return value.mid(space + 1).trimmed();
        return QByteArray(); // another scheme: present, but no token of ours
    }
    const QUrlQuery query(request.url);
    if (query.hasQueryItem(QStringLiteral("token")))
        return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
    return std::nullopt;
}

namespace {

Route decide(const Request &request, const Access &access)
{
    if (request.bodySize > maxBodyBytes)
        return answer(413, QStringLiteral("Anfrage zu groß"));
    // Browsers name the page a request comes from; button panels, scripts and curl do
    // not. No other site's page may fire a scene or read the show; the show panel that
    // this server serves itself may.
    const auto origin = header(request, "Origin");
    if (origin && !access.isOwnOrigin(*origin))
        return answer(403, QStringLiteral("Aufrufe aus Webseiten sind gesperrt"));

    // The show panel's files hold nothing of the show: a tablet opens them before its
    // script can present the token (it travels in the address's fragment, which the
    // browser never sends).
    const QString path = request.url.path(QUrl::FullyEncoded);
    static const QStringList panelFiles = {QStringLiteral("panel.css"), QStringLiteral("panel.js"),
                                           QStringLiteral("symbols.svg")};
    const bool isPage = path == u"/" || path == u"/panel" || path == u"/panel/";
    const bool isFile = path.startsWith(u"/panel/") && panelFiles.contains(path.mid(7));
    if (isPage || isFile) {
        if (!access.tokenRequired()) {
            if (const auto host = header(request, "Host"); host && !hostIsAddress(*host))
                return answer(403, QStringLiteral("Nur über eine IP-Adresse oder localhost erreichbar"));
        }
        if (request.method != Method::get)
            return wrongMethod("GET", QStringLiteral("Nur GET"));
        Route r;
        r.kind = Route::Kind::panel;
        r.file = isPage ? QStringLiteral("index.html") : path.mid(7);
        return r;
    }

    if (access.tokenRequired()) {
        const auto token = presentedToken(request);
        if (!token || !access.admits(*token)) {
            Route r = answer(401, token ? QStringLiteral("Token falsch") : QStringLiteral("Token fehlt"));
            r.challenge = true;
            return r;
        }
    } else if (const auto host = header(request, "Host"); host && !hostIsAddress(*host)) {
        return answer(403, QStringLiteral("Nur über eine IP-Adresse oder localhost erreichbar"));
    }

    // Segments are decoded one by one, so an encoded "/" stays inside its segment.
    const QStringList raw = request.url.path(QUrl::FullyEncoded).split(u'/');
    QStringList seg;
    for (const QString &s : raw)
        seg.append(QUrl::fromPercentEncoding(s.toLatin1()));
    const Route unknown = answer(404, QStringLiteral("Unbekannte Adresse"));
    if (seg.size() < 3 || !seg.at(0).isEmpty() || seg.at(1) != u"api")
        return unknown;
    seg = seg.mid(2);

    const auto readOnly = [&request](Route::Kind kind) {
        if (request.method != Method::get)
            return wrongMethod("GET", QStringLiteral("Nur GET"));
        Route r;
        r.kind = kind;
        return r;
    };
    if (seg.size() == 1) {
        if (seg.at(0) == u"scenes")
            return readOnly(Route::Kind::scenes);
        if (seg.at(0) == u"state")
            return readOnly(Route::Kind::state);
        if (seg.at(0) == u"events")
            return readOnly(Route::Kind::events);
        // The running order: GO fires, next and previous move its pointer.
        for (const auto &[word, kind] : {std::pair(u"go", Route::Kind::go), std::pair(u"next", Route::Kind::next),
                                         std::pair(u"previous", Route::Kind::previous)}) {
            if (seg.at(0) != word)
                continue;
            if (request.method != Method::post)
                return wrongMethod("POST", QStringLiteral("Nur mit POST"));
            Route r;
            r.kind = kind;
            return r;
        }
        return unknown;
    }
    if (seg.first() != u"scenes" || seg.last() != u"fire" || (seg.size() != 3 && seg.size() != 4))
        return unknown;
    if (seg.size() == 4 && seg.at(1) != u"id")
        return unknown;
    // A link preview or a crawler follows links with GET: only POST fires.
    if (request.method != Method::post)
        return wrongMethod("POST", QStringLiteral("Schalten nur mit POST"));

    Route r;
    if (seg.size() == 3) {
        const QString &text = seg.at(1);
        if (text.isEmpty() || text.size() > 18 || !std::all_of(text.cbegin(), text.cend(), isAsciiDigit))
            return answer(400, QStringLiteral("Szenennummer muss eine Zahl ab 1 sein"));
        r.kind = Route::Kind::fireNumber;
        r.number = text.toLongLong();
        return r;
    }
    const auto id = canonicalUuid(seg.at(2));
    if (!id)
        return answer(400, QStringLiteral("Szenen-ID ist keine UUID"));
    r.kind = Route::Kind::fireId;
    r.id = *id;
    return r;
}

} // namespace

Route route(const Request &request, const Access &access)
{
    Route r = decide(request, access);
    // Only an origin of our own gets past the rules above.
    r.fromPanel = r.kind != Route::Kind::answer && header(request, "Origin").has_value();
    return r;
}

} // namespace remote
