#pragma once

// The control interface's rules for one request, without any I/O: who is let in (size,
// web pages, host name, token) and what an admitted request asks for. The HTTP server
// hands every request here before anything reaches the desk. QtCore only, so the fuzz
// build can take it alone.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace remote {

// A fire carries nothing; a body beyond this is refused.
inline constexpr qint64 maxBodyBytes = 1024;
// Request line, headers and body of one connection together, counted as bytes arrive.
inline constexpr qint64 maxRequestBytes = 16 * 1024;

enum class Method { get, post, other };

struct Request
{
    Method method = Method::other;
    QUrl url; // path and query as received
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 bodySize = 0;
};

// The first header of that name (case-insensitive), if any.
std::optional<QByteArray> header(const Request &request, QByteArrayView name);

// Who may ask. With a token every request must carry it (Authorization: Bearer, else
// ?token=). Without one, a request naming a host must name this machine by address or
// as localhost: a web page that had its own name point at 127.0.0.1 still sends that name.
class Access
{
public:
    Access() = default;                    // no token
    explicit Access(QByteArrayView token); // UTF-8; an empty token is none

    bool tokenRequired() const { return !m_digest.isEmpty(); }
    // Compares digests, so the time taken says nothing about the token's content or
    // length. A token beyond ASCII matches as UTF-8 and, where it has one, in its
    // Latin-1 form: most HTTP libraries send header values that way.
    bool admits(QByteArrayView presented) const;

    // The origins of the show panel this server serves itself ("http://127.0.0.1:8765"):
    // its own page may call the interface; every other web page stays refused.
    void setOwnOrigins(const QList<QByteArray> &origins) { m_ownOrigins = origins; }
    bool isOwnOrigin(QByteArrayView origin) const;

private:
    QList<QByteArray> m_ownOrigins; // lower-case, without a trailing slash
    QByteArray m_digest;            // SHA-256 of the token; the token itself is not kept
    QByteArray m_latin1Digest;      // of its Latin-1 form, when that differs; else m_digest
};

// The token a request presents: the Authorization header's Bearer value, else the
// query's "token"; none when it carries neither.
std::optional<QByteArray> presentedToken(const Request &request);

struct Route
{
    enum class Kind { answer, scenes, state, events, fireNumber, fireId, panel, go, next, previous };
    Kind kind = Kind::answer;
    int status = 0;         // answer: the HTTP status
    QString error;          // answer: a short reason in German
    QByteArray allow;       // 405: the methods the address takes
    bool challenge = false; // 401: ask for the token
    qint64 number = 0;      // fireNumber: from 1 (0 or beyond the show: no such scene)
    QUuid id;               // fireId
    QString file;           // panel: the page's file ("index.html", "panel.js", …)
    bool fromPanel = false; // asked by the show panel's own page (its Origin)
};

// The origins a page loaded from this interface has: the scheme, each host it may be
// reached by (127.0.0.1, localhost, [::1], or the one named address) and the port.
QList<QByteArray> ownOrigins(const QString &address, quint16 port);

Route route(const Request &request, const Access &access);

} // namespace remote
