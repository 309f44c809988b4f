/*
 * Accepts TCP connections on a thread of its own, reads one HTTP request from each and hands it to
 * the owning thread, which replies by id with a single answer or turns the connection into a
 * WebSocket event stream. The two threads meet through queues: toOwner() carries callbacks to the
 * owner through Qt, and asio::post carries answer(), openStream() and send() back. The session map
 * and the counters need no lock, because only the connection thread touches them while it runs.
 * Accepting is set up before that thread starts, and the destructor joins it before clearing the
 * sessions.
 */
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "ControlListener.h"
#include "RequestReader.h"

#include <QMetaObject>
#include <QObject>

#include <array>
#include <deque>
#include <thread>
#include <unordered_map>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// How long a connection that has been answered is still read (and the bytes dropped)
// before it is closed: closing with unread bytes would reset the connection, and the
// client could lose the answer it has not read yet.
constexpr auto lingerTime = std::chrono::seconds(2);

QString peerText(const tcp::endpoint &endpoint)
{
    asio::ip::address address = endpoint.address();
    // An IPv4 client seen through an IPv6 socket is shown in plain IPv4 form: ::ffff:a.b.c.d
    // becomes a.b.c.d.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return QString::fromStdString(address.to_string());
}

} // namespace

// Members are destroyed in reverse order, so `io` and the handlers it still holds go before
// `context` and `callbacks`. Keep that order when adding fields.
struct ControlListener::Impl
{
    class Session;

    // The work guard keeps io.run() from returning while no operation is pending.
    Impl(Callbacks c, Limits l) : callbacks(std::move(c)), limits(l), work(asio::make_work_guard(io)) {}

    // Runs a callback on the owning thread, unless the listener is gone by then.
    template <typename F>
    void toOwner(F &&f)
    {
        // Queued even when called on the owning thread, so a callback runs from the owner's event
        // loop and not in the middle of a listener call.
        QMetaObject::invokeMethod(&context, std::forward<F>(f), Qt::QueuedConnection);
    }
    void accept(tcp::acceptor &acceptor);
    std::shared_ptr<Session> find(quint64 id)
    {
        const auto it = sessions.find(id);
        return it == sessions.end() ? nullptr : it->second;
    }

    Callbacks callbacks;
    Limits limits;
    QObject context; // lives on the owning thread; queued callbacks die with it
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    // Connection thread only, from here on.
    std::unordered_map<quint64, std::shared_ptr<Session>> sessions;
    // Connections that hold a request slot: counted from construction until the answer is written,
    // the stream is opened or the connection closes.
    int requestConnections = 0;
    // Ids are not reused, so a late call for a closed connection finds no session instead of
    // reaching a newer one.
    quint64 nextId = 1;
    std::thread thread;
};

// One connection. A plain request goes reading, deciding, answering, lingering, closed; a refused
// one skips deciding; a stream goes from deciding to handshake, stream, closed. Each pending
// operation holds a shared_ptr to the session, so it outlives its entry in `sessions` until the
// last handler has run. Handlers check the phase first, since it may have moved on while they
// waited.
class ControlListener::Impl::Session : public std::enable_shared_from_this<Session>
{
public:
    Session(Impl &impl, tcp::socket socket, quint64 id, bool overLimit)
        : m_impl(impl), m_id(id), m_socket(std::move(socket)), m_timer(impl.io), m_overLimit(overLimit)
    {
        // An over-limit connection takes no slot, so waiting to be refused does not keep others
        // out.
        if (!m_overLimit)
            ++m_impl.requestConnections;
        error_code ec;
        const tcp::endpoint peer = m_socket.remote_endpoint(ec);
        // The client may have gone already; the peer text is then empty and the first read ends
        // the session.
        m_peer = ec ? QString() : peerText(peer);
        m_socket.set_option(tcp::no_delay(true), ec);
    }

    void start()
    {
        // One deadline for the whole request: it is not extended by further reads, so a client
        // that sends a byte now and then still runs into it.
        m_timer.expires_after(std::chrono::milliseconds(m_impl.limits.requestDeadlineMs));
        m_timer.async_wait([self = shared_from_this()](error_code ec) {
            // cancel() cannot call back a handler that is already queued, so the phase is checked
            // besides the error code.
            if (!ec && self->m_phase == Phase::reading)
                self->refuse(self->m_overLimit ? 503 : 408,
                             self->m_overLimit ? QStringLiteral("Zu viele Verbindungen")
                                               : QStringLiteral("Anfrage nicht rechtzeitig vollständig"));
        });
        read();
    }

    // The one answer of this connection, then the close.
    void answer(const QByteArray &response)
    {
        // Reading is allowed because refuse() answers before a request is complete. A second
        // answer, or one for a stream, is dropped here.
        if (m_phase != Phase::reading && m_phase != Phase::deciding)
            return;
        m_phase = Phase::answering;
        m_timer.cancel();
        // async_write does not copy its buffer, so the bytes must live in the session until the
        // write ends.
        m_out = response.toStdString();
        asio::async_write(m_socket, asio::buffer(m_out), [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                self->finish();
                return;
            }
            self->linger();
        });
    }

    void openStream(const QByteArray &key, const QByteArray &first)
    {
        if (m_phase != Phase::deciding)
            return;
        m_phase = Phase::handshake;
        // It no longer holds a request slot; the owner keeps the streams to their own budget.
        --m_impl.requestConnections;
        // Cleared together with the decrement, so that finish() does not give the slot back a
        // second time.
        m_counted = false;
        // From here m_socket is moved from; reading, writing and closing go through m_ws.
        m_ws = std::make_unique<websocket::stream<tcp::socket>>(std::move(m_socket));
        m_ws->set_option(websocket::stream_base::decorator(
            [](websocket::response_type &res) { res.set(http::field::server, remote::serverName().toStdString()); }));
        // Nothing is read from a reader: a large message only costs memory (closed with 1009).
        m_ws->read_message_max(1024);
        // Each message goes out as a single frame.
        m_ws->auto_fragment(false);
        m_ws->text(true);
        // The request was read and checked already; the handshake is built from its key.
        http::request<http::empty_body> req{http::verb::get, "/api/events", 11};
        req.set(http::field::host, "localhost");
        req.set(http::field::upgrade, "websocket");
        req.set(http::field::connection, "upgrade");
        req.set(http::field::sec_websocket_key, key.toStdString());
        req.set(http::field::sec_websocket_version, "13");
        // Queued before the handshake starts, so it precedes every message that send() adds
        // meanwhile; writeNext() sends them once the phase is stream.
        queue(first);
        m_ws->async_accept(req, [self = shared_from_this()](error_code ec) {
            if (ec) {
                self->finish();
                return;
            }
            self->m_phase = Phase::stream;
            self->readFrames();
            self->writeNext();
        });
    }

    void send(const QByteArray &message)
    {
        if (m_phase != Phase::stream && m_phase != Phase::handshake)
            return;
        // Tests what is already waiting, not the new message. With a limit of 100 bytes and 90
        // waiting, a message of 50 is still queued, making 140; the next send closes the stream
        // unless enough has been written by then.
        if (m_backlog > m_impl.limits.maxEventBacklog) {
            finish();
            return;
        }
        queue(message);
        if (m_phase == Phase::stream)
            writeNext();
    }

    void finish()
    {
        // Closing makes pending operations complete with an error, and their handlers call
        // finish() again; only the first call has an effect.
        if (m_phase == Phase::closed)
            return;
        // True from openStream() on, so a failed handshake is also reported through streamClosed.
        // A plain request ends without a callback.
        const bool wasStream = m_ws != nullptr;
        m_phase = Phase::closed;
        m_timer.cancel();
        error_code ec;
        if (m_ws)
            m_ws->next_layer().close(ec);
        else
            m_socket.close(ec);
        if (m_counted)
            --m_impl.requestConnections;
        m_counted = false;
        // This may drop the map's reference to the session; callers hold a shared_ptr of their
        // own, so `this` stays valid for the rest of the method.
        m_impl.sessions.erase(m_id);
        if (wasStream) {
            Impl *impl = &m_impl;
            impl->toOwner([impl, id = m_id] {
                if (impl->callbacks.streamClosed)
                    impl->callbacks.streamClosed(id);
            });
        }
    }

private:
    enum class Phase { reading, deciding, answering, lingering, handshake, stream, closed };

    void read()
    {
        m_socket.async_read_some(asio::buffer(m_in),
                                 [self = shared_from_this()](error_code ec, std::size_t n) { self->received(ec, n); });
    }

    void received(error_code ec, std::size_t n)
    {
        // The deadline can refuse the request while this read is pending; its bytes are then
        // dropped.
        if (m_phase != Phase::reading)
            return;
        if (ec) {
            // Gone before its request was complete: nobody to answer.
            finish();
            return;
        }
        if (m_overLimit) {
            // Answered once its request (or a part of it) is in, so the client reads
            // the answer rather than a reset.
            refuse(503, QStringLiteral("Zu viele Verbindungen"));
            return;
        }
        // The reader keeps its state between calls, so a request may arrive in any number of
        // pieces of up to 4096 bytes.
        switch (m_reader.feed(QByteArrayView(m_in.data(), qsizetype(n)))) {
        case remote::RequestReader::State::reading: read(); return;
        case remote::RequestReader::State::refused: refuse(m_reader.status(), m_reader.reason()); return;
        case remote::RequestReader::State::complete: break;
        }
        // Nothing more is read from it: bytes after the request are never a request.
        m_phase = Phase::deciding;
        // No deadline runs while the owner decides. The slot stays taken until it calls answer()
        // or openStream(), so every request needs one of the two.
        m_timer.cancel();
        Incoming incoming;
        incoming.id = m_id;
        incoming.request = m_reader.request();
        incoming.webSocket = m_reader.asksForWebSocket();
        incoming.webSocketProblem = m_reader.webSocketProblem();
        incoming.webSocketKey = m_reader.webSocketKey();
        incoming.peer = m_peer;
        // The callback captures the Impl, not the session: the connection may close before the
        // owner gets to it.
        Impl *impl = &m_impl;
        impl->toOwner([impl, incoming = std::move(incoming)] {
            if (impl->callbacks.request)
                impl->callbacks.request(incoming);
        });
    }

    void refuse(int status, const QString &reason)
    {
        remote::HeaderList extra;
        if (status == 503)
            extra.append({QByteArray("Retry-After"), QByteArray::number(m_impl.limits.retryAfterSeconds)});
        answer(remote::httpResponse(status, remote::errorBody(reason), extra));
    }

    void linger()
    {
        m_phase = Phase::lingering;
        // Answered: what is left of it holds no request slot.
        if (m_counted)
            --m_impl.requestConnections;
        m_counted = false;
        error_code ec;
        // Ends only the sending side: the client sees that the answer is complete while its
        // remaining bytes can still be read.
        m_socket.shutdown(tcp::socket::shutdown_send, ec);
        // Set once and not renewed by drain(), so a client that keeps sending is cut off after the
        // same two seconds.
        m_timer.expires_after(lingerTime);
        m_timer.async_wait([self = shared_from_this()](error_code e) {
            if (!e)
                self->finish();
        });
        drain();
    }

    void drain()
    {
        m_socket.async_read_some(asio::buffer(m_in), [self = shared_from_this()](error_code ec, std::size_t) {
            // The linger timer may have closed the session while this read was waiting.
            if (self->m_phase != Phase::lingering)
                return;
            if (ec)
                self->finish();
            else
                self->drain();
        });
    }

    void readFrames()
    {
        // A read must stay pending for the life of the stream: Beast handles pings and close
        // frames only inside a read, and a lost connection shows up here too.
        m_ws->async_read(m_frames, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                // A close from the reader, a broken frame (the stream has sent its
                // close code: 1002 for a protocol error, 1009 for a large message) or
                // a lost connection.
                self->finish();
                return;
            }
            // async_read appends to the buffer, so it would grow with each message if it were not
            // emptied.
            self->m_frames.clear();
            self->readFrames();
        });
    }

    void queue(const QByteArray &message)
    {
        m_backlog += message.size();
        m_queue.push_back(message.toStdString());
    }

    void writeNext()
    {
        // A WebSocket stream allows one write at a time. Later messages wait in the queue, and the
        // completion handler starts the next.
        if (m_writing || m_queue.empty() || m_phase != Phase::stream)
            return;
        m_writing = true;
        m_ws->async_write(asio::buffer(m_queue.front()), [self = shared_from_this()](error_code ec, std::size_t) {
            self->m_writing = false;
            if (ec) {
                self->finish();
                return;
            }
            // The message leaves the queue and the backlog only after it is written, so its buffer
            // stays valid and it counts as waiting until then. Adding to the back of a deque does
            // not move the front element.
            self->m_backlog -= qint64(self->m_queue.front().size());
            self->m_queue.pop_front();
            self->writeNext();
        });
    }

    Impl &m_impl;
    quint64 m_id;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    bool m_overLimit;
    bool m_counted = !m_overLimit;
    Phase m_phase = Phase::reading;
    QString m_peer;
    std::array<char, 4096> m_in{};
    remote::RequestReader m_reader;
    std::string m_out;
    std::unique_ptr<websocket::stream<tcp::socket>> m_ws;
    beast::flat_buffer m_frames;
    std::deque<std::string> m_queue;
    qint64 m_backlog = 0;
    bool m_writing = false;
};

void ControlListener::Impl::accept(tcp::acceptor &acceptor)
{
    // The handler keeps a reference to the acceptor, which stays valid because the vector holds it
    // by pointer.
    acceptor.async_accept([this, &acceptor](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (!ec) {
            // Compared before the new session counts itself: with 2 slots, the third connection
            // held at once is over the limit.
            const bool overLimit = requestConnections >= limits.requestSlots;
            const quint64 id = nextId++;
            auto session = std::make_shared<Session>(*this, std::move(socket), id, overLimit);
            sessions.emplace(id, session);
            session->start();
        }
        accept(acceptor);
    });
}

ControlListener::ControlListener(Callbacks callbacks, Limits limits)
    : m_impl(std::make_unique<Impl>(std::move(callbacks), limits))
{}

ControlListener::~ControlListener()
{
    // No thread exists if listen() was not called or failed.
    if (m_impl->thread.joinable()) {
        m_impl->io.stop();
        m_impl->thread.join();
    }
    // The thread is gone: its state may be torn down from here.
    for (auto &[id, session] : std::exchange(m_impl->sessions, {})) {
        (void)id;
        // The sessions were moved out of the map first, so the erase in finish() does not disturb
        // this loop. Callbacks it queues are discarded with `context`.
        session->finish();
    }
}

ControlListener::ListenError ControlListener::listen(const QList<QHostAddress> &addresses,
                                                     const QList<QHostAddress> &optional, quint16 port)
{
    QList<QHostAddress> all = addresses;
    all += optional;
    for (const QHostAddress &address : all) {
        // An address in both lists counts as optional.
        const bool mayLack = optional.contains(address);
        error_code ec;
        const asio::ip::address ip = asio::ip::make_address(address.toString().toStdString(), ec);
        if (ec)
            return ListenError::addressNotAvailable;
        const tcp::endpoint endpoint(ip, port);
        auto acceptor = std::make_unique<tcp::acceptor>(m_impl->io);
        acceptor->open(endpoint.protocol(), ec);
        // Keeps the IPv6 socket off IPv4, so that both wildcard addresses can be bound to the same
        // port.
        if (!ec && ip.is_v6())
            acceptor->set_option(asio::ip::v6_only(true), ec);
        if (!ec)
            acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            acceptor->bind(endpoint, ec);
        if (!ec)
            acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            // An optional address is passed over only when this machine does not have it; a port
            // already in use still fails the whole call.
            if (mayLack
                && (ec == boost::system::errc::address_not_available
                    || ec == asio::error::address_family_not_supported))
                continue;
            // All or nothing: destroying the acceptors closes those already bound.
            m_impl->acceptors.clear();
            m_listening.clear();
            if (ec == asio::error::address_in_use)
                return ListenError::addressInUse;
            if (ec == boost::system::errc::address_not_available)
                return ListenError::addressNotAvailable;
            if (ec == asio::error::access_denied || ec == asio::error::no_permission)
                return ListenError::accessDenied;
            return ListenError::other;
        }
        m_impl->acceptors.push_back(std::move(acceptor));
        m_listening.append(address);
    }
    // Accepting starts only after every address is bound, and before the thread runs, so this does
    // not race with a handler.
    for (auto &acceptor : m_impl->acceptors)
        m_impl->accept(*acceptor);
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
    return ListenError::none;
}

void ControlListener::answer(quint64 id, const QByteArray &response)
{
    // The raw pointer is enough, because the destructor joins the thread before Impl goes. The id
    // is looked up on the connection thread, and an answer for a closed connection is dropped.
    asio::post(m_impl->io, [impl = m_impl.get(), id, response] {
        if (const auto session = impl->find(id))
            session->answer(response);
    });
}

void ControlListener::openStream(quint64 id, const QByteArray &key, const QByteArray &first)
{
    asio::post(m_impl->io, [impl = m_impl.get(), id, key, first] {
        if (const auto session = impl->find(id))
            session->openStream(key, first);
    });
}

void ControlListener::send(quint64 id, const QByteArray &message)
{
    asio::post(m_impl->io, [impl = m_impl.get(), id, message] {
        if (const auto session = impl->find(id))
            session->send(message);
    });
}
