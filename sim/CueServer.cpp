/*
 * Plays the part of a cue server over HTTP, with faults that can be switched on to try out a
 * client. The options are registered first, then start() reads them, loads the playlist and
 * listens. loadPlaylist() fills the list that is served and a table of what each playable id puts
 * on air; play() looks ids up there and sets m_onAir, which status() reports. In the normal mode
 * each request goes through answer(), while the hang and drip faults use a bare TCP server and
 * bypass it.
 */
#include "CueServer.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

const QString optEnable = QStringLiteral("cues");
const QString optAddress = QStringLiteral("cue-address");
const QString optPort = QStringLiteral("cue-port");
const QString optPlaylist = QStringLiteral("cue-playlist");
const QString optSlow = QStringLiteral("cue-slow");
const QString optGarbage = QStringLiteral("cue-garbage");
const QString optNonArray = QStringLiteral("cue-nonarray");
const QString optPlay404 = QStringLiteral("cue-play-404");
const QString optHang = QStringLiteral("cue-hang");
const QString optDrip = QStringLiteral("cue-drip");
const QString optLog = QStringLiteral("cue-log");

// The built-in playlist. A block lists its members under "members"; they are served
// right after the block with "inBlock": true. Every other member is served as written.
const char *defaultPlaylist = R"([
  {"id": "opener", "number": 1, "title": "Opener", "kind": "video", "durationText": "0:42"},
  {"id": "welcome", "number": 2, "title": "Begrüßung", "kind": "audio", "durationText": "1:05"},
  {"id": "block-news", "number": 3, "title": "Nachrichtenblock", "kind": "block", "members": [
    {"id": "news-jingle", "title": "Jingle", "kind": "audio", "durationText": "0:05"},
    {"id": "news-map", "title": "Wetterkarte", "kind": "image"},
    {"id": "news-clip", "title": "Beitrag", "kind": "video", "durationText": "2:30"}
  ]},
  {"id": "lower-third", "number": 4, "title": "Bauchbinde", "kind": "graphic"},
  {"id": "closer", "number": 5, "title": "Abspann", "kind": "video", "durationText": "0:58"}
])";

// Longer than the 120 bytes a client shows, with a two-byte character across byte 120.
QByteArray refusalBody()
{
    QByteArray body = "Abgelehnt (--cue-play-404): dieser Cue darf gerade nicht starten, "
                      "die Wiedergabe ist gesperrt";
    // The text has 93 bytes, so 26 dots bring it to 119. The "ä" that follows fills bytes 120 and
    // 121, and a cut after 120 bytes splits it.
    while (body.size() < 119)
        body += '.';
    return body + "\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x80\x93 Ende.";
}

// Any value that is not an array is written as an object, so a plain string or number would come
// out as {}.
QByteArray json(const QJsonValue &v)
{
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

CueServer::CueServer(QObject *parent) : QObject(parent) {}
CueServer::~CueServer() = default;

// Call this before the command line is parsed; enabled() and start() look the same names up
// afterwards. Address and port carry defaults, so start() gets a usable text for them even when
// the option was not given.
void CueServer::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {optEnable, QStringLiteral("Cue server: serve the cue server's HTTP interface (/api/status, /api/cues, "
                                   "/api/play/<id>) with a small playlist.")},
        {optAddress, QStringLiteral("Cue server: address to listen on (default 127.0.0.1)."), QStringLiteral("A"),
         QStringLiteral("127.0.0.1")},
        {optPort, QStringLiteral("Cue server: TCP port (default 8090; 0 picks a free port)."), QStringLiteral("P"),
         QStringLiteral("8090")},
        {optPlaylist,
         QStringLiteral("Cue server: serve this playlist instead of the built-in one: a JSON "
                        "array of cue objects; a block carries its cues in "
                        "\"members\"."),
         QStringLiteral("FILE")},
        {optSlow, QStringLiteral("Cue server fault: wait this many milliseconds before every answer."),
         QStringLiteral("MS")},
        {optGarbage, QStringLiteral("Cue server fault: answer every request with 200 and a body that is "
                                    "not JSON.")},
        {optNonArray, QStringLiteral("Cue server fault: /api/cues answers a JSON object instead of an array.")},
        {optPlay404, QStringLiteral("Cue server fault: answer every /api/play/ request with 404 and a long "
                                    "text body.")},
        {optHang, QStringLiteral("Cue server fault: accept connections but never answer.")},
        {optDrip, QStringLiteral("Cue server fault: send the start of an answer, then one byte every half "
                                 "second, never finishing.")},
        {optLog, QStringLiteral("Cue server: print \"cue-request: <path> <status>\" for every request.")},
    });
}

bool CueServer::enabled(const QCommandLineParser &parser)
{
    return parser.isSet(optEnable);
}

// Checks all options and the playlist before it opens a port, so a wrong option never leaves a
// listener behind. Call it once: loadPlaylist() adds to the lists and does not clear them.
bool CueServer::start(const QCommandLineParser &parser, QString *error)
{
    // Returns false itself, so each check below can set the text and leave in one statement;
    // `error` may be null.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    if (!m_address.setAddress(parser.value(optAddress)))
        return fail(QStringLiteral("--cue-address: not an IP address: ") + parser.value(optAddress));
    bool ok = false;
    const uint port = parser.value(optPort).toUInt(&ok);
    // toUInt() already refuses "-1" and "abc"; the range test catches 65536 and up, which the cast
    // to quint16 would turn into another port. 0 passes and lets the system choose.
    if (!ok || port > 65535)
        return fail(QStringLiteral("--cue-port: not a port number: ") + parser.value(optPort));
    if (parser.isSet(optSlow)) {
        m_slowMs = parser.value(optSlow).toInt(&ok);
        if (!ok || m_slowMs < 0)
            return fail(QStringLiteral("--cue-slow: not a number of milliseconds: ") + parser.value(optSlow));
    }
    m_garbage = parser.isSet(optGarbage);
    m_nonArray = parser.isSet(optNonArray);
    m_play404 = parser.isSet(optPlay404);
    m_log = parser.isSet(optLog);
    // Both faults decide how a connection is treated from its first byte, so only one can hold.
    if (parser.isSet(optHang) && parser.isSet(optDrip))
        return fail(QStringLiteral("--cue-hang and --cue-drip exclude each other"));
    m_rawMode = parser.isSet(optHang) ? RawMode::hang : parser.isSet(optDrip) ? RawMode::drip : RawMode::none;

    // The built-in list takes the same way through parser and loadPlaylist() as a file does.
    QByteArray playlist = defaultPlaylist;
    if (parser.isSet(optPlaylist)) {
        QFile file(parser.value(optPlaylist));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("--cue-playlist: cannot read ") + file.fileName() + QStringLiteral(": ")
                        + file.errorString());
        playlist = file.readAll();
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(playlist, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("--cue-playlist: not JSON: ") + parseError.errorString());
    if (!doc.isArray())
        return fail(QStringLiteral("--cue-playlist: not a JSON array"));
    // loadPlaylist() has set the error text itself, so fail() is not used here.
    if (!loadPlaylist(doc.array(), error))
        return false;
    // The playlist does not change after this, so the body is made once and every /api/cues
    // request gets the same bytes. The non-array fault wraps the same list as {"cues": […]}.
    m_cuesBody = m_nonArray ? json(QJsonObject{{QStringLiteral("cues"), m_cues}}) : json(m_cues);

    // Here no HTTP server is made, so the delay, garbage and 404 faults have no effect together
    // with hang or drip.
    if (m_rawMode != RawMode::none) {
        m_raw = new QTcpServer(this);
        if (!m_raw->listen(m_address, quint16(port)))
            return fail(QStringLiteral("cannot listen on ") + m_address.toString() + u':' + QString::number(port)
                        + QStringLiteral(": ") + m_raw->errorString());
        // Asked back from the socket, because with --cue-port 0 the real port is known only after
        // listening.
        m_port = m_raw->serverPort();
        connect(m_raw, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_raw->nextPendingConnection())
                acceptRaw(socket);
        });
        return true;
    }

    m_http = new QHttpServer(this);
    // No routes are registered, so every request lands in this handler and answer() alone decides
    // by path.
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        // Kept percent-encoded, so that play() can tell a "/" between segments from a "%2F" inside
        // a cue id.
        const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
        // Worked out before any delay: with --cue-slow 2000 a play request changes what is on air
        // at once, and only its answer comes two seconds later.
        const Reply reply = answer(path);
        log("cue-request: " + path + ' ' + QByteArray::number(reply.status));
        const auto status = QHttpServerResponder::StatusCode(reply.status);
        if (m_slowMs == 0) {
            responder.write(reply.body, reply.contentType, status);
            return;
        }
        // The responder is move-only and tied to the socket; keep both until the delay
        // is over and write only if the client is still there.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // Turns null when the socket is deleted during the wait, so the timer can test it without
        // touching a dead object.
        QPointer<QTcpSocket> socket = held->socket();
        QTimer::singleShot(m_slowMs, this, [held, socket, reply, status] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                held->write(reply.body, reply.contentType, status);
        });
    });
    m_port = m_http->listen(m_address, quint16(port));
    // listen() returns the port it got, and 0 when it failed, also when 0 was asked for.
    if (m_port == 0)
        return fail(QStringLiteral("cannot listen on ") + m_address.toString() + u':' + QString::number(port));
    return true;
}

QString CueServer::listenAddress() const
{
    return m_address.toString() + u':' + QString::number(m_port);
}

// Builds two things side by side: m_cues, the flat list in the order served, and m_starts, which
// maps an id to the title, cue id and block id that go on air. Entries without a string id are
// served but cannot be started.
bool CueServer::loadPlaylist(const QJsonArray &entries, QString *error)
{
    for (const QJsonValue &entry : entries) {
        QJsonObject cue = entry.toObject();
        // Taken out and not just read, so the block is served without its "members". For an entry
        // that is no object this works on an empty object and does no harm.
        const QJsonValue members = cue.take(QLatin1String("members"));
        if (!entry.isObject()) {
            m_cues.append(entry); // served as written: a client has to cope with it
            continue;
        }
        m_cues.append(cue);
        const QString id = cue.value(QLatin1String("id")).toString();
        const bool playable = cue.value(QLatin1String("id")).isString();
        if (!members.isArray()) {
            if (playable)
                m_starts.insert(id, {cue.value(QLatin1String("title")).toString(), id, {}});
            continue;
        }
        // A block: starting it starts its first member.
        const QJsonArray list = members.toArray();
        // Starts out as the block itself and takes title and id from the first member that has a
        // string id. With the built-in list, "block-news" starts "news-jingle" with the title
        // "Jingle" and the block id "block-news"; a block with no such member goes on air under
        // its own id.
        OnAir blockStart{cue.value(QLatin1String("title")).toString(), id, id};
        bool first = true;
        for (const QJsonValue &m : list) {
            QJsonObject member = m.toObject();
            if (!m.isObject()) {
                if (error)
                    *error = QStringLiteral("--cue-playlist: a block member is not an object");
                return false;
            }
            // A member that brings its own "inBlock" keeps it, even when it is false.
            if (!member.contains(QLatin1String("inBlock")))
                member.insert(QLatin1String("inBlock"), true);
            m_cues.append(member);
            const QJsonValue memberId = member.value(QLatin1String("id"));
            if (!memberId.isString())
                continue;
            const OnAir start{member.value(QLatin1String("title")).toString(), memberId.toString(), id};
            m_starts.insert(start.cueId, start);
            if (first) {
                blockStart.title = start.title;
                blockStart.cueId = start.cueId;
                first = false;
            }
        }
        // Stored after the loop, because only then is it known which member the block starts.
        if (playable)
            m_starts.insert(id, blockStart);
    }
    return true;
}

// Maps a path to its reply. A play request also changes the state, so calling this is not free of
// side effects.
CueServer::Reply CueServer::answer(const QByteArray &path)
{
    static const QByteArray playPrefix = "/api/play/";
    Reply reply;
    if (path == "/api/status") {
        reply = status();
    } else if (path == "/api/cues") {
        reply.contentType = "application/json";
        reply.body = m_cuesBody;
    } else if (path.startsWith(playPrefix)) {
        reply = play(path.mid(playPrefix.size()));
    } else {
        reply = {404, "text/plain", "not found: " + path};
    }
    // Comes last and replaces whatever was found, so a play request still takes effect, and an
    // unknown path is answered and logged with 200 as well.
    if (m_garbage)
        reply = {200, "text/html", "<html><body>Gateway says hello &#x1F600; {not json"};
    return reply;
}

// All four keys are present in every answer. When idle, the title is empty and both ids are null;
// a cue outside a block has a null "blockId" while it plays.
CueServer::Reply CueServer::status() const
{
    QJsonObject o;
    o.insert(QStringLiteral("state"), m_onAir ? QStringLiteral("playing") : QStringLiteral("idle"));
    o.insert(QStringLiteral("title"), m_onAir ? m_onAir->title : QString());
    o.insert(QStringLiteral("cueId"), m_onAir ? QJsonValue(m_onAir->cueId) : QJsonValue());
    o.insert(QStringLiteral("blockId"), m_onAir && m_onAir->blockId ? QJsonValue(*m_onAir->blockId) : QJsonValue());
    return {200, "application/json", json(o)};
}

CueServer::Reply CueServer::play(const QByteArray &segment)
{
    // Tested before the lookup, so a refused start leaves what is on air untouched.
    if (m_play404)
        return {404, "text/plain; charset=utf-8", refusalBody()};
    // Exactly one path segment names the cue; anything with a further "/" is another
    // path, not a cue id.
    if (segment.isEmpty() || segment.contains('/'))
        return {404, "text/plain", "not found: /api/play/" + segment};
    // Decoded only after the test for "/": "a%2Fb" is one segment and names the cue "a/b", while
    // "a/b" was refused above.
    const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
    const auto it = m_starts.constFind(id);
    // An unknown id leaves the cue on air as it was.
    if (it == m_starts.constEnd())
        return {404, "text/plain; charset=utf-8", "unknown cue: " + id.toUtf8()};
    // For a block the entry holds its first member, so the answer names a different id than the
    // one asked for: "block-news" is answered with "news-jingle".
    m_onAir = *it;
    return {200, "application/json",
            json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("cueId"), it->cueId}})};
}

// Takes over one connection in a raw mode and speaks just enough HTTP for the fault wanted.
void CueServer::acceptRaw(QTcpSocket *socket)
{
    socket->setParent(this);
    // Deleting the socket also ends the handlers bound to it and the drip timer, which is its
    // child.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (m_rawMode == RawMode::hang) {
        // Read and forget: the request is taken, the answer never comes.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        return;
    }
    // The request head as far as it came; answering starts once it is complete.
    struct Head
    {
        QByteArray text;
        bool answering = false;
    };
    // Shared, because the handler runs once per arriving piece and has to keep the text between
    // runs.
    auto head = std::make_shared<Head>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
        const QByteArray data = socket->readAll();
        // Further data is still read but dropped, so a second request on the connection does not
        // start a second drip.
        if (head->answering)
            return;
        head->text += data;
        // The empty line ends the head. A request may come in pieces, such as "GET /api/cu" and
        // then "es HTTP/1.1" with the rest, so nothing is answered before that.
        if (!head->text.contains("\r\n\r\n"))
            return;
        head->answering = true;
        // "GET /api/cues HTTP/1.1" splits into three parts and the second is the path. value(1)
        // gives an empty text if the line has no second part, where an index would run out of
        // range.
        const QList<QByteArray> requestLine = head->text.left(head->text.indexOf("\r\n")).split(' ');
        log("cue-request: " + requestLine.value(1) + " drip");
        // Promises 100000 bytes and sends one. At two spaces a second the rest would take almost
        // 14 hours, and as spaces are valid after "[", the body so far never looks broken, only
        // unfinished.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Content-Length: 100000\r\n\r\n[");
        auto *drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(500);
    });
}

void CueServer::log(const QByteArray &line) const
{
    if (!m_log)
        return;
    QTextStream out(stdout);
    // Qt::endl also flushes, so a program reading the output through a pipe sees each line at
    // once.
    out << QString::fromUtf8(line) << Qt::endl;
}
