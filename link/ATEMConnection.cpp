/*
 * Runs one switcher session on a worker thread and mirrors its state on the main thread.
 * Main-thread calls are posted to the worker, which feeds them, the timer and incoming datagrams
 * to LinkCore and then drains the events the core has queued. Socket orders, datagrams and log
 * lines are carried out there; the rest goes back as a batch that updates the fields and emits
 * their signals. Both sides keep a generation number, raised on the main thread by connectTo() and
 * disconnect(), so that batches from a former session are dropped. The destructor has to stop the
 * worker before the object goes away.
 */
#include "ATEMConnection.h"

#include "HostText.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

// The connection's serial queue: lives on its own thread and owns the socket, the 50 ms
// timer and the protocol core. Everything the main thread must see leaves here as one
// queued batch of events, tagged with the session generation that produced it.
class ATEMLinkWorker : public QObject
{
public:
    // No QObject parent is passed on, because moveToThread() refuses an object that has one; the
    // owner deletes the worker itself.
    ATEMLinkWorker(ATEMConnection *owner, LinkCore::Random random) : m_owner(owner), m_core(std::move(random)) {}

    void connectTo(const QString &host, quint64 generation)
    {
        // Set before the core runs, so that the events drained below already carry the new number.
        m_generation = generation;
        m_core.connectTo(host, now());
        startTimer();
        drain();
    }

    void disconnect(quint64 generation)
    {
        m_generation = generation;
        m_core.disconnect();
        // There is no timer yet when disconnect() comes before the first connectTo().
        if (m_timer)
            m_timer->stop();
        drain();
    }

    void sendReliable(const wire::Commands &commands)
    {
        // The core ignores the list unless its own session is established; the status the main
        // thread checked can lag behind that.
        m_core.sendReliable(commands, now());
        drain();
    }

    void startUpload(const QByteArray &data, const QByteArray &hash, int slot, const QString &name, quint16 mode)
    {
        m_core.startUpload(data, hash, slot, name, mode, now());
        drain();
    }

    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

    void shutdown()
    {
        // Must run on the worker's thread, where the socket and timer live and have to be stopped.
        dropSocket();
        delete m_timer;
        m_timer = nullptr;
        m_log = nullptr;
    }

private:
    static LinkCore::Time now() { return LinkCore::Clock::now(); }

    void startTimer()
    {
        // Made on first use, when this already runs on the worker's thread. Later calls reuse it,
        // so timeout is connected just once.
        if (!m_timer) {
            m_timer = new QTimer(this);
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(50);
            QObject::connect(m_timer, &QTimer::timeout, this, [this] {
                m_core.tick(now());
                drain();
            });
        }
        m_timer->start(); // restarting puts the first deadline 50 ms from now
    }

    void openSocket(const QString &host, quint16 port)
    {
        dropSocket();
        auto *socket = new QUdpSocket(this);
        m_socket = socket;
        QObject::connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
            if (socket != m_socket)
                return;
            // This only writes a log line. Recovery comes from tick(), through the repeated hellos
            // and the limit on silence.
            m_core.socketFailed(socket->errorString());
            drain();
        });
        // Hooked up before connectToHost(), since with a numeric address the signal may come from
        // inside that call.
        QObject::connect(socket, &QAbstractSocket::connected, this, [this, socket] {
            if (socket != m_socket)
                return;
            const QList<QByteArray> waiting = std::exchange(m_waiting, {});
            for (const QByteArray &d : waiting)
                socket->write(d);
        });
        // A connected UDP socket: the kernel delivers only the switcher's datagrams.
        socket->connectToHost(host, port);
    }

    void dropSocket()
    {
        // Waiting datagrams were built for the session that ends here, so a later socket must not
        // send them.
        m_waiting.clear();
        if (!m_socket)
            return;
        // m_socket is null and the signals are cut before abort(), so nothing abort() emits can
        // get back into the core.
        QUdpSocket *old = std::exchange(m_socket, nullptr);
        QObject::disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater(); // we may be inside one of its own signals
    }

    void write(const QByteArray &datagram)
    {
        if (!m_socket)
            return;
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->write(datagram);
        } else if (m_waiting.size() < 64) {
            // Until a hello is answered the core sends nothing but hellos, one a second with a
            // fresh socket after five, so a slow lookup leaves about five here, well below 64.
            m_waiting.append(datagram); // name lookup still running
        }
    }

    void readPending(QUdpSocket *socket)
    {
        while (socket == m_socket && socket->hasPendingDatagrams()) {
            const qint64 size = socket->pendingDatagramSize();
            // The size is -1 when it cannot be told, hence the clamp. An empty datagram reads as 0
            // bytes: it is consumed and the loop goes on.
            QByteArray buffer(std::clamp<qint64>(size, 0, 65536), Qt::Uninitialized);
            const qint64 got = socket->readDatagram(buffer.data(), buffer.size());
            if (got > 0) {
                // The buffer starts uninitialized and the core checks lengths against its size, so
                // it must end where the received bytes end.
                buffer.truncate(got);
                m_core.handleDatagram(buffer, now());
            } else if (got < 0) {
                // Going on after a failed read could spin here if the datagram stayed pending.
                break;
            }
        }
        // One drain for the whole burst: its snapshots reach the main thread as a single batch.
        drain();
    }

    void drain()
    {
        std::vector<LinkCore::Event> forMain;
        // takeEvents() swaps the list out, so a socket error raised inside openSocket() can enter
        // drain() again without disturbing this loop. Events are handled in the order made: a new
        // socket exists before its first hello is written.
        for (LinkCore::Event &event : m_core.takeEvents()) {
            if (auto *open = std::get_if<LinkCore::OpenSocket>(&event)) {
                openSocket(open->host, open->port);
            } else if (std::holds_alternative<LinkCore::CloseSocket>(event)) {
                dropSocket();
            } else if (auto *datagram = std::get_if<LinkCore::Datagram>(&event)) {
                write(datagram->bytes);
            } else if (auto *line = std::get_if<LinkCore::Log>(&event)) {
                if (m_log)
                    m_log(line->line);
            } else {
                forMain.push_back(std::move(event));
            }
        }
        // Stored before the early return, so the counts advance even when the main thread gets no
        // events. Relaxed order is enough for plain counts, though a reader may see the three from
        // slightly different moments.
        const LinkCore::Counters &c = m_core.counters();
        m_owner->m_datagrams.store(c.datagrams, std::memory_order_relaxed);
        m_owner->m_resends.store(c.resends, std::memory_order_relaxed);
        m_owner->m_probes.store(c.probes, std::memory_order_relaxed);
        if (forMain.empty())
            return;
        // The generation is captured by value: the batch keeps the number it was made under,
        // whatever the worker moves on to before it runs.
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, generation = m_generation, events = std::move(forMain)] {
                owner->applyEvents(generation, events);
            },
            Qt::QueuedConnection);
    }

    ATEMConnection *m_owner; // outlives the worker: its destructor stops this thread first
    LinkCore m_core;
    quint64 m_generation = 0;
    QUdpSocket *m_socket = nullptr;
    QList<QByteArray> m_waiting;
    QTimer *m_timer = nullptr;
    std::function<void(const QString &)> m_log;
};

ATEMConnection::ATEMConnection(QObject *parent, LinkCore::Random random)
    : QObject(parent), m_worker(new ATEMLinkWorker(this, std::move(random)))
{
    m_thread.setObjectName(QStringLiteral("atem-link"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

ATEMConnection::~ATEMConnection()
{
    // Blocks until the worker has run the calls queued earlier and then shutdown(). Run on the
    // worker's own thread, this would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // Only after wait(): with its thread finished, the worker can be deleted from here.
    delete m_worker;
}

template <typename F>
void ATEMConnection::onWorker(F &&f)
{
    // Calls run in the order they were posted, after the caller has returned, so the functors must
    // capture by value.
    QMetaObject::invokeMethod(m_worker, std::forward<F>(f), Qt::QueuedConnection);
}

// ---- operations (main thread) -------------------------------------------------------

void ATEMConnection::connectTo(const QString &hostText)
{
    const QString host = switcher::trimHorizontal(hostText);
    if (host.isEmpty())
        return;
    m_wanted = true;
    setUnanswered(false);
    // If this goes from 3 to 4, a batch tagged 3 that is still queued fails the test in
    // applyEvents().
    const quint64 generation = ++m_generation;
    if (m_host != host) {
        m_host = host;
        emit hostChanged();
    }
    // Leaving connected makes send() refuse until the new dump is in, and lets publish() announce
    // ready again.
    setStatus({Status::connecting, {}});
    if (!m_productName.isEmpty()) {
        m_productName.clear();
        emit productNameChanged();
    }
    onWorker([w = m_worker, host, generation] { w->connectTo(host, generation); });
}

void ATEMConnection::disconnect()
{
    m_wanted = false;
    // The core's disconnect() queues no Unanswered event, so the mark has to be cleared here.
    setUnanswered(false);
    const quint64 generation = ++m_generation;
    onWorker([w = m_worker, generation] { w->disconnect(generation); });
    setStatus({Status::idle, {}});
    if (m_program) {
        m_program.reset();
        emit programChanged();
    }
    if (m_preview) {
        m_preview.reset();
        emit previewChanged();
    }
    if (!m_aux.isEmpty()) {
        m_aux.clear();
        emit auxChanged();
    }
}

bool ATEMConnection::send(const wire::Commands &commands)
{
    if (m_status.kind != Status::connected)
        return false;
    // One packet or nothing: a caller told "sent" must not lose its commands silently.
    if (wire::reliableLength(commands) > wire::MaxPacketLength)
        return false;
    onWorker([w = m_worker, commands] { w->sendReliable(commands); });
    return true;
}

bool ATEMConnection::perform(std::optional<quint16> program, SceneTransition transition, const QMap<int, quint16> &aux)
{
    const wire::Commands commands = switchingCommands(program, transition, aux, m_program);
    // A mix to the source already on program, without aux routes, gives an empty list: nothing is
    // left to do, so this succeeds even when not connected.
    if (commands.isEmpty())
        return true;
    return send(commands);
}

bool ATEMConnection::setPreview(quint16 source)
{
    // m_preview is not touched here; it follows when the switcher's own report is published.
    return send(previewCommands(source));
}

bool ATEMConnection::uploadStill(const QByteArray &data, const QByteArray &hash, int slot, const QString &name,
                                 int mode)
{
    if (m_status.kind != Status::connected)
        return false;
    // The field is 16 bits wide and 0 is no mode.
    if (mode <= 0 || mode > 65535)
        mode = 1;
    // Shown at once, before the worker has the job; it also clears the failure mark of an earlier
    // transfer.
    applyUpload({std::optional<double>(0.0), UploadMessage{UploadMessage::locking}, false});
    // The cast loses nothing after the range check; 70000 would otherwise arrive as 4464.
    onWorker([w = m_worker, data, hash, slot, name, mode] { w->startUpload(data, hash, slot, name, quint16(mode)); });
    return true;
}

void ATEMConnection::setLog(std::function<void(const QString &)> log)
{
    // Lines may still go to the previous function until this call runs on the worker, so what that
    // function uses must live that long.
    onWorker([w = m_worker, log = std::move(log)]() mutable { w->setLog(std::move(log)); });
}

// ---- publication (main thread) ------------------------------------------------------

void ATEMConnection::applyEvents(quint64 generation, const std::vector<LinkCore::Event> &events)
{
    // A batch from before the last connectTo()/disconnect() belongs to a session that is
    // gone; applying it could, for instance, turn the status back to connected.
    if (generation != m_generation)
        return;
    for (const LinkCore::Event &event : events) {
        if (auto *p = std::get_if<LinkCore::Publish>(&event))
            publish(p->state);
        else if (auto *s = std::get_if<LinkCore::StatusChange>(&event)) {
            // The core gives the silence as a length of time: 5050 ms sets the time to 5.05 s
            // before now.
            if (s->silentMs >= 0)
                m_lastHeard = QDateTime::currentDateTime().addMSecs(-s->silentMs);
            setStatus(s->status);
        } else if (auto *u = std::get_if<LinkCore::Upload>(&event))
            applyUpload(u->update);
        else if (auto *a = std::get_if<LinkCore::Unanswered>(&event))
            setUnanswered(a->unanswered);
        else if (auto *h = std::get_if<LinkCore::Heard>(&event)) {
            // Rounded up: an acknowledgement on loopback comes within the millisecond the
            // fire went out in, and still counts as after it.
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(h->at.time_since_epoch()).count();
            // 12000001 µs becomes 12001 ms, while exactly 12000000 µs stays 12000.
            m_heardAt = (us + 999) / 1000;
            emit heard();
        }
    }
}

void ATEMConnection::setUnanswered(bool unanswered)
{
    if (unanswered == m_unanswered)
        return;
    m_unanswered = unanswered;
    emit unansweredChanged();
}

template <typename T, typename Signal>
static void assignIfChanged(ATEMConnection *self, T &field, const T &value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(self->*signal)();
}

void ATEMConnection::publish(const SwitcherState &s)
{
    // Each signal goes out as soon as its own field is set, so a listener may still read old
    // values of the fields below; ready() comes after them all.
    assignIfChanged(this, m_productName, s.name, &ATEMConnection::productNameChanged);
    assignIfChanged(this, m_version, s.version, &ATEMConnection::versionChanged);
    assignIfChanged(this, m_sources, s.sources, &ATEMConnection::sourcesChanged);
    assignIfChanged(this, m_program, s.program, &ATEMConnection::programChanged);
    assignIfChanged(this, m_preview, s.preview, &ATEMConnection::previewChanged);
    assignIfChanged(this, m_aux, s.aux, &ATEMConnection::auxChanged);
    assignIfChanged(this, m_mpStill, s.mpStill, &ATEMConnection::mpStillChanged);
    assignIfChanged(this, m_stillCount, s.stillCount, &ATEMConnection::stillCountChanged);
    assignIfChanged(this, m_stillPool, s.stillPool, &ATEMConnection::stillPoolChanged);
    assignIfChanged(this, m_videoMode, s.videoMode, &ATEMConnection::videoModeChanged);

    if (s.initDone && m_wanted && m_status.kind != Status::connected) {
        // The status changes first, so that the ready callback can already send(). Later snapshots
        // find it connected and skip this block.
        setStatus({Status::connected, {}});
        if (m_onReady)
            m_onReady();
        emit ready();
    }
}

void ATEMConnection::setStatus(const Status &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void ATEMConnection::applyUpload(const UploadUpdate &u)
{
    // All three fields first, then the signals: a listener woken by the end of the
    // progress must already read the outcome, not the "Übertrage Bild …" before it.
    const bool progress = u.progress && m_uploadProgress != *u.progress;
    // A part missing from the update leaves its field as it was.
    const std::optional<QString> text = u.message ? std::optional<QString>(uploadMessageText(*u.message))
                                                  : std::nullopt;
    const bool message = text && m_uploadMessage != text;
    const bool failed = u.failed && m_uploadFailed != *u.failed;
    if (progress)
        m_uploadProgress = *u.progress;
    if (message)
        m_uploadMessage = text;
    if (failed)
        m_uploadFailed = *u.failed;
    if (progress)
        emit uploadProgressChanged();
    if (message)
        emit uploadMessageChanged();
    if (failed)
        emit uploadFailedChanged();
}
