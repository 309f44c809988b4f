#include "RemoteServer.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "Show.h"
#include "ShowScene.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerRouterRule>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <cstdio>
#include <memory>

namespace {

const char *const deadlineName = "requestDeadline";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 426: return "Upgrade Required";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

QByteArray errorBody(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
}

// An answer written by hand, for connections the HTTP server never sees (too many, too
// large); always the last thing on its connection.
void writeAndClose(QTcpSocket *socket, int status, const QString &error)
{
    const QByteArray body = errorBody(error);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

// Accepts connections for the HTTP server and keeps them few, small and short: beyond
// the limit a connection gets 503 and is closed; one that sends more than a request's
// worth gets 413; one that has not finished its request in time is dropped. Event
// streams count against the limit as long as they are open.
class ConnectionGate : public QTcpServer
{
public:
    explicit ConnectionGate(QObject *parent) : QTcpServer(parent) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        m_open.removeIf([](const QPointer<QTcpSocket> &s) { return s.isNull(); });
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(QLatin1String(deadlineName));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(RemoteServer::requestDeadlineMs);

        if (m_open.size() >= RemoteServer::maxConnections) {
            // Answered once its request is in, so the client reads the answer rather
            // than a reset.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                if (socket->state() == QAbstractSocket::ConnectedState)
                    writeAndClose(socket, 503, QStringLiteral("Zu viele Verbindungen"));
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        m_open.append(socket);
        // Connected before the HTTP server's own reader, so it sees every byte first.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received = qint64(0)]() mutable {
            received += socket->bytesAvailable();
            if (received <= remote::maxRequestBytes)
                return;
            // The server parses nothing more of it.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            writeAndClose(socket, 413, QStringLiteral("Anfrage zu groß"));
        });
        addPendingConnection(socket);
    }

private:
    QList<QPointer<QTcpSocket>> m_open;
};

// /api/events: taken as a WebSocket only when the request rules admit it; anything
// else on that address falls through to the general answer (401, 403, 426 …).
class EventsRule : public QHttpServerRouterRule
{
public:
    using Admit = std::function<bool(const QHttpServerRequest &)>;
    EventsRule(Admit admit, const QString &path, RouterHandler handler)
        : QHttpServerRouterRule(path, std::move(handler)), m_admit(std::move(admit))
    {
    }

protected:
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *match) const override
    {
        return QHttpServerRouterRule::matches(request, match)
               && request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0
               && m_admit(request);
    }

private:
    Admit m_admit;
};

remote::Request toRequest(const QHttpServerRequest &r)
{
    remote::Request request;
    request.method = r.method() == QHttpServerRequest::Method::Get    ? remote::Method::get
                     : r.method() == QHttpServerRequest::Method::Post ? remote::Method::post
                                                                      : remote::Method::other;
    request.url = r.url();
    request.headers = r.headers();
    request.bodySize = r.body().size();
    return request;
}

QString addressText(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return host + u':' + QString::number(port);
}

QJsonValue sourceJson(const AppModel &model, std::optional<quint16> id)
{
    if (!id)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("id"), int(*id)}, {QStringLiteral("name"), model.name(*id)}};
}

QString statusWord(LinkStatus::Kind kind)
{
    switch (kind) {
    case LinkStatus::connected: return QStringLiteral("connected");
    case LinkStatus::connecting: return QStringLiteral("connecting");
    case LinkStatus::failed: return QStringLiteral("failed");
    case LinkStatus::idle: break;
    }
    return QStringLiteral("idle");
}

} // namespace

RemoteServer::Settings RemoteServer::Settings::fromPreferences()
{
    return {Preferences::controlPort(), Preferences::controlAddress(), Preferences::controlToken()};
}

RemoteServer::RemoteServer(AppModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // Several of the desk's signals come from one change of the mirror: one message.
    m_tallyTimer.setSingleShot(true);
    m_tallyTimer.setInterval(0);
    connect(&m_tallyTimer, &QTimer::timeout, this, &RemoteServer::tallyMaybeChanged);
    connect(m_model, &AppModel::firingChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model, &AppModel::fireChanged, this, &RemoteServer::fireChanged);
    connect(m_model->atem(), &ATEMConnection::hostChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
}

RemoteServer::~RemoteServer()
{
    stop();
}

quint16 RemoteServer::port() const
{
    if (!m_http)
        return 0;
    const QList<quint16> ports = m_http->serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

void RemoteServer::setStatus(const QString &text, bool failed)
{
    if (text == m_statusText && failed == m_failed)
        return;
    m_statusText = text;
    m_failed = failed;
    emit statusChanged();
}

void RemoteServer::stop()
{
    for (QWebSocket *client : std::exchange(m_clients, {})) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    delete std::exchange(m_http, nullptr);
    m_access = remote::Access();
    setStatus({}, false);
}

bool RemoteServer::start(const Settings &settings)
{
    stop();
    const auto fail = [this](const QString &why) {
        const QString text = QStringLiteral("Fernsteuerung aus: ") + why;
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
        setStatus(text, true);
        return false;
    };

    const QString portText = settings.port.trimmed();
    if (portText.isEmpty() || portText == u"0")
        return false;
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return fail(QStringLiteral("controlPort „%1“ ist kein Port (1–65535).").arg(portText));

    const QString addressText_ = settings.address.trimmed();
    QHostAddress address(QHostAddress::LocalHost);
    if (!addressText_.isEmpty() && addressText_.compare(u"localhost", Qt::CaseInsensitive) != 0
        && !address.setAddress(addressText_))
        return fail(QStringLiteral("controlAddress „%1“ ist keine IP-Adresse.").arg(addressText_));
    if (!address.isLoopback() && settings.token.isEmpty())
        return fail(QStringLiteral("Für %1 fehlt controlToken – ohne Token nur auf 127.0.0.1.")
                        .arg(address.toString()));

    auto *gate = new ConnectionGate(nullptr);
    if (!gate->listen(address, quint16(port))) {
        QString why;
        switch (gate->serverError()) {
        case QAbstractSocket::AddressInUseError:
            why = QStringLiteral("Port %1 ist schon belegt.").arg(port);
            break;
        case QAbstractSocket::SocketAddressNotAvailableError:
            why = QStringLiteral("%1 ist keine Adresse dieses Rechners.").arg(address.toString());
            break;
        case QAbstractSocket::SocketAccessError:
            why = QStringLiteral("Port %1 ist diesem Benutzer nicht erlaubt.").arg(port);
            break;
        default:
            why = QStringLiteral("%1 lässt sich nicht öffnen.").arg(addressText(address, quint16(port)));
        }
        delete gate;
        return fail(why);
    }

    m_access = remote::Access(settings.token);
    m_http = new QHttpServer(this);
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        respond(request, std::move(responder));
    });
    const auto admit = [this](const QHttpServerRequest &request) {
        return remote::route(toRequest(request), m_access).kind == remote::Route::Kind::events;
    };
    m_http->route<EventsRule>(admit, QStringLiteral("/api/events"), [](QHttpServerResponder &&responder) {
        // The connection becomes an event stream: it may stay open.
        if (QTcpSocket *socket = responder.socket())
            if (auto *deadline = socket->findChild<QTimer *>(QLatin1String(deadlineName)))
                deadline->stop();
    });
    connect(m_http, &QHttpServer::newWebSocketConnection, this, &RemoteServer::takeEventClients);
    m_http->bind(gate);

    QString text = QStringLiteral("Fernsteuerung: ") + addressText(address, quint16(port));
    if (m_access.tokenRequired())
        text += QStringLiteral(" · mit Token");
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    setStatus(text, false);
    return true;
}

// ---------------------------------------------------------------- HTTP

void RemoteServer::respond(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const Reply reply = answer(remote::route(toRequest(request), m_access), request.remoteAddress().toString());
    const QByteArray body = reply.body.toJson(QJsonDocument::Compact);

    QTcpSocket *socket = responder.socket();
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    // One request a connection: nothing idles in the few connections there are.
    responder.writeHeader("Connection", "close");
    if (!reply.allow.isEmpty())
        responder.writeHeader("Allow", reply.allow);
    if (reply.challenge)
        responder.writeHeader("WWW-Authenticate", "Bearer");
    responder.writeBody(body);
    if (socket)
        socket->disconnectFromHost();
}

RemoteServer::Reply RemoteServer::answer(const remote::Route &route, const QString &client)
{
    using Kind = remote::Route::Kind;
    const auto error = [](int status, const QString &text) {
        Reply r;
        r.status = status;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), text}});
        return r;
    };
    switch (route.kind) {
    case Kind::answer: {
        Reply r = error(route.status, route.error);
        r.allow = route.allow;
        r.challenge = route.challenge;
        return r;
    }
    case Kind::scenes: {
        Reply r;
        r.body = QJsonDocument(scenesJson());
        return r;
    }
    case Kind::state: {
        Reply r;
        r.body = QJsonDocument(stateJson());
        return r;
    }
    case Kind::events:
        return error(426, QStringLiteral("Nur als WebSocket"));
    case Kind::fireNumber: {
        const QList<ShowScene> order = m_model->show()->showOrder();
        if (route.number < 1 || route.number > order.size())
            return error(404, QStringLiteral("Keine Szene mit dieser Nummer"));
        return fire(order.at(route.number - 1), int(route.number), client);
    }
    case Kind::fireId: {
        const QList<ShowScene> order = m_model->show()->showOrder();
        for (qsizetype i = 0; i < order.size(); ++i)
            if (order.at(i).id == route.id)
                return fire(order.at(i), int(i + 1), client);
        return error(404, QStringLiteral("Keine Szene mit dieser ID"));
    }
    }
    return error(500, {});
}

RemoteServer::Reply RemoteServer::fire(const ShowScene &scene, int number, const QString &client)
{
    Reply r;
    if (!scene.switches() && !scene.hasCue()) {
        r.status = 409;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("Szene %1 schaltet nichts").arg(number)}});
        return r;
    }
    // The desk's own path, as for a key press. The answer is written at once: parts
    // not decided yet say "pending", and their outcome follows on the event stream.
    QString address = client;
    if (address.startsWith(QStringLiteral("::ffff:")))
        address = address.mid(7);
    const AppModel::Press press = m_model->press(scene, {FireTrigger::Kind::remote, address});
    if (!press.fired) {
        QString refused = press.note;
        if (refused.isEmpty())
            refused = QStringLiteral("Szene %1 nicht geschaltet").arg(number);
        r.status = 409;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), refused}});
        return r;
    }
    QJsonObject body = fireJson(press.record);
    body.insert(QStringLiteral("fired"), true);
    if (!press.note.isEmpty())
        body.insert(QStringLiteral("text"), press.note);
    r.body = QJsonDocument(body);
    return r;
}

QJsonObject RemoteServer::fireJson(const FireRecord &record) const
{
    QJsonObject o{
        {QStringLiteral("fire"), qint64(record.serial)},
        {QStringLiteral("number"), record.number},
        {QStringLiteral("id"), uuidText(record.sceneId)},
        {QStringLiteral("switching"), switchingWord(record.switching)},
        {QStringLiteral("cue"), cueWord(record.cue)},
    };
    const QString text = m_model->fireWatch()->noteFor(record);
    if (!text.isEmpty())
        o.insert(QStringLiteral("text"), text);
    if (record.switching == FireRecord::Switching::lateConfirmed || record.switching == FireRecord::Switching::takenLate)
        o.insert(QStringLiteral("delayMs"), record.delayMs);
    return o;
}

void RemoteServer::fireChanged(const FireRecord &record)
{
    if (m_clients.isEmpty())
        return;
    // The tally first, so a reader sees the scene live before it reads the fire confirmed.
    tallyMaybeChanged();
    QJsonObject o = fireJson(record);
    o.insert(QStringLiteral("type"), QStringLiteral("fire"));
    const QByteArray message = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QList<QWebSocket *> clients = m_clients; // a slow one leaves the list
    for (QWebSocket *client : clients)
        send(client, message);
}

// ---------------------------------------------------------------- what is answered

QJsonArray RemoteServer::scenesJson() const
{
    QJsonArray list;
    const QList<ShowScene> order = m_model->show()->showOrder();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ShowScene &s = order.at(i);
        const int number = int(i + 1);
        QJsonValue cue = QJsonValue::Null;
        if (s.rolavoCue)
            cue = QJsonObject{{QStringLiteral("id"), *s.rolavoCue}, {QStringLiteral("title"), m_model->cueTitle(s)}};
        list.append(QJsonObject{
            {QStringLiteral("number"), number},
            {QStringLiteral("id"), uuidText(s.id)},
            {QStringLiteral("name"), AppModel::sceneTitle(s.name, number)},
            {QStringLiteral("canFire"), m_model->canFire(s)},
            {QStringLiteral("live"), m_model->isLive(s)},
            {QStringLiteral("lastFired"), m_model->isLastFired(s)},
            {QStringLiteral("canSwitch"), s.switches() && m_model->atem()->status().kind == LinkStatus::connected},
            {QStringLiteral("canCue"), s.hasCue() && m_model->rolavo()->online()},
            {QStringLiteral("transition"), toText(s.transition)},
            {QStringLiteral("program"), sourceJson(*m_model, s.program)},
            {QStringLiteral("cue"), cue},
        });
    }
    return list;
}

QJsonObject RemoteServer::stateJson() const
{
    const ATEMConnection *atem = m_model->atem();
    const RolavoClient *cues = m_model->rolavo();
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    QJsonArray aux;
    const AuxMap &routed = atem->aux();
    const int outputs = std::max(m_model->show()->auxCount(), routed.isEmpty() ? 0 : routed.lastKey() + 1);
    for (int i = 0; i < outputs; ++i) {
        const auto it = routed.constFind(i);
        aux.append(QJsonObject{
            {QStringLiteral("output"), i + 1},
            {QStringLiteral("name"), m_model->auxName(i)},
            {QStringLiteral("source"),
             sourceJson(*m_model, it != routed.constEnd() ? std::optional<quint16>(*it) : std::nullopt)},
        });
    }
    QJsonValue onAir = QJsonValue::Null;
    if (cues->online() && cues->onAirCueID())
        onAir = QJsonObject{{QStringLiteral("id"), *cues->onAirCueID()},
                            {QStringLiteral("title"), textOrNull(cues->onAirTitle().value_or(QString()))}};
    const bool connected = atem->status().kind == LinkStatus::connected;
    return QJsonObject{
        {QStringLiteral("switcher"),
         QJsonObject{{QStringLiteral("name"), textOrNull(connected ? atem->productName() : QString())},
                     {QStringLiteral("address"), textOrNull(atem->host())},
                     {QStringLiteral("status"), statusWord(atem->status().kind)},
                     {QStringLiteral("message"), textOrNull(atem->statusText())}}},
        {QStringLiteral("program"), sourceJson(*m_model, connected ? atem->program() : std::nullopt)},
        {QStringLiteral("preview"), sourceJson(*m_model, connected ? atem->preview() : std::nullopt)},
        {QStringLiteral("aux"), connected ? aux : QJsonArray()},
        {QStringLiteral("cue"), QJsonObject{{QStringLiteral("online"), cues->online()}, {QStringLiteral("onAir"), onAir}}},
        {QStringLiteral("live"), tallyJson().value(QStringLiteral("live"))},
        {QStringLiteral("lastFired"), tallyJson().value(QStringLiteral("lastFired"))},
    };
}

QJsonObject RemoteServer::tallyJson() const
{
    QJsonArray live;
    QJsonArray scenes;
    QJsonValue lastFired = QJsonValue::Null;
    const QList<ShowScene> order = m_model->show()->showOrder();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const ShowScene &s = order.at(i);
        const bool on = m_model->isLive(s);
        if (on)
            live.append(int(i + 1));
        if (on && m_model->isLastFired(s))
            lastFired = int(i + 1);
        scenes.append(QJsonObject{{QStringLiteral("number"), int(i + 1)},
                                  {QStringLiteral("id"), uuidText(s.id)},
                                  {QStringLiteral("canFire"), m_model->canFire(s)},
                                  {QStringLiteral("live"), on}});
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("tally")},
                       {QStringLiteral("status"), statusWord(m_model->atem()->status().kind)},
                       {QStringLiteral("live"), live},
                       {QStringLiteral("lastFired"), lastFired},
                       {QStringLiteral("scenes"), scenes}};
}

// ---------------------------------------------------------------- events

void RemoteServer::takeEventClients()
{
    while (m_http && m_http->hasPendingWebSocketConnections()) {
        QWebSocket *client = m_http->nextPendingWebSocketConnection().release();
        client->setParent(this);
        // Nothing is read from a client: a large message only costs memory.
        client->setMaxAllowedIncomingFrameSize(1024);
        client->setMaxAllowedIncomingMessageSize(1024);
        // A change still waiting for its message goes to the readers there are first
        // (else it would count as sent with the new reader's tally and they would miss
        // it), which brings the last tally up to date; without readers it is made anew.
        if (m_clients.isEmpty())
            m_lastTally = QJsonDocument(tallyJson()).toJson(QJsonDocument::Compact);
        else
            tallyMaybeChanged();
        m_clients.append(client);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            client->deleteLater();
        });
        send(client, m_lastTally);
    }
}

void RemoteServer::tallyMaybeChanged()
{
    // Without readers there is nothing to compare with: a new reader gets the whole
    // tally first.
    if (m_clients.isEmpty())
        return;
    const QByteArray message = QJsonDocument(tallyJson()).toJson(QJsonDocument::Compact);
    if (message == m_lastTally)
        return;
    m_lastTally = message;
    const QList<QWebSocket *> clients = m_clients; // a slow one leaves the list
    for (QWebSocket *client : clients)
        send(client, message);
}

void RemoteServer::send(QWebSocket *client, const QByteArray &message)
{
    if (client->bytesToWrite() > maxEventBacklog) {
        client->abort();
        return;
    }
    client->sendTextMessage(QString::fromUtf8(message));
}
