#pragma once

// The control interface's connections, on a thread of their own: accepting, reading
// each connection's one request strictly (RequestReader), the request deadline, the
// request slots, writing answers, and the WebSocket event streams (masking, frame
// and message limits, close codes). Every complete request is handed to the thread
// that made the listener, which decides and answers; nothing here knows the desk.
//
// Calls from the owning thread are queued onto the connection thread; the callbacks
// run on the owning thread. Connections are named by an id that is never reused.

#include "RemoteRoutes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ControlListener
{
public:
    enum class ListenError { none, addressInUse, addressNotAvailable, accessDenied, other };

    struct Limits
    {
        int requestSlots = 8;                // connections still reading or answering a request
        int requestDeadlineMs = 10000;       // for a request to arrive complete
        qint64 maxEventBacklog = 256 * 1024; // unsent event bytes before a stream is closed
        int retryAfterSeconds = 1;           // told to a connection beyond the slots
    };

    struct Incoming
    {
        quint64 id = 0;
        remote::Request request;
        bool webSocket = false;   // asks to become an event stream
        int webSocketProblem = 0; // see RequestReader::webSocketProblem
        QByteArray webSocketKey;
        QString peer; // the client's address, IPv4 without its IPv6 wrapping
    };

    struct Callbacks
    {
        std::function<void(const Incoming &)> request; // answer with answer() or openStream()
        std::function<void(quint64)> streamClosed;     // an open stream has ended
    };

    ControlListener(Callbacks callbacks, Limits limits);
    ~ControlListener(); // closes every connection and joins the thread

    // Listens on each address with the one port; on the first failure nothing listens.
    // Addresses in `optional` are skipped when this machine does not have them.
    ListenError listen(const QList<QHostAddress> &addresses, const QList<QHostAddress> &optional, quint16 port);
    QList<QHostAddress> listening() const { return m_listening; }

    // The whole answer to a request; the connection closes after it.
    void answer(quint64 id, const QByteArray &response);
    // Completes the WebSocket handshake of a request and sends `first` as the first message.
    void openStream(quint64 id, const QByteArray &key, const QByteArray &first);
    // A text message to an open stream; one whose reader has fallen behind is closed.
    void send(quint64 id, const QByteArray &message);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    QList<QHostAddress> m_listening;
};
