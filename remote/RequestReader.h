#pragma once

// One HTTP/1.1 request read strictly from the bytes of a connection, without any I/O.
// The connection thread feeds it what arrives; once it says complete, the request goes
// to the request rules, and whatever followed it on the connection is never read.
// Refused framing (lengths that disagree, chunked bodies, folded or broken header
// lines, other versions, a missing or doubled or odd Host, a target naming another
// host) ends with a status and a short German reason; nothing of it reaches the rules.
//
// The message syntax is Boost.Beast's parser (limits on header and body, no leniency
// about line endings or field names); what it still allows and a control interface
// must not (several Content-Length fields, obs-fold, Transfer-Encoding at all, the
// Host rules) is checked here once the header is complete.

#include "RemoteRoutes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace remote {

class RequestReader
{
public:
    enum class State { reading, complete, refused };

    RequestReader();
    ~RequestReader();
    RequestReader(const RequestReader &) = delete;
    RequestReader &operator=(const RequestReader &) = delete;

    // Takes the next bytes of the connection. Once complete or refused it takes
    // nothing more.
    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // Whether any byte has come at all (a connection that sent nothing is not a request).
    bool started() const { return m_started; }

    // complete: the request for the rules, and whether it asks to become a WebSocket.
    const Request &request() const { return m_request; }
    bool asksForWebSocket() const { return m_webSocket; }
    // complete, with asksForWebSocket: the handshake fields the stream is opened with.
    QByteArray webSocketKey() const { return m_webSocketKey; }
    // complete, with asksForWebSocket: 0 when the handshake is well-formed, else the
    // status it is refused with (400, or 426 for another protocol version).
    int webSocketProblem() const { return m_webSocketProblem; }

    // refused: the status and the reason.
    int status() const { return m_status; }
    const QString &reason() const { return m_reason; }

private:
    struct Parser;
    State refuse(int status, const QString &reason);
    bool checkHeader();

    std::unique_ptr<Parser> m_parser;
    QByteArray m_buffer;      // bytes not yet taken by the parser, with those it is looking at
    quint32 m_recent = 0;     // the last four bytes of the header so far, for folded lines
    bool m_headEnded = false; // the blank line after the header has come
    State m_state = State::reading;
    bool m_started = false;
    bool m_headerChecked = false;
    Request m_request;
    bool m_webSocket = false;
    QByteArray m_webSocketKey;
    int m_webSocketProblem = 0;
    int m_status = 0;
    QString m_reason;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What every answer, the WebSocket handshake's included, names as its server.
QByteArray serverName();
// A whole answer: status line, the headers every answer carries (server, the type —
// JSON unless named —, its length, no-store, Connection: close), the extra ones, the body.
QByteArray httpResponse(int status, const QByteArray &body, const HeaderList &extra = {},
                        const QByteArray &contentType = QByteArrayLiteral("application/json"));
// {"error":"…"}
QByteArray errorBody(const QString &text);

} // namespace remote
