/*
 * Listens for OSC over UDP on a thread of its own, turns admitted datagrams into scene presses or
 * tally subscriptions, and sends tally changes back. A datagram goes from readAll() by queued call
 * to handle(), then to press() or subscribe() on the main thread; messages travel the other way
 * through OscServer::send() to the receiver. Each side keeps its own clock and drop log, and only
 * queued or blocking calls cross between them, so there are no locks. start() begins with stop(),
 * and a non-null m_receiver marks that listening is on.
 */
#include "OscServer.h"

#include "LinkView.h"
#include "SceneBoard.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "Preferences.h"
#include "Show.h"
#include "ShowScene.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// With the socket bound to QHostAddress::Any, an IPv4 sender can show up as an IPv4-mapped IPv6
// address. Unwrapping it gives the allow list, the log and the bounce key one form per sender; a
// real IPv6 address fails the conversion and comes back unchanged.
QHostAddress plain(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

} // namespace

// The receive thread: the socket, the sender check, the parsing and the report of what
// was dropped. Commands go to the server on the main thread; the tally comes back here
// to be sent from the same port.
class OscReceiver : public QObject
{
public:
    OscReceiver(const osc::AllowList &allow, OscServer *server) : m_allow(allow), m_server(server) {}

    // On the receive thread. Empty when listening, else the German reason.
    QString open(const QHostAddress &address, quint16 port, quint16 *bound)
    {
        // Created here and not in the constructor: open() runs on the receive thread, so the
        // socket, like the timer below, belongs to the thread whose event loop serves it.
        m_socket = new QUdpSocket(this);
        if (!m_socket->bind(address, port)) {
            QString why;
            switch (m_socket->error()) {
            case QAbstractSocket::AddressInUseError: why = QStringLiteral("Port %1 ist schon belegt.").arg(port); break;
            case QAbstractSocket::SocketAccessError:
                why = QStringLiteral("Port %1 ist diesem Benutzer nicht erlaubt.").arg(port);
                break;
            default: why = QStringLiteral("Port %1 lässt sich nicht öffnen.").arg(port);
            }
            delete std::exchange(m_socket, nullptr);
            return why;
        }
        // Room for a burst from a cue list, and for a flood that is read and dropped.
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        *bound = m_socket->localPort();
        m_loopbackBound = address.isLoopback();
        m_clock.start();
        connect(m_socket, &QUdpSocket::readyRead, this, &OscReceiver::readAll);
        m_flush = new QTimer(this);
        m_flush->setInterval(int(osc::DropLog::intervalMs));
        connect(m_flush, &QTimer::timeout, this, [this] {
            if (const auto line = m_drops.flush(m_clock.elapsed()))
                printLine(*line);
        });
        m_flush->start();
        return {};
    }

    void send(const QList<QByteArray> &messages, const QList<osc::Target> &targets)
    {
        for (const osc::Target &t : targets) {
            // A loopback socket reaches only this machine; others get a socket of their own.
            QUdpSocket *out = m_socket;
            if (m_loopbackBound && !t.address.isLoopback()) {
                if (!m_outside)
                    m_outside = new QUdpSocket(this);
                out = m_outside;
            }
            if (!out)
                return;
            for (const QByteArray &m : messages)
                out->writeDatagram(m, t.address, t.port);
        }
    }

private:
    // Reads until nothing is pending, since readyRead is not emitted again while datagrams wait
    // unread.
    void readAll()
    {
        while (m_socket->hasPendingDatagrams()) {
            // One byte over the limit, so an oversized datagram arrives longer than
            // maxDatagramBytes instead of cut to exactly that length.
            const QNetworkDatagram d = m_socket->receiveDatagram(osc::maxDatagramBytes + 1);
            const QHostAddress sender = plain(d.senderAddress());
            // Checked before decoding, so bytes from an unlisted sender never reach the parser.
            if (!m_allow.allows(sender)) {
                drop(QStringLiteral("Absender %1 steht nicht in oscAllow").arg(sender.toString()));
                continue;
            }
            osc::Decoded decoded = osc::decodePacket(d.data());
            // One packet can yield both: dropped parts are logged here, and the commands that did
            // decode still go on.
            for (const QString &why : std::as_const(decoded.dropped))
                drop(QStringLiteral("von %1: %2").arg(sender.toString(), why));
            if (decoded.commands.isEmpty())
                continue;
            const quint16 senderPort = quint16(d.senderPort());
            QMetaObject::invokeMethod(
                m_server,
                [server = m_server, commands = std::move(decoded.commands), sender, senderPort] {
                    server->handle(commands, sender, senderPort);
                },
                Qt::QueuedConnection);
        }
    }

    void drop(const QString &reason)
    {
        if (const auto line = m_drops.drop(reason, m_clock.elapsed()))
            printLine(*line);
    }

    // The receiver's own copy, fixed for its lifetime: a changed list takes effect only through
    // start(), which builds a new receiver.
    const osc::AllowList m_allow;
    OscServer *const m_server;
    QUdpSocket *m_socket = nullptr;
    // Made by send() on first need and never read from. Tally sent through it leaves from a port
    // the system picks, not from the listening port.
    QUdpSocket *m_outside = nullptr;
    bool m_loopbackBound = true;
    QTimer *m_flush = nullptr;
    QElapsedTimer m_clock;
    osc::DropLog m_drops;
};

// Filled by position, so the order must follow the struct's port, allow, feedback. All three
// fields are QString, and a swap would still compile.
OscServer::Settings OscServer::Settings::fromPreferences()
{
    return {Preferences::oscPort(), Preferences::oscAllow(), Preferences::oscFeedback()};
}

OscServer::OscServer(AppModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // Started once and not reset by stop(): m_bounce and m_refusals outlive a restart, and their
    // times must stay comparable.
    m_clock.start();
    m_thread.setObjectName(QStringLiteral("osc"));
    // Several of the desk's signals come from one change of the mirror: one round of messages.
    m_tallyTimer.setSingleShot(true);
    // Zero fires on the next pass of the event loop, and each further start() only restarts the
    // pending shot, so three signals in a row give one timeout.
    m_tallyTimer.setInterval(0);
    connect(&m_tallyTimer, &QTimer::timeout, this, &OscServer::tallyMaybeChanged);
    connect(m_model, &AppModel::firingChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model->link(), &LinkView::changed, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model->board(), &SceneBoard::scenesChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model->board(), &SceneBoard::rowsChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    // Every 10 s, so lapsed subscribers go even while the tally stands still.
    m_expiry.setInterval(10000);
    connect(&m_expiry, &QTimer::timeout, this, [this] { m_subscribers.expire(m_clock.elapsed()); });
}

OscServer::~OscServer()
{
    // Must finish before the members go: destroying a QThread that is still running aborts the
    // program.
    stop();
}

void OscServer::setStatus(const QString &text, bool failed)
{
    if (text == m_statusText && failed == m_failed)
        return;
    m_statusText = text;
    m_failed = failed;
    emit statusChanged();
}

void OscServer::stop()
{
    // The receiver and its sockets are deleted on their own thread as it ends.
    m_thread.quit();
    m_thread.wait();
    // The receiver is already deleted at this point; null makes send(), handle() and
    // tallyMaybeChanged() return early.
    m_receiver = nullptr;
    m_port = 0;
    m_subscribers = {};
    m_feedback.clear();
    m_expiry.stop();
    setStatus({}, false);
}

bool OscServer::start(const Settings &settings)
{
    stop();
    const auto fail = [this](const QString &why) {
        const QString text = QStringLiteral("OSC aus: ") + why;
        printLine(text);
        setStatus(text, true);
        return false;
    };

    const QString portText = settings.port.trimmed();
    // Off by choice is no failure: the status stays empty, as stop() left it, and failed() stays
    // false.
    if (portText.isEmpty() || portText == u"0")
        return false;
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // "abc" and "-1" fail the conversion, while "70000" converts and is caught by the range.
    if (!ok || port < 1 || port > 65535)
        return fail(QStringLiteral("oscPort „%1“ ist kein Port (1–65535).").arg(portText));
    // Receives the offending entry from whichever parse fails. Both lists are parsed before the
    // thread starts, so a bad setting leaves nothing running.
    QString bad;
    const auto allow = osc::AllowList::parse(settings.allow, &bad);
    if (!allow)
        return fail(
            QStringLiteral("oscAllow „%1“ ist weder eine IP-Adresse noch ein Netz (z. B. 192.168.10.0/24).").arg(bad));
    const auto feedback = osc::parseTargets(settings.feedback, &bad);
    if (!feedback)
        return fail(QStringLiteral("oscFeedback „%1“ ist kein Ziel (IP-Adresse:Port).").arg(bad));

    // Beyond this machine only when the operator named senders beyond it.
    const QHostAddress address = !allow->loopbackOnly() ? QHostAddress(QHostAddress::Any)
                                 : allow->hasIPv4()     ? QHostAddress(QHostAddress::LocalHost)
                                                        : QHostAddress(QHostAddress::LocalHostIPv6);
    m_thread.start();
    auto *receiver = new OscReceiver(*allow, this);
    receiver->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, receiver, &QObject::deleteLater);
    QString why;
    quint16 bound = 0;
    // Blocks until open() has run, which is why the lambda may capture locals by reference. The
    // thread must already be started, or this would wait forever.
    QMetaObject::invokeMethod(
        receiver, [&] { why = receiver->open(address, quint16(port), &bound); }, Qt::BlockingQueuedConnection);
    m_receiver = receiver;
    if (!why.isEmpty()) {
        // In this order, because stop() blanks the status that fail() then sets.
        stop();
        return fail(why);
    }
    m_port = bound;
    m_feedback = *feedback;
    m_expiry.start();

    const QString text = allow->loopbackOnly()
                             ? QStringLiteral("OSC: %1:%2 · ohne Anmeldung, nur von diesem Rechner")
                                   .arg(address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[::1]")
                                                                                            : address.toString())
                                   .arg(m_port)
                             : QStringLiteral("OSC: Port %1 · ohne Anmeldung – schalten kann jeder Absender aus %2")
                                   .arg(m_port)
                                   .arg(allow->text());
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    setStatus(text, false);

    // The baseline for later differences. Fixed targets get the full state once here, and
    // afterwards tallyMaybeChanged() sends them only what changed.
    m_sent = tally();
    if (!m_feedback.isEmpty())
        send(osc::tallyMessages(m_sent), m_feedback);
    return true;
}

// ---------------------------------------------------------------- in

void OscServer::handle(const QList<osc::Command> &commands, const QHostAddress &sender, quint16 senderPort)
{
    if (!m_receiver)
        return; // stopped while these were on their way
    const QString from = sender.toString();
    for (const osc::Command &c : commands) {
        // A subscription without a port is answered where it came from: port 0 sent from 53211
        // gets its tally on 53211, port 9001 gets it on 9001.
        if (c.kind == osc::Command::Kind::subscribe)
            subscribe({sender, c.port ? c.port : senderPort});
        else
            press(c, from);
    }
}

void OscServer::press(const osc::Command &c, const QString &sender)
{
    // A release ends a press that already fired: a button sending 1 then 0 fires once.
    if (!c.press)
        return;
    const SceneBoard *board = m_model->board();
    const ShowScene *found = c.kind == osc::Command::Kind::fireNumber ? board->sceneNumbered(c.number)
                                                                      : board->scene(c.id);
    if (!found) {
        refused(c.kind == osc::Command::Kind::fireNumber
                    ? QStringLiteral("von %1: keine Szene %2").arg(sender).arg(c.number)
                    : QStringLiteral("von %1: keine Szene mit der ID %2").arg(sender, uuidText(c.id)));
        return;
    }
    // Copied, so the rest does not lean on the board's own entry while the model carries out the
    // press.
    const ShowScene scene = *found;
    // Taken from the row, so a press by ID is also reported by scene number.
    const int number = board->row(scene.id)->number;
    // The key joins sender and OSC path, so two senders pressing the same scene do not block each
    // other. A rejected repeat ends here without a log line.
    if (!m_bounce.accept(sender + u':' + QString::fromLatin1(c.path), scene.id, m_clock.elapsed()))
        return;
    if (!scene.switches() && !scene.hasCue()) {
        refused(QStringLiteral("von %1: Szene %2 schaltet nichts").arg(sender).arg(number));
        return;
    }
    const AppModel::Press p = m_model->press(scene, {FireTrigger::Kind::osc, sender});
    if (!p.fired)
        refused(QStringLiteral("von %1: %2")
                    .arg(sender, p.note.isEmpty() ? QStringLiteral("Szene %1 nicht geschaltet").arg(number) : p.note));
}

void OscServer::subscribe(const osc::Target &target)
{
    switch (m_subscribers.subscribe(target, m_clock.elapsed())) {
    case osc::Subscribers::Result::full:
        refused(QStringLiteral("von %1: schon %2 Anmeldungen, keine weitere")
                    .arg(target.address.toString())
                    .arg(osc::Subscribers::maxCount));
        return;
    // A renewal gets the full state too. m_sent stays untouched because it is the baseline for all
    // targets: a change still waiting on the timer goes out to everyone, this target included.
    case osc::Subscribers::Result::added:
    case osc::Subscribers::Result::renewed:
        // Everything at once, so a layout that reconnects lights the right buttons.
        send(osc::tallyMessages(tally()), {target});
        return;
    }
}

void OscServer::refused(const QString &reason)
{
    if (const auto line = m_refusals.drop(reason, m_clock.elapsed()))
        printLine(*line);
}

// ---------------------------------------------------------------- out

osc::Tally OscServer::tally() const
{
    osc::Tally t;
    const SceneBoard *board = m_model->board();
    t.sceneLive.reserve(board->count());
    for (const QUuid &id : board->order()) {
        const SceneBoard::Row &r = *board->row(id);
        t.sceneLive.append(r.live);
        if (r.lastFired)
            t.live = r.number;
    }
    t.link = m_model->link()->word();
    return t;
}

void OscServer::tallyMaybeChanged()
{
    if (!m_receiver)
        return;
    const osc::Tally now = tally();
    if (now == m_sent)
        return;
    // Built against the old m_sent, so this must come before the assignment. m_sent advances even
    // without targets, since a later subscriber starts from the full state.
    const QList<QByteArray> messages = osc::tallyMessages(m_sent, now);
    m_sent = now;
    m_subscribers.expire(m_clock.elapsed());
    QList<osc::Target> targets = m_feedback;
    // A target that is both fixed and subscribed is sent each message once.
    for (const osc::Target &t : m_subscribers.targets())
        if (!targets.contains(t))
            targets.append(t);
    send(messages, targets);
}

void OscServer::send(const QList<QByteArray> &messages, const QList<osc::Target> &targets)
{
    if (!m_receiver || targets.isEmpty() || messages.isEmpty())
        return;
    // The lists are captured by value for the other thread. With the receiver as context, Qt
    // discards the call if the receiver is deleted first.
    QMetaObject::invokeMethod(
        m_receiver, [r = m_receiver, messages, targets] { r->send(messages, targets); }, Qt::QueuedConnection);
}
