/*
 * Answers requests handed over by the ControlListener from the desk's model, and pushes tally,
 * fire and show messages to the open event streams. start() checks the settings, opens the
 * listener and stores it once it listens; respond() then routes each request to a new stream, a
 * panel file or answer(), which builds a Reply. Signals of the model arm two timers that gather
 * several changes into one message. The listener, m_clients and m_lastTally belong together: a
 * stream is a reader from openEvents() until the listener reports it closed or stop() clears the
 * list.
 */
#include "RemoteServer.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "GoControl.h"
#include "LinkView.h"
#include "Palette.h"
#include "PanelFiles.h"
#include "Preferences.h"
#include "RequestReader.h"
#include "RolavoClient.h"
#include "SceneBoard.h"
#include "Show.h"
#include "ShowScene.h"
#include "SourceCatalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

QString addressText(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                             : address.toString();
    return host + u':' + QString::number(port);
}

// No source at all becomes JSON null. Source id 0 is a value like the others and still gives an
// object with its name.
QJsonValue sourceJson(const SourceCatalog &names, std::optional<quint16> id)
{
    if (!id)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("id"), int(*id)}, {QStringLiteral("name"), names.name(*id)}};
}

} // namespace

// The values follow the order of the struct's fields: port, address, token, file. Nothing is
// checked yet: start() trims the port and address and takes the token as it stands.
RemoteServer::Settings RemoteServer::Settings::fromPreferences()
{
    // Where Preferences keeps its values (QSettings' own path for them).
    const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KALOMIR"),
                                   QStringLiteral("Orvella"))
                             .fileName();
    return {Preferences::controlPort(), Preferences::controlAddress(), Preferences::controlToken(), file};
}

namespace {

// The token is a password: a preferences file every local account can read gives it
// away. Said once on standard error when the file was wider.
void keepPrivate(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return;
    // One of these six bits is enough to count as too wide: 0644 meets the mask through ReadGroup
    // and ReadOther, 0600 does not meet it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(file.permissions() & others))
        return;
    // The whole set is replaced, so an execute bit of the owner goes too. If this fails the
    // message asks the user to do it by hand; start() goes on either way.
    const bool done = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text = done
                             ? QStringLiteral("Fernsteuerung: %1 war für andere lesbar – wegen des Tokens jetzt nur "
                                              "noch für den Besitzer (0600).")
                             : QStringLiteral("Fernsteuerung: %1 ist für andere lesbar, obwohl ein Token gesetzt ist – "
                                              "bitte „chmod 600“ ausführen.");
    std::fprintf(stderr, "%s\n", text.arg(path).toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

QString RemoteServer::generateToken()
{
    // 24 is a multiple of three, so Base64 turns the bytes into exactly 32 characters (24 / 3 * 4)
    // and no padding is due.
    QByteArray random(24, Qt::Uninitialized);
    // system() draws from the operating system's random source, not from a seeded sequence that
    // could be repeated.
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The model is kept as a plain pointer and not owned. The board, link and GO objects are connected
// as they are at this moment; a replaced one would go unheard.
RemoteServer::RemoteServer(AppModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // Several of the desk's signals come from one change of the mirror: one message.
    m_tallyTimer.setSingleShot(true);
    // With an interval of zero the timeout comes from the event loop, after the code that sent the
    // signals has returned. start() on a running timer only restarts it, so ten signals in a row
    // still end in one timeout.
    m_tallyTimer.setInterval(0);
    connect(&m_tallyTimer, &QTimer::timeout, this, &RemoteServer::tallyMaybeChanged);
    connect(m_model, &AppModel::firingChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model->board(), &SceneBoard::rowsChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    connect(m_model->board(), &SceneBoard::scenesChanged, &m_tallyTimer, qOverload<>(&QTimer::start));
    // Fires go past the timer: each record is an event of its own, and two in quick succession
    // must not melt into one message.
    connect(m_model, &AppModel::fireChanged, this, &RemoteServer::fireChanged);
    connect(m_model->link(), &LinkView::changed, &m_tallyTimer, qOverload<>(&QTimer::start));
    // The show panel reads the scenes anew when the show changes (names, order, colours).
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(0);
    connect(&m_showTimer, &QTimer::timeout, this, &RemoteServer::showChanged);
    // scenesChanged arms both timers, as a changed list can alter the tally and also makes the
    // panel's names and colours out of date.
    connect(m_model->board(), &SceneBoard::scenesChanged, &m_showTimer, qOverload<>(&QTimer::start));
    connect(m_model, &AppModel::namesChanged, &m_showTimer, qOverload<>(&QTimer::start));
    // A moved GO position shows in the tally as "next" and the running order, hence the tally
    // timer and not the show timer.
    connect(m_model->go(), &GoControl::changed, &m_tallyTimer, qOverload<>(&QTimer::start));
}

RemoteServer::~RemoteServer()
{
    // m_clients is declared after m_listener and so is destroyed before it. Ending the listener
    // here, while all members are whole, keeps its callbacks from editing a list that is gone.
    stop();
}

quint16 RemoteServer::port() const
{
    // m_listener is set only after listening has succeeded, so its presence is what "on" means
    // here.
    return m_listener ? m_port : 0;
}

// Both fields are set before the signal, so a slot that reads statusText() and failed() sees a
// pair that belongs together. An unchanged status emits nothing.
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
    // Ends every connection and the thread; nothing of the old listener calls back.
    m_listener.reset();
    // The closing streams no longer report themselves, so the list is emptied by hand. m_lastTally
    // may stay: openEvents() makes it anew when the list is empty.
    m_clients.clear();
    m_port = 0;
    // An empty Access drops the old token and origins, so a later start() begins without them.
    m_access = remote::Access();
    setStatus({}, false);
}

// False has two meanings: a blank port leaves the status empty and failed() false, while a refused
// setting or a failed listen sets both.
bool RemoteServer::start(const Settings &settings)
{
    // Comes first so that the old listener gives up its port before the same one may be opened
    // again. A failure further down then leaves the interface off, not running on the old
    // settings.
    stop();
    // Returns false so that a check can report its reason and leave start() in one statement.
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
    // Text such as "80a" fails through ok; "70000" converts and is caught by the range. "00" is
    // not the "0" that means off, so it ends here as an error.
    const uint port = portText.toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return fail(QStringLiteral("controlPort „%1“ ist kein Port (1–65535).").arg(portText));

    // The trailing underscore keeps the name clear of the function addressText(), which is called
    // further down.
    const QString addressText_ = settings.address.trimmed();
    QHostAddress address(QHostAddress::LocalHost);
    if (!addressText_.isEmpty() && addressText_.compare(u"localhost", Qt::CaseInsensitive) != 0
        && !address.setAddress(addressText_))
        return fail(QStringLiteral("controlAddress „%1“ ist keine IP-Adresse.").arg(addressText_));
    if (!address.isLoopback() && settings.token.isEmpty())
        return fail(
            QStringLiteral("Für %1 fehlt controlToken – ohne Token nur auf 127.0.0.1.").arg(address.toString()));

    // Without a named address both loopbacks listen, so "localhost" works whichever
    // it resolves to first; ::1 is left out only on a machine without IPv6.
    const bool defaultAddress = addressText_.isEmpty() || addressText_.compare(u"localhost", Qt::CaseInsensitive) == 0;
    // maxEventStreams is not among the limits passed on: respond() keeps it itself by the length
    // of m_clients.
    ControlListener::Limits limits;
    limits.requestSlots = maxConnections;
    limits.requestDeadlineMs = requestDeadlineMs;
    limits.maxEventBacklog = maxEventBacklog;
    limits.retryAfterSeconds = retryAfterSeconds;
    ControlListener::Callbacks callbacks;
    callbacks.request = [this](const ControlListener::Incoming &incoming) { respond(incoming); };
    callbacks.streamClosed = [this](quint64 id) { m_clients.removeOne(id); };
    // Held in a local until listen() has succeeded. On a failure it is destroyed on return,
    // m_listener stays null and port() goes on giving 0.
    auto listener = std::make_unique<ControlListener>(std::move(callbacks), limits);
    const QList<QHostAddress> optional = defaultAddress ? QList<QHostAddress>{QHostAddress(QHostAddress::LocalHostIPv6)}
                                                        : QList<QHostAddress>{};
    const ControlListener::ListenError error = listener->listen({address}, optional, quint16(port));
    if (error != ControlListener::ListenError::none) {
        QString why;
        switch (error) {
        case ControlListener::ListenError::addressInUse:
            why = QStringLiteral("Port %1 ist schon belegt.").arg(port);
            break;
        case ControlListener::ListenError::addressNotAvailable:
            why = QStringLiteral("%1 ist keine Adresse dieses Rechners.").arg(address.toString());
            break;
        case ControlListener::ListenError::accessDenied:
            why = QStringLiteral("Port %1 ist diesem Benutzer nicht erlaubt.").arg(port);
            break;
        default: why = QStringLiteral("%1 lässt sich nicht öffnen.").arg(addressText(address, quint16(port)));
        }
        return fail(why);
    }

    // The rules are in place before m_listener is, and respond() does nothing while m_listener is
    // null, so no request is judged by the empty Access that stop() left.
    m_access = remote::Access(settings.token);
    // As a browser writes the host of the page it loaded: IPv6 compressed, lower case.
    m_access.setOwnOrigins(remote::ownOrigins(defaultAddress ? QString() : address.toString(), quint16(port)));
    m_listener = std::move(listener);
    // Reached only once the port is open, so a failed start leaves the file's permissions alone,
    // as does one without a token.
    if (m_access.tokenRequired())
        keepPrivate(settings.file);
    m_port = quint16(port);

    QString text = QStringLiteral("Fernsteuerung: ") + addressText(address, quint16(port));
    if (m_access.tokenRequired())
        text += QStringLiteral(" · mit Token");
    // Success goes to standard output and failures to standard error. Both are flushed at once, so
    // a script reading a pipe sees the line while the program runs on.
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    setStatus(text, false);
    return true;
}

// ---------------------------------------------------------------- HTTP

void RemoteServer::respond(const ControlListener::Incoming &incoming)
{
    if (!m_listener)
        return;
    // The route is decided before the WebSocket is looked at: an upgrade request that is refused,
    // or that names another address, takes the plain HTTP way below.
    const remote::Route route = remote::route(incoming.request, m_access);
    Reply reply;
    if (route.kind == remote::Route::Kind::events && incoming.webSocket) {
        // Handshake problems are told before the limit, since trying again later would not cure
        // them. With 16 streams open, a valid 17th request gets the 503 with Retry-After.
        if (incoming.webSocketProblem == 0 && m_clients.size() < maxEventStreams) {
            // The id now belongs to an event stream, so no HTTP answer may follow; hence the
            // return.
            openEvents(incoming.id, incoming.webSocketKey);
            return;
        }
        if (incoming.webSocketProblem == 426) {
            reply.status = 426;
            reply.body = QJsonDocument(
                QJsonObject{{QStringLiteral("error"), QStringLiteral("Nur WebSocket-Version 13")}});
        } else if (incoming.webSocketProblem) {
            reply.status = 400;
            reply.body = QJsonDocument(
                QJsonObject{{QStringLiteral("error"), QStringLiteral("WebSocket-Handshake ungültig")}});
        } else {
            reply.status = 503;
            reply.retryLater = true;
            reply.body = QJsonDocument(
                QJsonObject{{QStringLiteral("error"), QStringLiteral("Zu viele Ereignis-Verbindungen")}});
        }
    } else if (route.kind == remote::Route::Kind::panel) {
        // Panel files bring their own content type and headers, while a Reply can only carry JSON.
        answerPanel(incoming.id, route.file);
        return;
    } else {
        reply = answer(route, incoming.peer);
    }

    remote::HeaderList extra;
    if (!reply.allow.isEmpty())
        extra.append({QByteArray("Allow"), reply.allow});
    if (reply.challenge)
        extra.append({QByteArray("WWW-Authenticate"), QByteArray("Bearer")});
    if (reply.retryLater)
        extra.append({QByteArray("Retry-After"), QByteArray::number(retryAfterSeconds)});
    // Serves two cases: a handshake with another version, and a plain request for the events
    // address, to which answer() gives 426. The header tells the client which version to ask for.
    if (reply.status == 426 && route.kind == remote::Route::Kind::events)
        extra.append({QByteArray("Sec-WebSocket-Version"), QByteArray("13")});
    // One request a connection: nothing idles in the few connections there are.
    m_listener->answer(incoming.id,
                       remote::httpResponse(reply.status, reply.body.toJson(QJsonDocument::Compact), extra));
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
    // There is no default, so a compiler can point out a Kind that was added without a case.
    switch (route.kind) {
    case Kind::answer: {
        // The decision was already made by route(). The Allow list and the Bearer challenge are
        // only carried along here; respond() turns them into headers.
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
    case Kind::events: return error(426, QStringLiteral("Nur als WebSocket"));
    case Kind::fireNumber: {
        const ShowScene *scene = m_model->board()->sceneNumbered(route.number);
        if (!scene)
            return error(404, QStringLiteral("Keine Szene mit dieser Nummer"));
        return fire(*scene, int(route.number), client, route.fromPanel);
    }
    case Kind::fireId: {
        const SceneBoard *board = m_model->board();
        const ShowScene *scene = board->scene(route.id);
        if (!scene)
            return error(404, QStringLiteral("Keine Szene mit dieser ID"));
        // Relies on the board having a row for the scene it has just found under this id. The
        // number is needed for the error texts in fire().
        return fire(*scene, board->row(route.id)->number, client, route.fromPanel);
    }
    case Kind::panel: // the page's files are served before anything is answered here
        break;
    case Kind::go: return go();
    case Kind::next: return step(true);
    case Kind::previous: return step(false);
    }
    // Kind::panel breaks out to here, but respond() serves it before calling answer().
    return error(500, {});
}

RemoteServer::Reply RemoteServer::fire(const ShowScene &scene, int number, const QString &client, bool fromPanel)
{
    Reply r;
    // A scene with neither a switching part nor a cue is turned away without calling press(). The
    // status is 409 and not 404, since the scene does exist.
    if (!scene.switches() && !scene.hasCue()) {
        r.status = 409;
        r.body = QJsonDocument(
            QJsonObject{{QStringLiteral("error"), QStringLiteral("Szene %1 schaltet nichts").arg(number)}});
        return r;
    }
    // The desk's own path, as for a key press. The answer is written at once: parts
    // not decided yet say "pending", and their outcome follows on the event stream.
    QString address = client;
    if (address.startsWith(QStringLiteral("::ffff:")))
        address = address.mid(7);
    const FireTrigger::Kind kind = fromPanel ? FireTrigger::Kind::tablet : FireTrigger::Kind::remote;
    const AppModel::Press press = m_model->press(scene, {kind, address});
    if (!press.fired) {
        // The desk's own note is the better reason; the general text steps in only when there is
        // none, so the client is always told something.
        QString refused = press.note;
        if (refused.isEmpty())
            refused = QStringLiteral("Szene %1 nicht geschaltet").arg(number);
        r.status = 409;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), refused}});
        return r;
    }
    QJsonObject body = fireJson(press.record);
    body.insert(QStringLiteral("fired"), true);
    // insert() replaces a key that exists: fireJson() may have put in a "text" of its own, and the
    // note of this press takes its place.
    if (!press.note.isEmpty())
        body.insert(QStringLiteral("text"), press.note);
    r.body = QJsonDocument(body);
    return r;
}

// GO over the interface fires on every page, like its other fires; what could not go
// out is a 409 with the reason, as for a scene's fire.
RemoteServer::Reply RemoteServer::go()
{
    const GoControl::Result result = m_model->go()->go(FireTrigger::Kind::remoteGo);
    Reply r;
    QJsonObject body;
    // Each outcome other than fired is a 409. The extra "end" flag lets a client tell the end of
    // the running order from a refusal without reading the German text.
    if (result.outcome == GoControl::Outcome::fired) {
        body = fireJson(result.press.record);
        body.insert(QStringLiteral("fired"), true);
        if (!result.press.note.isEmpty())
            body.insert(QStringLiteral("text"), result.press.note);
    } else {
        r.status = 409;
        body.insert(QStringLiteral("fired"), false);
        body.insert(QStringLiteral("error"), result.text);
        if (result.outcome == GoControl::Outcome::end)
            body.insert(QStringLiteral("end"), true);
    }
    // Read after go() has run, so "next" is the position this GO left behind. It is sent with a
    // refusal too.
    addRunningOrder(body, true);
    r.body = QJsonDocument(body);
    return r;
}

// A step that cannot move is no error: the status stays 200 with "moved" false, and the order and
// "next" show where the list stands.
RemoteServer::Reply RemoteServer::step(bool forward)
{
    GoControl *go = m_model->go();
    const bool moved = forward ? go->stepForward() : go->stepBack();
    QJsonObject body{{QStringLiteral("moved"), moved}};
    addRunningOrder(body, true);
    Reply r;
    r.body = QJsonDocument(body);
    return r;
}

void RemoteServer::addRunningOrder(QJsonObject &o, bool withOrder) const
{
    if (withOrder) {
        QJsonArray order;
        for (int n : m_model->go()->orderNumbers())
            order.append(n);
        o.insert(QStringLiteral("runningOrder"), order);
    }
    // The key is there in both cases, with null for no next scene, so a reader need not tell a
    // missing key from the end.
    const auto next = m_model->go()->nextNumber();
    o.insert(QStringLiteral("next"), next ? QJsonValue(*next) : QJsonValue(QJsonValue::Null));
}

// One shape for the answer to a fire and for its later events. The serial under "fire" is what
// lets a client match an outcome to its own request.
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
    // "delayMs" is present for these two outcomes only, so a reader must treat the key as
    // optional.
    if (record.switching == FireRecord::Switching::lateConfirmed
        || record.switching == FireRecord::Switching::takenLate)
        o.insert(QStringLiteral("delayMs"), record.delayMs);
    return o;
}

void RemoteServer::fireChanged(const FireRecord &record)
{
    // Without readers the work can be left out: the HTTP answer to a fire is built in fire() or
    // go() and does not depend on this.
    if (m_clients.isEmpty())
        return;
    // The tally first, so a reader sees the scene live before it reads the fire confirmed.
    tallyMaybeChanged();
    QJsonObject o = fireJson(record);
    // Messages on the stream are told apart by "type": fire here, tally from tallyJson(), show
    // from showChanged().
    o.insert(QStringLiteral("type"), QStringLiteral("fire"));
    sendAll(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// ---------------------------------------------------------------- what is answered

QJsonArray RemoteServer::scenesJson() const
{
    QJsonArray list;
    const SceneBoard *board = m_model->board();
    for (const QUuid &id : board->order()) {
        // Scene and row are both dereferenced straight away, so the board must hold both for each
        // id in its order.
        const ShowScene &s = *board->scene(id);
        const SceneBoard::Row &r = *board->row(id);
        QJsonValue cue = QJsonValue::Null;
        // Null means that the scene names no cue. A named one gets an object even if its title is
        // empty.
        if (s.rolavoCue)
            cue = QJsonObject{{QStringLiteral("id"), *s.rolavoCue}, {QStringLiteral("title"), r.cueTitle}};
        list.append(QJsonObject{
            {QStringLiteral("number"), r.number},
            {QStringLiteral("id"), uuidText(s.id)},
            {QStringLiteral("name"), r.title},
            {QStringLiteral("canFire"), r.canFire},
            {QStringLiteral("live"), r.live},
            {QStringLiteral("lastFired"), r.lastFired},
            {QStringLiteral("canSwitch"), r.canSwitch},
            {QStringLiteral("canCue"), r.canCue},
            {QStringLiteral("transition"), toText(s.transition)},
            {QStringLiteral("switches"), s.switches()},
            {QStringLiteral("icon"), s.icon},
            {QStringLiteral("color"), Palette::color(s.color).name()},
            {QStringLiteral("program"), sourceJson(*m_model->sources(), s.program)},
            {QStringLiteral("cue"), cue},
        });
    }
    return list;
}

QJsonObject RemoteServer::stateJson() const
{
    // What the switcher shows only while connected: a lost one's last picture is the
    // window's to show as stale, never the interface's to report as current.
    const LinkView *link = m_model->link();
    const bool connected = link->connected();
    const RolavoClient *cues = m_model->rolavo();
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    QJsonArray aux;
    const AuxMap &routed = link->aux();
    // The larger count wins, so a routed output is not dropped when the catalogue knows fewer.
    // With 2 known outputs and a route on index 3, max(2, 3 + 1) lists 4, and index 2 without a
    // route gets a null source.
    const int outputs = std::max(m_model->sources()->outputCount(), routed.isEmpty() ? 0 : routed.lastKey() + 1);
    for (int i = 0; i < outputs; ++i) {
        const auto it = routed.constFind(i);
        aux.append(QJsonObject{
            {QStringLiteral("output"), i + 1},
            {QStringLiteral("name"), m_model->sources()->auxName(i)},
            {QStringLiteral("source"),
             sourceJson(*m_model->sources(), it != routed.constEnd() ? std::optional<quint16>(*it) : std::nullopt)},
        });
    }
    QJsonValue onAir = QJsonValue::Null;
    // Null covers both "offline" and "nothing on air"; the "online" flag beside it tells the two
    // apart.
    if (cues->online() && cues->onAirCueID())
        onAir = QJsonObject{{QStringLiteral("id"), *cues->onAirCueID()},
                            {QStringLiteral("title"), textOrNull(cues->onAirTitle().value_or(QString()))}};
    // "live" and "lastFired" are taken from the tally, so this answer and the event stream work
    // them out in one place.
    const QJsonObject tally = tallyJson();
    QJsonObject running;
    // Asked for separately because the tally leaves the order out for a large show, while the
    // state gives it for a show of any size.
    addRunningOrder(running, true);
    return QJsonObject{
        {QStringLiteral("switcher"),
         QJsonObject{{QStringLiteral("name"), textOrNull(connected ? link->productName() : QString())},
                     {QStringLiteral("address"), textOrNull(link->host())},
                     {QStringLiteral("status"), link->word()},
                     {QStringLiteral("reconnecting"), link->phase() == LinkView::Phase::lost},
                     {QStringLiteral("message"), textOrNull(link->statusText())}}},
        {QStringLiteral("program"), sourceJson(*m_model->sources(), connected ? link->program() : std::nullopt)},
        {QStringLiteral("preview"), sourceJson(*m_model->sources(), connected ? link->preview() : std::nullopt)},
        {QStringLiteral("aux"), connected ? aux : QJsonArray()},
        {QStringLiteral("cue"),
         QJsonObject{{QStringLiteral("online"), cues->online()}, {QStringLiteral("onAir"), onAir}}},
        {QStringLiteral("live"), tally.value(QStringLiteral("live"))},
        {QStringLiteral("lastFired"), tally.value(QStringLiteral("lastFired"))},
        {QStringLiteral("runningOrder"), running.value(QStringLiteral("runningOrder"))},
        {QStringLiteral("next"), running.value(QStringLiteral("next"))},
    };
}

// The text of this object is also the test for a change: tallyMaybeChanged() compares it byte for
// byte. A value that differs on each call, such as a clock, would make each check send a message.
QJsonObject RemoteServer::tallyJson() const
{
    QJsonArray live;
    QJsonArray scenes;
    QJsonArray cannotFire;
    QJsonValue lastFired = QJsonValue::Null;
    const SceneBoard *board = m_model->board();
    // A show too large for a full list per message (it would outgrow a reader's send
    // backlog) lists the scenes that cannot fire instead; /api/scenes has the rest.
    const bool full = board->count() <= fullTallyLimit;
    for (const QUuid &id : board->order()) {
        const SceneBoard::Row &r = *board->row(id);
        if (r.live)
            live.append(r.number);
        if (r.lastFired)
            lastFired = r.number;
        // With exactly 1000 scenes the list is still full; from 1001 on only the numbers of scenes
        // that cannot fire are gathered.
        if (full)
            scenes.append(QJsonObject{{QStringLiteral("number"), r.number},
                                      {QStringLiteral("id"), uuidText(id)},
                                      {QStringLiteral("canFire"), r.canFire},
                                      {QStringLiteral("live"), r.live}});
        else if (!r.canFire)
            cannotFire.append(r.number);
    }
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("tally")},
                  {QStringLiteral("status"), m_model->link()->word()},
                  {QStringLiteral("reconnecting"), m_model->link()->phase() == LinkView::Phase::lost},
                  {QStringLiteral("live"), live},
                  {QStringLiteral("lastFired"), lastFired}};
    // A large show's running order is as long as the show: it is in /api/state.
    addRunningOrder(o, full);
    // Readers tell the two forms apart by their keys: "scenes", or "count" with "cannotFire".
    // "runningOrder" is missing from the second form, "next" is in both.
    if (full) {
        o.insert(QStringLiteral("scenes"), scenes);
    } else {
        o.insert(QStringLiteral("count"), board->count());
        o.insert(QStringLiteral("cannotFire"), cannotFire);
    }
    return o;
}

// ---------------------------------------------------------------- show panel

void RemoteServer::answerPanel(quint64 id, const QString &name)
{
    const auto file = remote::panelFile(name);
    if (!file) {
        m_listener->answer(id, remote::httpResponse(404, remote::errorBody(QStringLiteral("Unbekannte Adresse"))));
        return;
    }
    m_listener->answer(id, remote::httpResponse(200, file->body, remote::panelHeaders(), file->type));
}

// Nothing is compared here, unlike the tally: each timeout of the show timer is sent, and the
// message carries no data of its own.
void RemoteServer::showChanged()
{
    if (!m_clients.isEmpty())
        sendAll(QByteArrayLiteral(R"({"type":"show"})"));
}

// ---------------------------------------------------------------- events

void RemoteServer::openEvents(quint64 id, const QByteArray &key)
{
    // A change still waiting for its message goes to the readers there are first
    // (else it would count as sent with the new reader's tally and they would miss
    // it), which brings the last tally up to date; without readers it is made anew.
    if (m_clients.isEmpty())
        m_lastTally = QJsonDocument(tallyJson()).toJson(QJsonDocument::Compact);
    else
        tallyMaybeChanged();
    // Added only after the others were brought up to date. Were it listed earlier, the new stream
    // could be sent a message before openStream() has handed it its first tally.
    m_clients.append(id);
    m_listener->openStream(id, key, m_lastTally);
}

void RemoteServer::tallyMaybeChanged()
{
    // Without readers there is nothing to compare with: a new reader gets the whole
    // tally first.
    if (m_clients.isEmpty())
        return;
    const QByteArray message = QJsonDocument(tallyJson()).toJson(QJsonDocument::Compact);
    // The timer may run out after fireChanged() or openEvents() has already dealt with the same
    // change; the equal text then keeps it from going out twice.
    if (message == m_lastTally)
        return;
    m_lastTally = message;
    sendAll(message);
}

// A reader that has fallen too far behind is closed by the listener.
void RemoteServer::sendAll(const QByteArray &message)
{
    // as_const keeps the loop from detaching the shared list. Taking ids out is left to the
    // streamClosed callback.
    for (quint64 id : std::as_const(m_clients))
        m_listener->send(id, message);
}
