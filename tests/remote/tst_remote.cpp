// The control interface: its request rules on their own, and the server over a desk
// connected to orvella-sim (list, fire by number and by id, refusals, the token, the
// event stream, the limits, the strict reading of requests and WebSocket frames),
// everything on loopback.
#include "ATEMConnection.h"
#include "ControlListener.h"
#include "ModelSupport.h"
#include "PanelFiles.h"
#include "Preferences.h"
#include "RemoteRoutes.h"
#include "RemoteServer.h"
#include "RemoteSupport.h"
#include "RequestReader.h"
#include "TestHome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Binding to port 0 lets the system pick an unused loopback port. The probe closes when the
// function returns, so nothing reserves the number afterwards and callers pass it on to a server
// right away. When a test needs a port that stays taken, it keeps its own QTcpServer open, as
// portInUse() does.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What one HTTP exchange gave, kept as a value so that a test can look at status, text and JSON
// after the event loop has moved on.
struct Answer
{
    // Stays 0 when no HTTP answer came back, for example after a refused connection or a timeout,
    // because a missing status attribute converts to 0.
    int status = 0;
    QByteArray body;
    // A null document when the body is not JSON. Its object() and array() are then empty, so a
    // lookup yields an undefined value and the comparison in the test fails instead of the test
    // crashing.
    QJsonDocument json;
    QNetworkReply *reply = nullptr; // for its headers; deleted with the manager
};

// An ordinary HTTP client on Qt's network stack, for requests that are well formed. Malformed
// bytes go through raw() instead, since QNetworkAccessManager builds the request head itself. The
// replies belong to the manager, so an Answer's reply pointer must not be used after its Client is
// gone.
class Client
{
public:
    explicit Client(quint16 port) : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port)) {}

    // Sends one request and returns once it has finished or five seconds have passed. The wait
    // runs the event loop, and it has to: the server and the model live in the test's own thread
    // and could not answer while that thread was blocked.
    Answer ask(const QByteArray &verb, const QString &path, const Headers &headers = {}, const QByteArray &body = {})
    {
        QNetworkRequest request(QUrl(m_base + path));
        for (const auto &[k, v] : headers)
            request.setRawHeader(k, v);
        QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that is already finished will not emit finished() again, so waiting on it would
        // use up the whole five seconds.
        if (!reply->isFinished())
            done.wait(5000);
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.json = QJsonDocument::fromJson(a.body);
        a.reply = reply;
        return a;
    }
    // Gives the text of the "error" member, or an empty string when the body is no JSON object or
    // has no such member. A test that expects a certain wording therefore fails clearly on a body
    // of another shape.
    QString error(const Answer &a) { return a.json.object().value(QStringLiteral("error")).toString(); }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

// Raw bytes to the port and whatever comes back until the server closes.
QByteArray raw(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // No connection gives an empty answer, the same result as a server that closes without a word.
    // statusOf() turns both into 0.
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    // The upper bound for a server that never closes. strictFraming() demands less than four
    // seconds per case, which is how it tells a close by the server from this deadline running
    // out.
    QDeadlineTimer deadline(5000);
    // Polls with qWait() instead of a blocking socket wait, so that the server side in this same
    // thread keeps getting its events between two reads.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(10);
        answer += socket.readAll();
    }
    // Bytes can arrive together with the close, after the last read in the loop. The socket keeps
    // them readable once it is disconnected, and without this read the end of a short answer could
    // be lost.
    return answer + socket.readAll();
}

// Takes the three digits after the nine characters "HTTP/1.1 ", so at least twelve bytes are
// needed: "HTTP/1.1 404 ..." gives 404. An empty answer, a cut one or one of another protocol
// version gives 0.
int statusOf(const QByteArray &answer)
{
    if (!answer.startsWith("HTTP/1.1 ") || answer.size() < 12)
        return 0;
    return answer.mid(9, 3).toInt();
}

// A WebSocket frame as a client sends it (masked unless told), or a broken one.
QByteArray frame(int first, const QByteArray &payload, bool masked = true)
{
    // The caller supplies the whole first byte, flags and opcode together, which is what makes
    // wrong frames possible: 0x81 is a complete text frame, 0x01 the first part of a text, 0x89 a
    // ping, and 0x81 | 0x40 a text with a reserved bit set.
    QByteArray f(1, char(first));
    const quint8 maskBit = masked ? 0x80 : 0;
    // A WebSocket length has three forms: up to 125 in the second byte itself, up to 65535 as the
    // marker 126 and two bytes, beyond that as 127 and eight bytes, high byte first. A payload of
    // 600 bytes becomes 126, 0x02, 0x58, with the mask bit added to the marker.
    if (payload.size() < 126) {
        f += char(maskBit | payload.size());
    } else if (payload.size() < 65536) {
        f += char(maskBit | 126);
        f += char(payload.size() >> 8);
        f += char(payload.size() & 0xff);
    } else {
        f += char(maskBit | 127);
        // Writes the high byte first, as network order asks. The size is widened to 64 bits before
        // shifting, because the first shift is by 56.
        for (int i = 7; i >= 0; --i)
            f += char((qint64(payload.size()) >> (8 * i)) & 0xff);
    }
    if (!masked)
        return f + payload;
    // The mask key travels in the frame, so a constant one serves as well as a random one and
    // keeps the test bytes the same on each run.
    const QByteArray key = QByteArray::fromHex("a1b2c3d4");
    f += key;
    // Byte i is combined with key byte i modulo 4, so byte 4 uses key byte 0 again. The receiver
    // applies the same XOR to get the payload back.
    for (qsizetype i = 0; i < payload.size(); ++i)
        f += char(payload.at(i) ^ key.at(i % 4));
    return f;
}

// The close code in the server's frames (unmasked), -1 when there is no close frame.
int closeCode(const QByteArray &frames)
{
    // Always stands on the first byte of a frame. Stepping from frame to frame, instead of
    // searching for the close opcode, keeps payload bytes from being taken for a frame head.
    qsizetype at = 0;
    while (at + 2 <= frames.size()) {
        const int opcode = frames.at(at) & 0x0f;
        // Bit 7 is the mask bit and does not belong to the length. The values 126 and 127 are
        // markers for a longer length field and not lengths themselves.
        qint64 length = quint8(frames.at(at + 1)) & 0x7f;
        qsizetype head = 2;
        if (length == 126) {
            length = (quint8(frames.at(at + 2)) << 8) | quint8(frames.at(at + 3));
            head = 4;
        } else if (length == 127) {
            return -1; // the server sends nothing that large
        }
        // A frame whose payload has not arrived in full counts as no close frame, so a
        // half-received code is not reported.
        if (at + head + length > frames.size())
            return -1;
        // The first two payload bytes of a close frame are its code, high byte first: 0x03 0xea is
        // 1002. A close frame without them yields 1005, the number the WebSocket protocol sets
        // aside for "no code given".
        if (opcode == 8)
            return length >= 2 ? (quint8(frames.at(at + head)) << 8) | quint8(frames.at(at + head + 1)) : 1005;
        at += head + length;
    }
    return -1;
}

// A WebSocket opened by hand: the handshake's answer head, then whatever the server
// sends after `bytes` until it closes.
struct RawStream
{
    // Everything up to and including the blank line of the HTTP answer. Empty when the connection
    // failed or no complete head came within three seconds.
    QByteArray head;
    // The server's frames as raw bytes, still with their headers, ready for closeCode().
    QByteArray frames;
    // True when the socket had left the connected state by the end of the wait. False means that
    // the stream outlived waitMs.
    bool closed = false;
};

// Runs in two phases: the handshake, then the bytes under test and whatever they provoke. A stream
// that stays open uses up the whole of waitMs, so a caller that expects that passes a short time.
RawStream rawStream(quint16 port, const QByteArray &bytes, int waitMs = 3000)
{
    RawStream r;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return r;
    // The handshake is written by hand because QWebSocket would neither send a broken frame
    // afterwards nor show the head of the answer. Without the upgrade headers this path is
    // answered 426, as againstSimulator() checks.
    socket.write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray in;
    QDeadlineTimer deadline(3000);
    // Ends at the blank line, at the deadline or when the server closes. A refused handshake has a
    // blank line too, so its head is handed back as well and the caller has to look at the status.
    while (!in.contains("\r\n\r\n") && !deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        QTest::qWait(5);
        in += socket.readAll();
    }
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    // The server may send its first frame right behind the handshake answer, and both can arrive
    // in one read. What follows the blank line therefore already belongs to the frames and must be
    // kept.
    r.head = in.first(end + 4);
    r.frames = in.mid(end + 4);
    socket.write(bytes);
    deadline.setRemainingTime(waitMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(10);
        r.frames += socket.readAll();
    }
    // Collects what came in with the close before the state is judged. The close frame is usually
    // among these last bytes.
    r.frames += socket.readAll();
    r.closed = socket.state() != QAbstractSocket::ConnectedState;
    return r;
}

// Settings for a server on this port, in the order port, address, token. The port is text, as it
// would come from the preferences. With no address given the server listens on loopback, and
// without a token it asks for none.
RemoteServer::Settings on(quint16 port, const QByteArray &token = {}, const QString &address = {})
{
    return {QString::number(port), address, token};
}

} // namespace

// Lets Settings travel in a QVariant, which the "settings" column of startRefusals_data() relies
// on. The macro specialises a Qt template and must therefore stand at global scope, outside the
// unnamed namespace above.
Q_DECLARE_METATYPE(RemoteServer::Settings)

class RemoteTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each data row. Dropping the
    // overrides here keeps a preference set by one test, such as the cue host in
    // cueOnlyWithoutTheSwitcher(), out of the next one.
    void init() { Preferences::clearOverrides(); }

    // Admission and routing, without a server.
    void rules_data()
    {
        // The names given here must match those in the QFETCH lines of rules(), and each row must
        // stream its values in this order with exactly these types. A mismatch shows up when the
        // test runs, not when it is compiled.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Headers>("headers");
        // The size of the body alone. route() decides on the size and is never given the content.
        QTest::addColumn<qint64>("body");
        // Whether the interface has a token set, which is "geheim-123" in rules(). It does not say
        // that the request presents one.
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("kind");   // remote::Route::Kind
        // Stays 0 in the rows that lead to a real route, and holds the HTTP status in the rows
        // that end in a refusal.
        QTest::addColumn<int>("status"); // for answers
        using K = remote::Route::Kind;
        const Headers none;
        // The port 8765 here is the one rules() passes to ownOrigins(), so that Host and Origin
        // rows speak of the same server.
        const Headers host{{"Host", "127.0.0.1:8765"}};
        const QByteArray id = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
        QTest::newRow("list") << QByteArray("GET") << QByteArray("/api/scenes") << host << 0ll << false
                              << int(K::scenes) << 0;
        QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/state") << none << 0ll << false << int(K::state)
                               << 0;
        QTest::newRow("events") << QByteArray("GET") << QByteArray("/api/events") << none << 0ll << false
                                << int(K::events) << 0;
        QTest::newRow("fire number") << QByteArray("POST") << QByteArray("/api/scenes/12/fire") << none << 0ll << false
                                     << int(K::fireNumber) << 0;
        QTest::newRow("fire id") << QByteArray("POST") << QByteArray("/api/scenes/id/" + id + "/fire") << none << 0ll
                                 << false << int(K::fireId) << 0;
        // A known path with the wrong verb is 405 and not 404. This matters for firing, because a
        // browser or a link preview follows addresses with GET.
        QTest::newRow("get on fire") << QByteArray("GET") << QByteArray("/api/scenes/1/fire") << none << 0ll << false
                                     << int(K::answer) << 405;
        QTest::newRow("post on list") << QByteArray("POST") << QByteArray("/api/scenes") << none << 0ll << false
                                      << int(K::answer) << 405;
        // There is no route for a single scene without "/fire", so the path itself is unknown and
        // the verb does not matter: 404.
        QTest::newRow("unknown") << QByteArray("GET") << QByteArray("/api/scenes/1") << none << 0ll << false
                                 << int(K::answer) << 404;
        QTest::newRow("outside api") << QByteArray("GET") << QByteArray("/other") << none << 0ll << false
                                     << int(K::answer) << 404;
        // The show panel: its page and files need no token (the tablet has not presented
        // it yet); its own origin may call the interface, no other page may.
        const Headers own{{"Origin", "http://127.0.0.1:8765"}};
        // A token is set and none is presented, yet the page is served. The exemption covers the
        // page and its files, nothing under /api.
        QTest::newRow("page") << QByteArray("GET") << QByteArray("/") << host << 0ll << true << int(K::panel) << 0;
        QTest::newRow("panel page") << QByteArray("GET") << QByteArray("/panel") << none << 0ll << false
                                    << int(K::panel) << 0;
        QTest::newRow("panel page, slash")
            << QByteArray("GET") << QByteArray("/panel/") << none << 0ll << false << int(K::panel) << 0;
        QTest::newRow("panel script") << QByteArray("GET") << QByteArray("/panel/panel.js") << none << 0ll << true
                                      << int(K::panel) << 0;
        // The path begins like a panel file but climbs out to /api/state. It must not inherit the
        // panel's exemption from the token, so it ends in 401 like any other request without one.
        QTest::newRow("panel other file")
            << QByteArray("GET") << QByteArray("/panel/../api/state") << none << 0ll << true << int(K::answer) << 401;
        QTest::newRow("page by post") << QByteArray("POST") << QByteArray("/") << none << 0ll << false << int(K::answer)
                                      << 405;
        QTest::newRow("page, rebound name")
            << QByteArray("GET") << QByteArray("/") << Headers{{"Host", "evil.example:8765"}} << 0ll << false
            << int(K::answer) << 403;
        QTest::newRow("page from another site")
            << QByteArray("GET") << QByteArray("/panel/panel.js") << Headers{{"Origin", "http://evil.example"}} << 0ll
            << false << int(K::answer) << 403;
        QTest::newRow("own origin fires")
            << QByteArray("POST") << QByteArray("/api/scenes/1/fire") << own << 0ll << false << int(K::fireNumber) << 0;
        // Host names do not distinguish upper and lower case, so "LocalHost" in an Origin is the
        // same origin as "localhost".
        QTest::newRow("own origin, events")
            << QByteArray("GET") << QByteArray("/api/events") << Headers{{"Origin", "http://LocalHost:8765"}} << 0ll
            << false << int(K::events) << 0;
        QTest::newRow("own origin, ipv6")
            << QByteArray("GET") << QByteArray("/api/state") << Headers{{"Origin", "http://[::1]:8765"}} << 0ll << false
            << int(K::state) << 0;
        // Being the panel's own origin lifts the bar against web pages but does not stand in for
        // the token.
        QTest::newRow("own origin needs the token")
            << QByteArray("POST") << QByteArray("/api/scenes/1/fire") << own << 0ll << true << int(K::answer) << 401;
        QTest::newRow("own origin with the token")
            << QByteArray("POST") << QByteArray("/api/scenes/1/fire")
            << Headers{{"Origin", "http://127.0.0.1:8765"}, {"Authorization", "Bearer geheim-123"}} << 0ll << true
            << int(K::fireNumber) << 0;
        // An origin is scheme, host and port together. The same machine on port 8080 is another
        // origin, and so is https on the right port in the next row.
        QTest::newRow("origin, other port")
            << QByteArray("POST") << QByteArray("/api/scenes/1/fire") << Headers{{"Origin", "http://127.0.0.1:8080"}}
            << 0ll << false << int(K::answer) << 403;
        QTest::newRow("origin, https") << QByteArray("POST") << QByteArray("/api/scenes/1/fire")
                                       << Headers{{"Origin", "https://127.0.0.1:8765"}} << 0ll << false
                                       << int(K::answer) << 403;
        // Browsers send the word "null" for pages without a usable origin, such as sandboxed
        // frames. It must not pass for a missing header, which would be let through.
        QTest::newRow("origin null") << QByteArray("POST") << QByteArray("/api/scenes/1/fire")
                                     << Headers{{"Origin", "null"}} << 0ll << false << int(K::answer) << 403;
        // An Origin never carries a path. The comparison takes the whole value, so one that merely
        // begins with an own origin does not match.
        QTest::newRow("origin with path")
            << QByteArray("POST") << QByteArray("/api/scenes/1/fire") << Headers{{"Origin", "http://127.0.0.1:8765/x"}}
            << 0ll << false << int(K::answer) << 403;
        // Origin and Host agree with each other here, both naming the foreign host. Agreement
        // between the two is not enough: the origin has to be in the list of own origins. The
        // answer is 403 although a token is missing as well, so the origin is judged first.
        QTest::newRow("origin, rebound name")
            << QByteArray("GET") << QByteArray("/api/state")
            << Headers{{"Origin", "http://evil.example:8765"}, {"Host", "evil.example:8765"}} << 0ll << true
            << int(K::answer) << 403;
        // An encoded slash is not a path separator. Decoding the target before splitting it would
        // turn this into the fire route.
        QTest::newRow("encoded slash") << QByteArray("POST") << QByteArray("/api/scenes%2F1/fire") << none << 0ll
                                       << false << int(K::answer) << 404;
        // Text that is no scene number is a bad request, 400. A well-formed number without a
        // scene, such as 0 or 5, passes the route and is answered 404 by the server in
        // againstSimulator().
        QTest::newRow("number text") << QByteArray("POST") << QByteArray("/api/scenes/-1/fire") << none << 0ll << false
                                     << int(K::answer) << 400;
        // QUuid itself would accept the braced form. The route takes the plain form alone, so one
        // scene has one spelling of its address apart from letter case.
        QTest::newRow("braced id") << QByteArray("POST") << QByteArray("/api/scenes/id/{" + id + "}/fire") << none
                                   << 0ll << false << int(K::answer) << 400;
        QTest::newRow("body too large") << QByteArray("POST") << QByteArray("/api/scenes/1/fire") << none << 2000ll
                                        << false << int(K::answer) << 413;
        QTest::newRow("web page") << QByteArray("POST") << QByteArray("/api/scenes/1/fire")
                                  << Headers{{"Origin", "http://example.org"}} << 0ll << false << int(K::answer) << 403;
        QTest::newRow("rebound name") << QByteArray("GET") << QByteArray("/api/scenes")
                                      << Headers{{"Host", "evil.example:8765"}} << 0ll << false << int(K::answer)
                                      << 403;
        // Both the header's name and its value are written in unusual case, and neither may
        // matter.
        QTest::newRow("localhost") << QByteArray("GET") << QByteArray("/api/scenes")
                                   << Headers{{"host", "LocalHost:8765"}} << 0ll << false << int(K::scenes) << 0;
        QTest::newRow("ipv6 host") << QByteArray("GET") << QByteArray("/api/scenes") << Headers{{"Host", "[::1]:8765"}}
                                   << 0ll << false << int(K::scenes) << 0;
        QTest::newRow("token missing") << QByteArray("GET") << QByteArray("/api/scenes") << host << 0ll << true
                                       << int(K::answer) << 401;
        QTest::newRow("token wrong") << QByteArray("GET") << QByteArray("/api/scenes?token=nope") << host << 0ll << true
                                     << int(K::answer) << 401;
        // The presented token is the real one without its last characters. A comparison that
        // stopped at the shorter length would admit it.
        QTest::newRow("token prefix") << QByteArray("GET") << QByteArray("/api/scenes")
                                      << Headers{{"Authorization", "Bearer geheim-"}} << 0ll << true << int(K::answer)
                                      << 401;
        QTest::newRow("token in query") << QByteArray("POST") << QByteArray("/api/scenes/1/fire?token=geheim-123")
                                        << none << 0ll << true << int(K::fireNumber) << 0;
        // The scheme is written in lower case, with two spaces before the token and one after it.
        // All of this is tolerated; the token itself has to match exactly.
        QTest::newRow("bearer") << QByteArray("GET") << QByteArray("/api/events")
                                << Headers{{"authorization", "bearer  geheim-123 "}} << 0ll << true << int(K::events)
                                << 0;
        // The query holds the right token, but an Authorization header is present and its scheme
        // is not Bearer. The header decides, and the query does not make up for it.
        QTest::newRow("other scheme") << QByteArray("GET") << QByteArray("/api/scenes?token=geheim-123")
                                      << Headers{{"Authorization", "Basic Zm9v"}} << 0ll << true << int(K::answer)
                                      << 401;
        // With a token set the Host name no longer matters, so the machine can be reached by its
        // name in the network. Compare the row "rebound name", which is refused without a token.
        QTest::newRow("token, any host") << QByteArray("GET") << QByteArray("/api/state?token=geheim-123")
                                         << Headers{{"Host", "studio-pc:8765"}} << 0ll << true << int(K::state) << 0;
        QTest::newRow("go") << QByteArray("POST") << QByteArray("/api/go") << none << 0ll << false << int(K::go) << 0;
        QTest::newRow("next") << QByteArray("POST") << QByteArray("/api/next") << host << 0ll << false << int(K::next)
                              << 0;
        QTest::newRow("previous") << QByteArray("POST") << QByteArray("/api/previous") << none << 0ll << false
                                  << int(K::previous) << 0;
        QTest::newRow("get on go") << QByteArray("GET") << QByteArray("/api/go") << none << 0ll << false
                                   << int(K::answer) << 405;
        QTest::newRow("go below") << QByteArray("POST") << QByteArray("/api/go/1") << none << 0ll << false
                                  << int(K::answer) << 404;
        QTest::newRow("go from a page") << QByteArray("POST") << QByteArray("/api/go")
                                        << Headers{{"Origin", "http://example.org"}} << 0ll << false << int(K::answer)
                                        << 403;
        QTest::newRow("go without token")
            << QByteArray("POST") << QByteArray("/api/go") << host << 0ll << true << int(K::answer) << 401;
        // The token is checked before the path. A caller without it gets 401 for a path that does
        // not exist, and so learns nothing about which paths do.
        QTest::newRow("token before path")
            << QByteArray("GET") << QByteArray("/nothing") << none << 0ll << true << int(K::answer) << 401;
    }
    void rules()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(Headers, headers);
        QFETCH(qint64, body);
        QFETCH(bool, token);
        QFETCH(int, kind);
        QFETCH(int, status);
        // The request is put together by hand and handed straight to route(), so a failing row
        // points to the rules and not to the reading of bytes or to sockets.
        remote::Request request;
        request.method = method == "GET" ? remote::Method::get : remote::Method::post;
        request.url = QUrl::fromEncoded(target);
        request.headers = headers;
        request.bodySize = body;
        // A default-made Access asks for no token. The own origins are set in both cases, because
        // the check of the Origin header applies with and without a token.
        remote::Access access = token ? remote::Access("geheim-123") : remote::Access();
        access.setOwnOrigins(remote::ownOrigins({}, 8765));
        const remote::Route r = remote::route(request, access);
        QCOMPARE(int(r.kind), kind);
        // Only the panel's own page is "Tablet" in the as-run log.
        QCOMPARE(r.fromPanel, r.kind != remote::Route::Kind::answer && remote::header(request, "Origin").has_value());
        QCOMPARE(r.status, status);
        if (r.kind == remote::Route::Kind::answer)
            QVERIFY(!r.error.isEmpty());
        // The challenge flag is what becomes the WWW-Authenticate header, which tokenRequired()
        // sees over the wire.
        if (status == 401)
            QVERIFY(r.challenge);
        // The Allow header must name the verb that would have worked. Each route here knows
        // exactly one, so it is the other of the two.
        if (status == 405)
            QCOMPARE(r.allow, method == "GET" ? QByteArray("POST") : QByteArray("GET"));
    }

    // The page's own origins: each name it may be loaded by on the port, the named
    // address as a browser writes it.
    void ownOrigins_data()
    {
        // The address is the one the server is told to listen on. An empty one stands for the
        // default, loopback.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("own");
        QTest::newRow("loopback") << QString() << QByteArray("http://127.0.0.1:8765") << true;
        QTest::newRow("localhost") << QStringLiteral("localhost") << QByteArray("http://localhost:8765") << true;
        QTest::newRow("named") << QStringLiteral("192.168.10.20") << QByteArray("http://192.168.10.20:8765") << true;
        QTest::newRow("named, loopback too")
            << QStringLiteral("192.168.10.20") << QByteArray("http://127.0.0.1:8765") << true;
        // A browser writes an IPv6 address in lower case and in brackets, whatever the setting
        // looks like. The own origin has to be built in that form, or the panel would be refused
        // by its own server.
        QTest::newRow("named v6") << QStringLiteral("FE80::1") << QByteArray("http://[fe80::1]:8765") << true;
        QTest::newRow("not named") << QStringLiteral("192.168.10.20") << QByteArray("http://192.168.10.21:8765")
                                   << false;
        // An origin without a port means the scheme's default, 80 for http, and so does not match
        // a server on 8765.
        QTest::newRow("no port") << QString() << QByteArray("http://127.0.0.1") << false;
    }
    void ownOrigins()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, origin);
        QFETCH(bool, own);
        remote::Access access;
        access.setOwnOrigins(remote::ownOrigins(address, 8765));
        QCOMPARE(access.isOwnOrigin(origin), own);
    }

    // The page as a browser gets it: the show's files from memory, each with its type and
    // the headers that keep it from being framed or loading anything from elsewhere;
    // all of it together stays light for an old tablet.
    void panelPage()
    {
        // Needs no switcher: the page has to come up before anything is connected, so a plain
        // model with a one-scene show is enough.
        writeShow(R"({"name":"Eins","program":2})");
        auto m = makeModel();
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port, "geheim-123")));
        // raw() shows the head exactly as it was sent, and the request carries no token although
        // the server has one.
        const QByteArray page = raw(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY2(page.startsWith("HTTP/1.1 200"), page.left(200).constData());
        QVERIFY(page.contains("\r\nContent-Type: text/html; charset=utf-8\r\n"));
        QVERIFY(page.contains("\r\nX-Frame-Options: DENY\r\n"));
        QVERIFY(page.contains("frame-ancestors 'none'"));
        QVERIFY(page.contains("/panel/panel.js"));
        // The page is handed to anyone who can reach the port, so the token must not be written
        // into it.
        QVERIFY(!page.contains("geheim-123"));
        QVERIFY(raw(port, "GET /panel/panel.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    .contains("\r\nContent-Type: text/javascript; charset=utf-8\r\n"));
        QVERIFY(raw(port, "GET /panel/symbols.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    .contains("<symbol id=\"mic.fill\""));
        // The show itself still needs the token.
        QVERIFY(raw(port, "GET /api/scenes HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:"
                              + QByteArray::number(port) + "\r\n\r\n")
                    .startsWith("HTTP/1.1 401"));
        // Adds up what a tablet has to load. The limit of 150 * 1024 is 153600 bytes, and the
        // check for more than 0 catches a build in which the files were not included.
        const qint64 bytes = remote::panelBytes();
        qInfo("show panel: %lld bytes", bytes);
        QVERIFY(bytes > 0 && bytes <= 150 * 1024);
    }

    // A token beyond ASCII: right in the header as UTF-8 or Latin-1, in the query as
    // percent-encoded UTF-8; never a near miss.
    void tokenEncodings_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("admitted");
        // The letter ä is what tells the encodings apart: it is the two bytes c3 a4 in UTF-8 and
        // the single byte e4 in Latin-1.
        const QString token = QStringLiteral("ein-langes-zufälliges-Wort");
        const QByteArray bearer = "Bearer ";
        QTest::newRow("header utf-8") << Headers{{"Authorization", bearer + token.toUtf8()}} << QByteArray() << true;
        QTest::newRow("header latin-1") << Headers{{"Authorization", bearer + token.toLatin1()}} << QByteArray()
                                        << true;
        QTest::newRow("query utf-8") << Headers{} << ("?token=" + QUrl::toPercentEncoding(token)) << true;
        QTest::newRow("header ascii spelling")
            << Headers{{"Authorization", bearer + "ein-langes-zufaelliges-Wort"}} << QByteArray() << false;
        // The byte e5 differs from the right Latin-1 byte e4 in a single bit. Accepting two
        // encodings must not turn into accepting unknown bytes in that place.
        QTest::newRow("header other byte")
            << Headers{{"Authorization", bearer + "ein-langes-zuf\xe5lliges-Wort"}} << QByteArray() << false;
        // Here the UTF-8 bytes c3 a4 are taken for two Latin-1 characters and encoded again, which
        // gives c3 83 c2 a4. A comparison that decodes repeatedly until something fits would let
        // this through.
        QTest::newRow("header double-encoded")
            << Headers{{"Authorization", bearer + QString::fromLatin1(token.toUtf8()).toUtf8()}} << QByteArray()
            << false;
    }
    void tokenEncodings()
    {
        QFETCH(Headers, headers);
        QFETCH(QByteArray, query);
        QFETCH(bool, admitted);
        remote::Request request;
        request.method = remote::Method::get;
        // fromEncoded() keeps the percent sequences as sent, so it is the route's own decoding
        // that is tested.
        request.url = QUrl::fromEncoded("/api/state" + query);
        request.headers = headers;
        const remote::Access access(QStringLiteral("ein-langes-zufälliges-Wort").toUtf8());
        // Reaching the state route is the sign of being admitted. A refused token ends in a Route
        // of kind answer instead.
        QCOMPARE(remote::route(request, access).kind == remote::Route::Kind::state, admitted);
        // An ASCII token has one form only.
        QVERIFY(!remote::Access("Pult-7f3a").admits(QByteArray("Pult-7f3a").toLower()));
    }

    // With a token the preferences file is the owner's alone; without one it is left as it is.
    void tokenFileKeptPrivate()
    {
        writeShow({});
        auto m = makeModel();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Orvella.conf"));
        // Corresponds to mode 0644: others can read the file, which is what the second start has
        // to end.
        const auto wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\ncontrolToken=Pult-7f3a\n");
        f.close();
        QVERIFY(f.setPermissions(wide));
        RemoteServer server(m.get());
        // The fourth setting is the path of the preferences file. This start has no token, so
        // there is nothing to keep private and the wide permissions must survive it.
        QVERIFY(server.start({QString::number(freePort()), {}, {}, path}));
        // Owner, group and others, without Qt's "this user" bits.
        const auto mode = [&path] { return QFile(path).permissions() & QFileDevice::Permissions(0x7077); };
        QCOMPARE(mode(), wide);
        // Starts the same server object again, now with a token and on another port, without a
        // stop() in between.
        QVERIFY(server.start({QString::number(freePort()), {}, "Pult-7f3a", path}));
        // Only reading and writing by the owner is left, mode 0600.
        QCOMPARE(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Narrowing the permissions must not cost the user any settings, so the content is
        // compared byte for byte.
        QCOMPARE(again.readAll(), QByteArray("[General]\ncontrolToken=Pult-7f3a\n"));
    }

    // A request read a byte at a time is decided as the same request at once.
    void readerInPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status"); // 0: complete
        // Ends after the Host line without the blank line, so that each row can add its own
        // headers and close the head itself.
        const QByteArray line = "POST /api/scenes/1/fire HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        QTest::newRow("fire") << line + "Content-Length: 2\r\n\r\n{}" << 0;
        // A line that begins with a space or tab once continued the header before it. Readers
        // disagree about such lines, so the request is refused instead of being joined.
        QTest::newRow("folded") << line + "X-Panel: a\r\n\tb\r\n\r\n" << 400;
        // Two lengths leave open where the body ends. Taking either one could turn the rest of the
        // bytes into something else.
        QTest::newRow("two lengths") << line + "Content-Length: 0\r\nContent-Length: 2\r\n\r\n{}" << 400;
        QTest::newRow("chunked") << line + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 501;
        // One byte over the limit of 1024. The row sends no body at all, so the refusal has to
        // come from the declared length.
        QTest::newRow("body too large") << line + "Content-Length: 1025\r\n\r\n" << 413;
        // A target that begins with two slashes reads as a host name in a URL reference and not as
        // a path, so it must not reach the routing.
        QTest::newRow("authority as target") << QByteArray("GET // HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 400;
    }
    void readerInPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        using State = remote::RequestReader::State;
        // One reader gets all bytes in one call, the other one byte per call. Network reads can
        // split a request anywhere, and the decision must not depend on where.
        remote::RequestReader whole;
        remote::RequestReader pieces;
        whole.feed(bytes);
        for (char c : bytes)
            pieces.feed(QByteArrayView(&c, 1));
        for (const remote::RequestReader *r : {&whole, &pieces}) {
            // Both readers must have reached a final state. After the last byte of a row, a reader
            // that is still waiting for more is a failure too.
            QCOMPARE(r->state(), status ? State::refused : State::complete);
            QCOMPARE(r->status(), status);
        }
        if (!status) {
            // Checked on the reader fed byte by byte, since it is the one that can lose or double
            // a byte at a boundary. Its headers are then held against those of the other reader.
            QCOMPARE(pieces.request().url, QUrl(QStringLiteral("/api/scenes/1/fire")));
            QCOMPARE(pieces.request().bodySize, 2);
            QCOMPARE(pieces.request().headers, whole.request().headers);
        }
    }

    // What must not listen, and what it says.
    void startRefusals_data()
    {
        QTest::addColumn<RemoteServer::Settings>("settings");
        QTest::addColumn<QString>("status");
        // An empty port means that the remote control is switched off. That is a choice and not a
        // mistake, so the status text stays empty; "0" in the next row is treated alike.
        QTest::newRow("off") << RemoteServer::Settings{} << QString();
        QTest::newRow("zero") << RemoteServer::Settings{"0", {}, {}} << QString();
        QTest::newRow("port text") << RemoteServer::Settings{"achtzig", {}, {}}
                                   << "Fernsteuerung aus: controlPort „achtzig“ ist kein Port (1–65535).";
        // A valid number that does not fit a port. Cut to 16 bits, 70000 would become 4464 and the
        // server would listen somewhere unexpected.
        QTest::newRow("port range") << RemoteServer::Settings{"70000", {}, {}}
                                    << "Fernsteuerung aus: controlPort „70000“ ist kein Port (1–65535).";
        QTest::newRow("address text") << RemoteServer::Settings{"8765", "studio", {}}
                                      << "Fernsteuerung aus: controlAddress „studio“ ist keine IP-Adresse.";
        QTest::newRow("beyond loopback without token")
            << RemoteServer::Settings{"8765", "0.0.0.0", {}}
            << "Fernsteuerung aus: Für 0.0.0.0 fehlt controlToken – ohne Token nur auf 127.0.0.1.";
        // Documentation range: on no interface of this machine; nothing is sent.
        QTest::newRow("not this machine") << RemoteServer::Settings{"8765", "192.0.2.1", "geheim"}
                                          << "Fernsteuerung aus: 192.0.2.1 ist keine Adresse dieses Rechners.";
    }
    void startRefusals()
    {
        QFETCH(RemoteServer::Settings, settings);
        QFETCH(QString, status);
        writeShow({});
        auto m = makeModel();
        RemoteServer server(m.get());
        // start() returns false in each of these rows, including the two that are simply off.
        // failed() is what tells the two cases apart.
        QVERIFY(!server.start(settings));
        QCOMPARE(server.statusText(), status);
        // Whoever shows the status can rely on this pairing: a text exactly when something went
        // wrong.
        QCOMPARE(server.failed(), !status.isEmpty());
        QCOMPARE(server.port(), quint16(0));
    }

    // The holder keeps listening for the whole test, so the port is certain to be taken when the
    // server asks for it.
    void portInUse()
    {
        writeShow({});
        auto m = makeModel();
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        RemoteServer server(m.get());
        QVERIFY(!server.start(on(holder.serverPort())));
        QCOMPARE(server.statusText(),
                 QStringLiteral("Fernsteuerung aus: Port %1 ist schon belegt.").arg(holder.serverPort()));
        QVERIFY(server.failed());
    }

    // The main path against the simulator: list, fire by number and by id, what may
    // not fire, the state, and the event stream following it all.
    void againstSimulator()
    {
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        // Four scenes for four cases: a plain one, one with an auxiliary output and a mix, one
        // without a name, and one that switches nothing. Their numbers in the interface are 1 to 4
        // in this order.
        auto m = connectedModel(sim, R"({"name":"Eins","program":2},)"
                                     R"({"name":"Zwei","program":3,"aux":{"0":4},"transition":"mix"},)"
                                     R"({"name":"","program":1},)"
                                     R"({"name":"Leer"})");
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        QCOMPARE(server.statusText(), QStringLiteral("Fernsteuerung: 127.0.0.1:%1").arg(port));
        QCOMPARE(server.port(), port);
        Client client(port);

        // Events: the whole tally at once, then one message per change.
        QWebSocket events;
        // Collects the text messages of the whole test, tallies and fire events mixed. It is
        // cleared before a step whose own messages matter, so that older ones cannot satisfy the
        // check.
        QStringList messages;
        connect(&events, &QWebSocket::textMessageReceived, this, [&](const QString &t) { messages.append(t); });
        events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        // Exactly one message, and without the client having asked: a panel that has just
        // connected can draw the present state at once.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
        const QJsonObject first = QJsonDocument::fromJson(messages.first().toUtf8()).object();
        QCOMPARE(first.value("status").toString(), QStringLiteral("connected"));
        QCOMPARE(first.value("scenes").toArray().size(), 4);

        const Answer list = client.ask("GET", "/api/scenes");
        QCOMPARE(list.status, 200);
        const QJsonArray scenes = list.json.array();
        QCOMPARE(scenes.size(), 4);
        const QJsonObject two = scenes.at(1).toObject();
        QCOMPARE(two.value("number").toInt(), 2);
        QCOMPARE(two.value("name").toString(), QStringLiteral("Zwei"));
        QCOMPARE(two.value("transition").toString(), QStringLiteral("mix"));
        QCOMPARE(two.value("program").toObject().value("id").toInt(), 3);
        // The member is present and null. A missing member would be undefined, for which isNull()
        // is false, so clients can rely on finding the key.
        QVERIFY(two.value("cue").isNull());
        QVERIFY(two.value("canFire").toBool());
        // The show has an empty name here, and the interface fills in one made from the number.
        // Clients never have to draw a nameless tile.
        QCOMPARE(scenes.at(2).toObject().value("name").toString(), QStringLiteral("Szene 3"));
        // Scene 4 has nothing to switch and no cue, so it cannot fire even though the switcher is
        // connected.
        QVERIFY(!scenes.at(3).toObject().value("canFire").toBool());
        const QString idOne = scenes.at(0).toObject().value("id").toString();
        QCOMPARE(idOne, uuidText(m->show()->showOrder().at(0).id));
        QCOMPARE(list.reply->rawHeader("Connection"), QByteArray("close"));

        // Fire by number: as a key press, through the desk (the as-run record follows).
        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        Answer a = client.ask("POST", "/api/scenes/2/fire");
        QCOMPARE(a.status, 200);
        // Written at once: the switching is on its way; its outcome follows as an event.
        const QJsonObject fired = a.json.object();
        QCOMPARE(fired.value("fired").toBool(), true);
        QCOMPARE(fired.value("switching").toString(), QStringLiteral("pending"));
        QCOMPARE(fired.value("cue").toString(), QStringLiteral("none"));
        QCOMPARE(fired.value("number").toInt(), 2);
        // The serial number ties the immediate answer to the event that reports the outcome later.
        // Without it a client could not tell its own fire from one made at the desk a moment
        // before.
        const int serial = fired.value("fire").toInt();
        QVERIFY(serial > 0);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(3), 5000);
        // The record settles later than the program changes, since the scene also has a mix to
        // carry out and its outcome to be confirmed. This wait is accordingly the longer one.
        QTRY_VERIFY_WITH_TIMEOUT(settled.size() == 1, 15000);
        const auto record = settled.first().at(0).value<FireRecord>();
        QCOMPARE(record.number, 2);
        QCOMPARE(int(record.switching), int(FireRecord::Switching::confirmed));
        QCOMPARE(triggerText(record.trigger), QStringLiteral("Fernsteuerung 127.0.0.1"));
        // Looks through all messages instead of the last one, because tallies may arrive before or
        // after the event and their order is not fixed.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(),
                                             [serial](const QString &t) {
                                                 const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
                                                 return o.value("type").toString() == u"fire"
                                                        && o.value("fire").toInt() == serial
                                                        && o.value("switching").toString() == u"confirmed";
                                             }),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(messages.cbegin(), messages.cend(),
                        [](const QString &t) {
                            return QJsonDocument::fromJson(t.toUtf8()).object().value("live").toArray()
                                   == QJsonArray{2};
                        }),
            5000);

        // What the show panel draws a tile with, and its cue to read the scenes anew
        // after an edit of the show.
        QCOMPARE(two.value("switches").toBool(), true);
        QVERIFY(!scenes.at(3).toObject().value("switches").toBool());
        QCOMPARE(two.value("icon").toString(), QString::fromLatin1(ShowScene::defaultIcon));
        QVERIFY(QRegularExpression(QStringLiteral("^#[0-9a-f]{6}$")).match(two.value("color").toString()).hasMatch());
        // Works on a copy and gives it back through updateScene(), which finds the scene by its
        // unchanged id.
        ShowScene renamed = m->show()->showOrder().at(1);
        renamed.name = QStringLiteral("Zwei neu");
        // Emptied before the edit, so that the "show" message found below must have been caused by
        // it.
        messages.clear();
        m->show()->updateScene(renamed);
        // The message is compared as a whole: it says that the show changed and carries no scenes.
        // The client fetches the list again, as the next request does.
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains(QStringLiteral(R"({"type":"show"})")), 5000);
        QCOMPARE(client.ask("GET", "/api/scenes").json.array().at(1).toObject().value("name").toString(),
                 QStringLiteral("Zwei neu"));

        // A link preview must not fire: GET answers 405 and nothing goes out.
        a = client.ask("GET", "/api/scenes/1/fire");
        QCOMPARE(a.status, 405);
        QCOMPARE(a.reply->rawHeader("Allow"), QByteArray("POST"));
        // Nothing is supposed to happen, and that cannot be waited for. The pause gives a wrongly
        // accepted fire time to reach the switcher before the program is checked.
        QTest::qWait(300);
        QCOMPARE(m->atem()->program(), std::optional<quint16>(3));

        // Fire by id (either case of the UUID).
        a = client.ask("POST", "/api/scenes/id/" + idOne.toLower() + "/fire");
        QCOMPARE(a.status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(2), 5000);

        const Answer state = client.ask("GET", "/api/state");
        QCOMPARE(state.status, 200);
        const QJsonObject s = state.json.object();
        QCOMPARE(s.value("switcher").toObject().value("status").toString(), QStringLiteral("connected"));
        QCOMPARE(s.value("switcher").toObject().value("address").toString(), sim.address());
        QCOMPARE(s.value("program").toObject().value("id").toInt(), 2);
        // The live list holds scene numbers counted from 1, not indexes.
        QCOMPARE(s.value("live").toArray(), QJsonArray{1});
        QCOMPARE(s.value("lastFired").toInt(), 1);
        const QJsonArray after = client.ask("GET", "/api/scenes").json.array();
        QVERIFY(after.at(0).toObject().value("lastFired").toBool());
        // The mark has moved on from scene 2 to scene 1. At most one scene may carry it.
        QVERIFY(!after.at(1).toObject().value("lastFired").toBool());
        QVERIFY(after.at(0).toObject().value("canSwitch").toBool());
        // Outputs are counted from 1 in the interface, while the keys under "aux" in the show
        // above begin with "0".
        QCOMPARE(s.value("aux").toArray().at(0).toObject().value("output").toInt(), 1);
        QVERIFY(s.value("cue").toObject().contains("online"));

        // Unknown scenes, a scene that does nothing, a number that is none.
        QCOMPARE(client.ask("POST", "/api/scenes/5/fire").status, 404);
        // Zero is a proper number but scenes begin at 1, so it is an unknown scene, 404, and not a
        // malformed request.
        QCOMPARE(client.ask("POST", "/api/scenes/0/fire").status, 404);
        QCOMPARE(client.ask("POST", "/api/scenes/id/" + uuidText(QUuid::createUuid()) + "/fire").status, 404);
        // The scene exists but cannot do anything, which is a conflict with the present state:
        // 409, with a text a panel can show as it is.
        a = client.ask("POST", "/api/scenes/4/fire");
        QCOMPARE(a.status, 409);
        QCOMPARE(client.error(a), QStringLiteral("Szene 4 schaltet nichts"));
        a = client.ask("POST", "/api/scenes/x/fire");
        QCOMPARE(a.status, 400);
        QVERIFY(!client.error(a).isEmpty());
        // A plain GET on the event path lacks the upgrade headers. The status 426 says that the
        // path exists but speaks another protocol.
        QCOMPARE(client.ask("GET", "/api/events").status, 426);

        // Without the switcher: refused with the window's words, and the stream says so.
        messages.clear();
        m->atem()->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(messages.cbegin(), messages.cend(),
                        [](const QString &t) {
                            const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
                            return o.value("status").toString() == u"idle" && o.value("live").toArray().isEmpty()
                                   && !o.value("scenes").toArray().at(0).toObject().value("canFire").toBool();
                        }),
            5000);
        // Created after the disconnection, so its count covers just the one request that follows.
        QSignalSpy refused(m.get(), &AppModel::fireRefused);
        a = client.ask("POST", "/api/scenes/1/fire");
        QCOMPARE(a.status, 409);
        QCOMPARE(client.error(a), QStringLiteral("Nicht verbunden – Szene 1 nicht geschaltet"));
        QCOMPARE(refused.size(), 1); // the window shows the same note
        // A refused fire is recorded as well, with notConnected as its outcome, so the log shows
        // the attempt.
        QTRY_VERIFY_WITH_TIMEOUT(
            settled.last().at(0).value<FireRecord>().switching == FireRecord::Switching::notConnected, 5000);
        events.close();
    }

    // Without the switcher a scene with a cue starts only its cue, and the answer says
    // so in both parts; the cue's outcome follows on the event stream. A scene without
    // a cue is refused.
    // GO over the interface walks the running order: each answer names what fired and
    // where the pointer is now; next and previous move it without firing; the end is a
    // 409 that says so, and the as-run log's trigger is „GO (Fernsteuerung)“.
    void goWalksTheRunningOrder()
    {
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = connectedModel(sim, R"({"name":"Eins","program":2},)"
                                     R"({"name":"Zwei","program":3},)"
                                     R"({"name":"Drei","program":1},)"
                                     R"({"name":"Leer"})");
        QVERIFY(m);
        Show *show = m->show();
        // Taken before the running order is changed. The entries keep the show's own order, so
        // at(1) is scene 2 and at(2) scene 3 in the lines below.
        const QList<ShowScene> order = show->showOrder();
        // Scene 2 out of the running order, scene 3 first.
        show->setInRunningOrder(order.at(1).id, false);
        // The running order is now 3, 1, 4. The scene numbers themselves do not change, as they
        // follow the show and not the running order.
        show->moveInRunningOrder(order.at(2).id, 0);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        Client client(port);

        // Turns a JSON array into a list of integers, so that a failed comparison prints the
        // numbers.
        const auto numbers = [](const QJsonValue &v) {
            QList<int> list;
            for (const QJsonValue &n : v.toArray())
                list.append(n.toInt());
            return list;
        };
        Answer state = client.ask("GET", "/api/state");
        QCOMPARE(numbers(state.json.object().value("runningOrder")), (QList<int>{3, 1, 4}));
        // Before the first GO the pointer stands on the first entry of the running order, which is
        // scene 3 here.
        QCOMPARE(state.json.object().value("next").toInt(), 3);

        QSignalSpy settled(m.get(), &AppModel::fireSettled);
        Answer a = client.ask("POST", "/api/go");
        QCOMPARE(a.status, 200);
        // Both values are scene numbers and not positions: scene 3 was fired, and the pointer
        // moved on to scene 1.
        QCOMPARE(a.json.object().value("number").toInt(), 3);
        QCOMPARE(a.json.object().value("next").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(1), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(settled.size() == 1, 15000);
        QCOMPARE(triggerText(settled.first().at(0).value<FireRecord>().trigger), QStringLiteral("GO (Fernsteuerung)"));

        // A fire of a scene not in the running order leaves the pointer.
        QCOMPARE(client.ask("POST", "/api/scenes/2/fire").status, 200);
        QCOMPARE(client.ask("GET", "/api/state").json.object().value("next").toInt(), 1);
        // Stepping moves it without firing; the tally follows.
        a = client.ask("POST", "/api/next");
        QCOMPARE(a.status, 200);
        // From scene 1 the pointer steps to scene 4, skipping scene 2, which is not in the running
        // order.
        QCOMPARE(a.json.object().value("next").toInt(), 4);
        QCOMPARE(client.ask("POST", "/api/previous").json.object().value("next").toInt(), 1);
        // Asks the server object directly, which shows that the tally and the HTTP answers draw on
        // the same pointer.
        QCOMPARE(server.tallyJson().value("next").toInt(), 1);
        QTest::qWait(350); // past the GO bounce
        QCOMPARE(client.ask("POST", "/api/go").json.object().value("number").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(2), 5000);

        // A scene that switches nothing: said, fired nothing, the pointer stays.
        QTest::qWait(350);
        // The pause before this rules out the bounce, so the 409 can only stem from scene 4 having
        // nothing to switch. The pointer is not moved on by itself: the operator has to step past
        // the scene.
        a = client.ask("POST", "/api/go");
        QCOMPARE(a.status, 409);
        QCOMPARE(a.json.object().value("error").toString(), QStringLiteral("Szene 4 schaltet nichts"));
        QCOMPARE(a.json.object().value("next").toInt(), 4);
        // Past it, the end: GO does nothing and says so.
        QCOMPARE(client.ask("POST", "/api/next").json.object().value("next"), QJsonValue(QJsonValue::Null));
        QTest::qWait(350);
        a = client.ask("POST", "/api/go");
        QCOMPARE(a.status, 409);
        QCOMPARE(a.json.object().value("error").toString(), QStringLiteral("Ende des Ablaufs"));
        // A separate flag for the end of the running order, so that a client need not compare the
        // German text to tell this 409 from the one before.
        QVERIFY(a.json.object().value("end").toBool());
        // Stepping on at the end is no error. The answer merely says that nothing moved.
        QCOMPARE(client.ask("POST", "/api/next").json.object().value("moved").toBool(), false);
        // A second GO within 0.3 s is the same press, over the interface too.
        client.ask("POST", "/api/previous");
        // The first step back leads from the end to scene 4, this one to scene 1, which can fire.
        client.ask("POST", "/api/previous");
        QTest::qWait(350);
        QCOMPARE(client.ask("POST", "/api/go").status, 200);
        a = client.ask("POST", "/api/go");
        QCOMPARE(a.status, 409);
        // Scene 1 was fired once and the pointer went to scene 4. Had the second press counted, it
        // would have run into scene 4, so this value together with the 200 before shows that the
        // press was dropped.
        QCOMPARE(a.json.object().value("next").toInt(), 4);
    }

    void cueOnlyWithoutTheSwitcher()
    {
        // Port 0 lets the simulator choose a free port for its cue side; cues() then tells the
        // address it got.
        SimProcess sim({"--cues", "--cue-port", "0"});
        QVERIFY2(sim.ok() && !sim.cues().isEmpty(), qPrintable(sim.errors()));
        // Has to be set before the model is made, so that the model finds the cue host when it
        // starts. init() removes it again before the next test.
        Preferences::setValue(QStringLiteral("rolavoHost"), sim.cues());
        auto m = connectedModel(sim,
                                R"({"name":"Opener","program":2,"rolavoCue":"opener"},{"name":"Kamera","program":3})");
        QVERIFY(m);
        // The cue side must be online before the switcher is dropped. Otherwise the scene would
        // have neither part available and be refused outright.
        QVERIFY(QTest::qWaitFor([&] { return m->rolavo()->online(); }, 5000));
        m->atem()->disconnect();
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        Client client(port);
        QWebSocket events;
        QStringList messages;
        connect(&events, &QWebSocket::textMessageReceived, this, [&](const QString &t) { messages.append(t); });
        events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);

        const QJsonArray scenes = client.ask("GET", "/api/scenes").json.array();
        // Two separate flags say which half of a scene would work right now. A panel can show from
        // them that this tile would start its cue and leave the picture alone.
        QVERIFY(!scenes.at(0).toObject().value("canSwitch").toBool());
        QVERIFY(scenes.at(0).toObject().value("canCue").toBool());

        const Answer a = client.ask("POST", "/api/scenes/1/fire");
        QCOMPARE(a.status, 200);
        const QJsonObject o = a.json.object();
        QCOMPARE(o.value("fired").toBool(), true);
        // The switching part is already settled and will not change, while the cue is on its way.
        // The answer reports each part for itself and is still a success.
        QCOMPARE(o.value("switching").toString(), QStringLiteral("notConnected"));
        QCOMPARE(o.value("cue").toString(), QStringLiteral("pending"));
        QCOMPARE(o.value("text").toString(), QStringLiteral("Nur Cue – Mischer nicht verbunden"));
        const int serial = o.value("fire").toInt();
        // The event must carry both outcomes together, with the same serial as the answer: the cue
        // started, the switching not connected.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(),
                                             [serial](const QString &t) {
                                                 const QJsonObject e = QJsonDocument::fromJson(t.toUtf8()).object();
                                                 return e.value("type").toString() == u"fire"
                                                        && e.value("fire").toInt() == serial
                                                        && e.value("cue").toString() == u"started"
                                                        && e.value("switching").toString() == u"notConnected";
                                             }),
                                 5000);

        const Answer refused = client.ask("POST", "/api/scenes/2/fire");
        QCOMPARE(refused.status, 409);
        QCOMPARE(client.error(refused), QStringLiteral("Nicht verbunden – Szene 2 nicht geschaltet"));
    }

    // A show beyond the full tally's limit gets messages that stay small: the live and
    // refused numbers, not every scene; the HTTP list still has them all.
    void largeShowTally()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        // Derived from the limit itself, so the test stays beyond it if the limit is changed.
        const int n = RemoteServer::fullTallyLimit + 500;
        QByteArray scenes;
        // Lays the scenes out in rows of eight so that no two share a place. For i = 9 this gives
        // the name S10, program 2, column 1, row 1.
        for (int i = 0; i < n; ++i)
            scenes += (i ? "," : "")
                      + QStringLiteral(R"({"name":"S%1","program":%2,"col":%3,"row":%4})")
                            .arg(i + 1)
                            .arg(i % 8 + 1)
                            .arg(i % 8)
                            .arg(i / 8)
                            .toUtf8();
        // One more scene, which has a cue and no program. With it the show has n + 1 scenes, the
        // number that the checks below expect.
        scenes += R"(,{"name":"Cue","rolavoCue":"x","col":0,"row":9999})";
        auto m = connectedModel(sim, scenes);
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        QWebSocket events;
        QStringList messages;
        connect(&events, &QWebSocket::textMessageReceived, this, [&](const QString &t) { messages.append(t); });
        events.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
        QJsonObject first = QJsonDocument::fromJson(messages.first().toUtf8()).object();
        QVERIFY(!first.contains("scenes"));
        QCOMPARE(first.value("count").toInt(), n + 1);
        QCOMPARE(first.value("cannotFire").toArray(), QJsonArray()); // connected: all can
        // The size of the first message must not grow with the show, since a tally goes out to
        // each stream at each change.
        QVERIFY(messages.first().size() < 4096);

        Client client(port);
        QCOMPARE(client.ask("POST", "/api/scenes/3/fire").status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(),
                                             [](const QString &t) {
                                                 const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
                                                 return o.value("type").toString() == u"tally"
                                                        && o.value("lastFired").toInt() == 3;
                                             }),
                                 5000);
        QCOMPARE(client.ask("GET", "/api/scenes").json.array().size(), n + 1);

        // Without the switcher every scene but the cue's is refused, in one list.
        messages.clear();
        m->atem()->disconnect();
        // Takes the latest message after the disconnection, because it holds the final state if
        // several were sent.
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
        const QJsonObject lost = QJsonDocument::fromJson(messages.last().toUtf8()).object();
        QCOMPARE(lost.value("status").toString(), QStringLiteral("idle"));
        QCOMPARE(lost.value("cannotFire").toArray().size(), n + 1); // the cue application is away too
        // This is the longest the short tally gets, with each scene in the list of those refused.
        // Keeping it under an eighth of the backlog limit leaves room for several of them before a
        // slow reader is cut off.
        QVERIFY(messages.last().size() < RemoteServer::maxEventBacklog / 8);
    }

    // A switcher that drops is reported as being reached again, with nothing on air;
    // when it is back the interface says so by itself.
    void lostSwitcher()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        auto m = connectedModel(sim, R"({"name":"Eins","program":2})");
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        Client client(port);
        QCOMPARE(client.ask("POST", "/api/scenes/1/fire").status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(client.ask("GET", "/api/state").json.object().value("live").toArray().size() == 1,
                                 5000);

        // Ends the simulator process without any farewell to the model, as when a switcher loses
        // power.
        sim.stop();
        QJsonObject state;
        // The comma expression fetches the state anew on each try and then tests it, so the
        // variable holds the matching answer afterwards. The outer parentheses keep the macro from
        // taking the comma for an argument separator.
        QTRY_VERIFY_WITH_TIMEOUT((state = client.ask("GET", "/api/state").json.object(),
                                  state.value("switcher").toObject().value("reconnecting").toBool()),
                                 15000);
        QCOMPARE(state.value("switcher").toObject().value("status").toString(), QStringLiteral("connecting"));
        // Null and not the last known number. After a loss nobody knows what is on air, and an old
        // value would look like a fact.
        QCOMPARE(state.value("program"), QJsonValue(QJsonValue::Null));
        QCOMPARE(state.value("live").toArray(), QJsonArray());

        // The test does not ask the model to connect again. Finding the switcher once it is back
        // is up to the model alone.
        QVERIFY(sim.restart());
        QTRY_VERIFY_WITH_TIMEOUT((state = client.ask("GET", "/api/state").json.object(),
                                  state.value("switcher").toObject().value("status").toString() == u"connected"),
                                 15000);
        QVERIFY(!state.value("switcher").toObject().value("reconnecting").toBool());
    }

    // A token on loopback takes the same path as a token beyond it.
    void tokenRequired()
    {
        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = connectedModel(sim, R"({"name":"Eins","program":2})");
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port, "Pult-7f3a")));
        QCOMPARE(server.statusText(), QStringLiteral("Fernsteuerung: 127.0.0.1:%1 · mit Token").arg(port));
        // The status text is meant to be shown in the window, so it says that there is a token but
        // not which one.
        QVERIFY(!server.statusText().contains("Pult-7f3a"));
        Client client(port);

        Answer a = client.ask("POST", "/api/scenes/1/fire");
        QCOMPARE(a.status, 401);
        QCOMPARE(a.reply->rawHeader("WWW-Authenticate"), QByteArray("Bearer"));
        // Differs from the right token in its last character alone.
        QCOMPARE(client.ask("GET", "/api/scenes", {{"Authorization", "Bearer Pult-7f3b"}}).status, 401);
        QTest::qWait(200);
        // The 401 must also mean that nothing was switched, so the program is looked at and not
        // just the answer. Scene 1 would have put input 2 on air.
        QVERIFY(m->atem()->program() != std::optional<quint16>(2));
        QCOMPARE(client.ask("GET", "/api/scenes", {{"Authorization", "Bearer Pult-7f3a"}}).status, 200);
        QCOMPARE(client.ask("POST", "/api/scenes/1/fire?token=Pult-7f3a").status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(m->atem()->program(), std::optional<quint16>(2), 5000);

        // The event stream too: refused without the token, open with it.
        QWebSocket bare;
        QSignalSpy bareClosed(&bare, &QWebSocket::disconnected);
        QSignalSpy bareMessage(&bare, &QWebSocket::textMessageReceived);
        bare.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        // QWebSocket reports a refused handshake as a disconnection, without ever having been
        // connected.
        QVERIFY(bareClosed.wait(5000));
        QCOMPARE(bareMessage.size(), 0);
        // The refused attempt must not leave an entry behind that takes up one of the places for
        // streams.
        QCOMPARE(server.eventClients(), 0);
        QWebSocket withToken;
        QSignalSpy message(&withToken, &QWebSocket::textMessageReceived);
        withToken.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events?token=Pult-7f3a").arg(port)));
        QVERIFY(message.wait(5000));
        QCOMPARE(server.eventClients(), 1);
    }

    // Requests read strictly: each of these is refused with its status (0: closed or
    // any refusal) and fires nothing, which the simulator's own trace confirms; bytes
    // after a request are never a second one.
    void strictFraming()
    {
        SimProcess sim({QStringLiteral("--trace")});
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = connectedModel(sim, R"({"name":"Eins","program":2},{"name":"Zwei","program":3})");
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        QSignalSpy fires(m.get(), &AppModel::fireChanged);
        // Keeps the whole trace, since each call of errors() below adds to it. The counts are over
        // the entire run, and two of them can therefore be compared.
        QString trace = sim.errors();
        // Counts the simulator's reports of a program change. This is evidence from the other end
        // of the line, apart from the model's own signals.
        const auto programChanges = [&] {
            trace += sim.errors();
            return trace.count(QStringLiteral("CPgI"));
        };
        // Lets the traffic of the connection itself settle first. A late report from it would
        // otherwise be counted against the requests below.
        QTest::qWait(300);
        const int before = programChanges();

        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        // Left without the blank line on purpose, so that each case can add its own headers. The
        // request fire2 is complete as it stands.
        const QByteArray fire1 = "POST /api/scenes/1/fire HTTP/1.1\r\n" + host;
        const QByteArray fire2 = "POST /api/scenes/2/fire HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n";
        // A complete request placed where a body would be. If the server read the length one way
        // and the rest another, scene 2 would fire.
        const QByteArray smuggled = fire2;
        const QByteArray len = QByteArray::number(smuggled.size());
        struct Case
        {
            const char *name;
            QByteArray bytes;
            int status;
        };
        // Most cases leave it open where the request ends or which host it is for. A refusal is
        // required even where a guess seems plausible, such as two equal lengths, because a proxy
        // in front might guess differently. Lengths of 2^63 and beyond would wrap around in a
        // 64-bit number; for these the exact status is left open, but not the refusal.
        const QList<Case> cases{
            {"second request behind a 403", fire1 + "Origin: http://evil.example\r\nContent-Length: 0\r\n\r\n" + fire2,
             403},
            {"second request behind a 404",
             "POST /api/scenes/9/fire HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n" + fire2, 404},
            {"length -1", fire1 + "Content-Length: -1\r\n\r\n", 400},
            {"length 1e3", fire1 + "Content-Length: 1e3\r\n\r\n", 400},
            {"length of twenty digits", fire1 + "Content-Length: 99999999999999999999\r\n\r\n", 0},
            {"length 2^63", fire1 + "Content-Length: 9223372036854775808\r\n\r\n", 0},
            {"length 2^64", fire1 + "Content-Length: 18446744073709551616\r\n\r\n", 0},
            {"two lengths", fire1 + "Content-Length: 0\r\nContent-Length: " + len + "\r\n\r\n" + smuggled, 400},
            {"two equal lengths", fire1 + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", 400},
            {"length list", fire1 + "Content-Length: 0, 0\r\n\r\n", 400},
            {"space before colon", fire1 + "Content-Length : " + len + "\r\n\r\n" + smuggled, 400},
            {"length and chunked",
             fire1 + "Content-Length: " + len + "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
            {"chunked and length",
             fire1 + "Transfer-Encoding: chunked\r\nContent-Length: " + len + "\r\n\r\n" + smuggled, 400},
            {"chunked", fire1 + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
            {"chunk size zz", fire1 + "Transfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", 501},
            {"chunk size 2^68", fire1 + "Transfer-Encoding: chunked\r\n\r\n100000000000000000\r\nx\r\n0\r\n\r\n", 501},
            {"gzip", fire1 + "Transfer-Encoding: gzip\r\n\r\n", 501},
            {"userinfo in host",
             "POST /api/scenes/1/fire HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "@evil.example\r\n\r\n",
             400},
            {"two hosts", fire1 + host + "\r\n", 400},
            {"no host", QByteArray("POST /api/scenes/1/fire HTTP/1.1\r\nContent-Length: 0\r\n\r\n"), 400},
            {"empty host", QByteArray("POST /api/scenes/1/fire HTTP/1.1\r\nHost:\r\n\r\n"), 400},
            {"absolute target, other host", "POST http://evil.example/api/scenes/1/fire HTTP/1.1\r\n" + host + "\r\n",
             400},
            {"authority target", "POST 127.0.0.1:80 HTTP/1.1\r\n" + host + "\r\n", 400},
            {"version HTTP/1.x", "POST /api/scenes/1/fire HTTP/1.x\r\n" + host + "\r\n", 400},
            {"version HTTP/2.0", "POST /api/scenes/1/fire HTTP/2.0\r\n" + host + "\r\n", 400},
            {"header line without colon", fire1 + "X-Panel hello\r\n\r\n", 400},
            {"folded header", fire1 + "X-Panel: a\r\n b\r\n\r\n", 400},
            {"bare line feeds", "POST /api/scenes/1/fire HTTP/1.1\n" + host.chopped(2) + "\n\n", 400},
            {"space in target", "POST /api/scenes/1/fire now HTTP/1.1\r\n" + host + "\r\n", 400},
            {"control byte in a value",
             fire1
                 + "X-Panel: a\x01"
                   "b\r\n\r\n",
             400},
            {"lower-case method", "post /api/scenes/1/fire HTTP/1.1\r\n" + host + "\r\n", 405},
            {"declared body too large, never sent", fire1 + "Content-Length: 5000\r\n\r\n", 413},
            {"header too large", fire1 + "X-Panel: " + QByteArray(20000, 'a') + "\r\n\r\n", 413},
            {"not HTTP", QByteArray::fromHex("160301020001000100fc0303") + QByteArray(200, '\0'), 0},
        };
        // Each case gets its own connection and is judged at once, so a failure names the case
        // that caused it.
        for (const Case &c : cases) {
            QElapsedTimer took;
            took.start();
            const QByteArray answer = raw(port, c.bytes);
            const int status = statusOf(answer);
            const QByteArray line = answer.left(answer.indexOf('\r'));
            if (c.status)
                QVERIFY2(status == c.status,
                         qPrintable(QStringLiteral("%1: %2").arg(c.name, QString::fromLatin1(line))));
            else
                QVERIFY2(answer.isEmpty() || status >= 400,
                         qPrintable(QStringLiteral("%1: %2").arg(c.name, QString::fromLatin1(line))));
            // One answer, with a reason, and then the close (raw() returned before its deadline).
            QVERIFY2(answer.count("HTTP/1.1 ") <= 1, c.name);
            QVERIFY2(answer.isEmpty() || answer.contains("{\"error\":\""), c.name);
            // raw() gives up after five seconds. Staying under four shows that the server closed
            // the connection, which it also has to do when a declared body never comes.
            QVERIFY2(took.elapsed() < 4000, c.name);
            // Checked after each case and not just at the end, which pins an unwanted fire to the
            // bytes that led to it.
            QVERIFY2(fires.isEmpty(), c.name);
        }
        QTest::qWait(500);
        QCOMPARE(fires.size(), 0);
        // Repeats the check from the switcher's side after a pause: no program change may have
        // reached it through any of the cases.
        QCOMPARE(programChanges(), before);

        // Twenty fires in one write: one is carried out and answered, the rest are never read.
        QByteArray twenty;
        // Even indexes add the request for scene 2, odd ones that for scene 1. The first in line
        // is therefore scene 2, which is the number checked below.
        for (int i = 0; i < 20; ++i)
            twenty += (i % 2 ? fire1 + "Content-Length: 0\r\n\r\n" : fire2);
        const QByteArray answer = raw(port, twenty);
        QCOMPARE(statusOf(answer), 200);
        // One answer and not twenty: the connection is closed after the first request, and the
        // other nineteen are dropped with it.
        QCOMPARE(answer.count("HTTP/1.1 "), 1);
        QTest::qWait(500);
        QSet<quint64> serials; // a fire's record changes as it settles: one serial each
        for (const QList<QVariant> &f : std::as_const(fires))
            serials.insert(f.at(0).value<FireRecord>().serial);
        QCOMPARE(serials.size(), 1);
        QCOMPARE(fires.first().at(0).value<FireRecord>().number, 2);
        QTRY_COMPARE_WITH_TIMEOUT(programChanges(), before + 1, 3000);
        // Having seen the one change, waits a little longer and counts again. A second fire that
        // was merely slow would show up here.
        QTest::qWait(300);
        QCOMPARE(programChanges(), before + 1);

        // Absolute form naming this host is a request like any other.
        QCOMPARE(statusOf(raw(port, "POST http://127.0.0.1:" + QByteArray::number(port)
                                        + "/api/scenes/1/fire HTTP/1.1\r\n" + host + "\r\n")),
                 200);
        // So is a request that arrives a byte at a time.
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(slow.waitForConnected(3000));
        // Each byte is flushed by itself and followed by a short run of the event loop, so the
        // server sees many tiny reads. The request says HTTP/1.0, which is accepted; the answer is
        // still an HTTP/1.1 one, as statusOf() demands.
        for (char c : "GET /api/state HTTP/1.0\r\n" + host + "\r\n") {
            slow.write(&c, 1);
            slow.flush();
            QTest::qWait(1);
        }
        // More than twelve bytes are enough for statusOf() to find the status, whether or not the
        // rest has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(slow.bytesAvailable() > 12, 3000);
        QCOMPARE(statusOf(slow.readAll()), 200);
    }

    // Event streams by the WebSocket rules: a frame the client must not send closes the
    // stream with its code; a right one is read and dropped.
    void webSocketFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code"); // 0: stays open
        // Frames from a client have to be masked, so an unmasked one is a protocol error, code
        // 1002.
        QTest::newRow("unmasked") << frame(0x81, "hi", false) << 1002;
        QTest::newRow("reserved bit") << frame(0x81 | 0x40, "hi") << 1002;
        QTest::newRow("unknown opcode") << frame(0x83, "hi") << 1002;
        // The byte 0x09 is a ping without the final bit. Control frames may not be split into
        // parts.
        QTest::newRow("fragmented ping") << frame(0x09, "hi") << 1002;
        // One byte more than the 125 a control frame may carry. frame() needs the longer length
        // form for it, which is not allowed here either.
        QTest::newRow("long ping") << frame(0x89, QByteArray(126, 'p')) << 1002;
        // A continuation frame with nothing before it to continue.
        QTest::newRow("continuation first") << frame(0x80, "hi") << 1002;
        // The bytes ff and fe occur in no UTF-8 text. The code for this is 1007, as the frame
        // itself is correct and just its content is not.
        QTest::newRow("text not UTF-8") << frame(0x81, "\xff\xfe") << 1007;
        QTest::newRow("frame over 1 KiB") << frame(0x81, QByteArray(2000, 'a')) << 1009;
        // Each part is 600 bytes and passes by itself, but together they make 1200. The limit of
        // 1024 has to count the message and not the frame, or a message could grow without end in
        // small parts.
        QTest::newRow("message over 1 KiB in parts")
            << frame(0x01, QByteArray(600, 'a')) + frame(0x80, QByteArray(600, 'a')) << 1009;
        // The payload 03e8 is the number 1000, a normal close. The server has to answer with the
        // same code.
        QTest::newRow("close") << frame(0x88, QByteArray::fromHex("03e8")) << 1000;
        QTest::newRow("text and ping") << frame(0x81, "hallo") + frame(0x89, "x") << 0;
    }
    void webSocketFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        writeShow(R"({"name":"Eins","program":2})");
        auto m = makeModel();
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));
        // The row that stays open would use up the whole wait, so it gets half a second. The
        // others end as soon as the server closes.
        const RawStream r = rawStream(port, bytes, code ? 3000 : 500);
        QVERIFY2(r.head.startsWith("HTTP/1.1 101"), r.head.constData());
        // The handshake's answer says nothing but the handshake.
        QVERIFY(!r.head.toLower().contains("access-control"));
        // The first eight characters of the server name are "Orvella/", written out here, and the
        // rest is taken from serverName(). The next check makes sure that something does follow
        // the slash.
        QVERIFY(r.head.contains("\r\nServer: Orvella/" + remote::serverName().mid(8) + "\r\n"));
        QVERIFY(remote::serverName().size() > 8);
        // The byte 0x81 is a complete text frame. It is there before any answer to the bytes under
        // test, also when these get the stream closed.
        QVERIFY(r.frames.startsWith("\x81")); // the tally first
        if (code) {
            QVERIFY(r.closed);
            QCOMPARE(closeCode(r.frames), code);
        } else {
            QVERIFY(!r.closed);
            QCOMPARE(closeCode(r.frames), -1);
            // rawStream() has already destroyed its socket, but no event loop has run in this
            // thread since. A wait placed before this line could let the server notice the close
            // and change the count.
            QCOMPARE(server.eventClients(), 1);
        }
        // Either way the client is gone now, and its place has to be given back.
        QTRY_COMPARE_WITH_TIMEOUT(server.eventClients(), 0, 3000);
    }

    // The connection thread's own limits, made short: a request that does not arrive
    // in time is answered 408, one beyond the slots 503 with Retry-After, and a stream
    // whose reader does not read is closed once its backlog is full.
    void listenerLimits()
    {
        // Uses the listener without a RemoteServer or a model, so that the limits can be made
        // small and the test itself decides when a request is answered.
        ControlListener::Limits limits;
        limits.requestSlots = 2;
        limits.requestDeadlineMs = 300;
        limits.maxEventBacklog = 64 * 1024;
        // Filled by the listener's callbacks. Both lists are declared before the listener, so they
        // are destroyed after it and the callbacks never write to a dead list.
        QList<ControlListener::Incoming> requests;
        QList<quint64> closed;
        ControlListener listener(
            {[&](const ControlListener::Incoming &i) { requests.append(i); }, [&](quint64 id) { closed.append(id); }},
            limits);
        const quint16 port = freePort();
        // The listener takes a list of addresses that must work and, apart from it, a second one,
        // empty here.
        QCOMPARE(int(listener.listen({QHostAddress(QHostAddress::LocalHost)}, {}, port)),
                 int(ControlListener::ListenError::none));

        QElapsedTimer took;
        took.start();
        // The blank line that would end the head is missing, so the request never becomes complete
        // and the deadline of 300 ms has to end it.
        QByteArray answer = raw(port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QCOMPARE(statusOf(answer), 408);
        QVERIFY(took.elapsed() < 3000);
        // Stops before the umlaut, which keeps the comparison free of any question of encoding.
        QVERIFY(answer.contains("Anfrage nicht rechtzeitig vollst"));
        // An incomplete request is settled by the listener alone and is never handed on.
        QVERIFY(requests.isEmpty());

        // Two slots held by requests waiting for their answer; the third is turned away.
        // One after the other, so the requests come in the sockets' order.
        QTcpSocket a, b;
        for (QTcpSocket *s : {&a, &b}) {
            s->connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(s->waitForConnected(3000));
            s->write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(requests.size(), s == &a ? 1 : 2, 3000);
        }
        answer = raw(port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(statusOf(answer), 503);
        QVERIFY(answer.contains("\r\nRetry-After: 1\r\n"));
        // The third request was refused by the listener itself. The owner, who may be busy, does
        // not hear of it.
        QCOMPARE(requests.size(), 2);
        // A stream leaves the request slots: a request goes through beside it.
        listener.answer(requests.at(0).id, remote::httpResponse(200, "{}"));
        const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
        // Turns the waiting request into an event stream: the key is needed for the handshake
        // answer, and "{}" is the first message on it.
        listener.openStream(requests.at(1).id, key, "{}");
        QTRY_VERIFY_WITH_TIMEOUT(b.bytesAvailable() > 0, 3000);
        QVERIFY(b.readAll().startsWith("HTTP/1.1 101"));
        // An answered request is closed by the server, which is what frees its slot.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() != QAbstractSocket::ConnectedState, 3000);
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(c.waitForConnected(3000));
        c.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 3, 3000);

        // The stream's reader reads nothing more: its backlog fills and it is closed.
        const QByteArray message(1000, 'x');
        // Between two pauses 500 messages of 1000 bytes are sent, far more than the backlog of
        // 65536 bytes. The pause runs the event loop, through which the close is noticed and the
        // loop ends; the bound of 20000 keeps a failure from running forever.
        for (int i = 0; i < 20000 && closed.isEmpty(); ++i) {
            listener.send(requests.at(1).id, message);
            if (i % 500 == 0)
                QTest::qWait(5);
        }
        // Exactly one close is reported, and it is the stream's. The answered request does not
        // appear in this list.
        QTRY_COMPARE_WITH_TIMEOUT(closed, QList<quint64>{requests.at(1).id}, 5000);
    }

    // The clients panels and scripts are built on, as they come: a fire with the token
    // in the header and a read with it in the query, to 127.0.0.1, localhost and [::1],
    // while eight tally streams are open; the npm "ws" library opens a stream with each.
    // A client that is not installed is left out ("ws" is looked for in build/npm:
    // npm install --prefix build/npm ws).
    void realClients()
    {
        // Describes one outside program and how to run it. An empty program path means that it is
        // not there, and its runs are then skipped.
        struct Tool
        {
            const char *name;
            QString program;
            // A plain function pointer, so the lambdas in the table must not capture anything.
            // They get the base address and the token for each run.
            QStringList (*args)(const QString &base, const QString &token);
            // Each tool makes two requests and prints one status line for each, first the fire and
            // then the read.
            QByteArray expected = "200\n200\n";
            // False for the WebSocket tool, which merely opens streams. For the others the model
            // must have seen a fire as well.
            bool fires = true;
        };
        const QString nodeModules = QStringLiteral(ORVELLA_NPM_DIR "/node_modules");
        const bool haveWs = QFile::exists(nodeModules + QStringLiteral("/ws/package.json"));
        const QList<Tool> tools{
            {"curl", QStandardPaths::findExecutable(QStringLiteral("curl")),
             [](const QString &base, const QString &token) {
                 // The option --next begins a second transfer with fresh options, which is why
                 // -gsS, -o and -w appear twice. The -g keeps curl from reading the brackets of
                 // [::1] as a pattern.
                 return QStringList{"-gsS",
                                    "-o",
                                    "/dev/null",
                                    "-w",
                                    "%{http_code}\n",
                                    "-X",
                                    "POST",
                                    "-H",
                                    "Authorization: Bearer " + token,
                                    base + "/api/scenes/1/fire",
                                    "--next",
                                    "-gsS",
                                    "-o",
                                    "/dev/null",
                                    "-w",
                                    "%{http_code}\n",
                                    base + "/api/state?token=" + QUrl::toPercentEncoding(token)};
             }},
            {"python urllib", QStandardPaths::findExecutable(QStringLiteral("python3")),
             [](const QString &base, const QString &token) {
                 // The function urlopen() raises an exception on a 4xx or 5xx status, so a refusal
                 // shows up as a failed exit code and a trace on the error output.
                 return QStringList{
                     "-c",
                     QStringLiteral(
                         "import sys, urllib.request, urllib.parse\n"
                         "base, token = sys.argv[1], sys.argv[2]\n"
                         "r = urllib.request.Request(base + '/api/scenes/1/fire', method='POST', "
                         "headers={'Authorization': 'Bearer ' + token})\n"
                         "print(urllib.request.urlopen(r, timeout=5).status)\n"
                         "print(urllib.request.urlopen(base + '/api/state?token=' + urllib.parse.quote(token), "
                         "timeout=5).status)\n"),
                     base, token};
             }},
            {"node fetch", QStandardPaths::findExecutable(QStringLiteral("node")),
             [](const QString &base, const QString &token) {
                 // With -e there is no script path among the arguments, so the user's own begin at
                 // index 1. That is why slice(1) is used and not the usual slice(2).
                 return QStringList{
                     "-e",
                     QStringLiteral("const [base, token] = process.argv.slice(1);\n"
                                    "(async () => {\n"
                                    "  const a = await fetch(base + '/api/scenes/1/fire', {method: 'POST', headers: "
                                    "{Authorization: 'Bearer ' + token}});\n"
                                    "  console.log(a.status);\n"
                                    "  const b = await fetch(base + '/api/state?token=' + encodeURIComponent(token));\n"
                                    "  console.log(b.status);\n"
                                    "})().catch(e => { console.log(String(e.cause || e)); process.exit(1); });\n"),
                     base, token};
             }},
            {"node ws", haveWs ? QStandardPaths::findExecutable(QStringLiteral("node")) : QString(),
             [](const QString &base, const QString &token) {
                 // Opens one stream with the token in the header and, after it, a second with the
                 // token in the query. Each sends a text back before closing, which the server has
                 // to take without complaint. Both print the type of their first message, hence
                 // "tally" twice.
                 return QStringList{"-e",
                                    QStringLiteral("const WebSocket = require('ws');\n"
                                                   "const [base, token] = process.argv.slice(1);\n"
                                                   "const url = base.replace('http:', 'ws:') + '/api/events';\n"
                                                   "const open = (u, o) => new Promise((ok, fail) => {\n"
                                                   "  const ws = new WebSocket(u, o);\n"
                                                   "  ws.on('message', m => { ws.send('hallo'); "
                                                   "console.log(JSON.parse(m).type); ws.close(); ok(); });\n"
                                                   "  ws.on('error', fail);\n"
                                                   "});\n"
                                                   "open(url, {headers: {Authorization: 'Bearer ' + token}})\n"
                                                   "  .then(() => open(url + '?token=' + encodeURIComponent(token)))\n"
                                                   "  .catch(e => { console.log(String(e)); process.exit(1); });\n"),
                                    base, token};
             },
             "tally\ntally\n", false},
        };

        SimProcess sim;
        QVERIFY2(sim.ok(), qPrintable(sim.errors()));
        auto m = connectedModel(sim, R"({"name":"Eins","program":2})");
        QVERIFY(m);
        RemoteServer server(m.get());
        const quint16 port = freePort();
        const QString token = RemoteServer::generateToken();
        QVERIFY(server.start(on(port, token.toUtf8())));
        QSignalSpy fires(m.get(), &AppModel::fireChanged);

        std::vector<std::unique_ptr<QWebSocket>> streams;
        for (int i = 0; i < 8; ++i) {
            streams.push_back(std::make_unique<QWebSocket>());
            // A generated token consists of URL-safe characters alone, as generatedToken() checks,
            // so it can go into the query as it is.
            streams.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events?token=%2").arg(port).arg(token)));
            QTRY_COMPARE_WITH_TIMEOUT(server.eventClients(), i + 1, 5000);
        }

        // Tries ::1 on the server's own port. On a machine without IPv6 this fails, and the [::1]
        // runs are then left out instead of failing.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHostIPv6, port);
        const bool ipv6 = probe.waitForConnected(2000);
        probe.abort();
        if (!ipv6)
            qInfo("::1 is not available here: the [::1] rows are left out");

        // Most of these send the umlaut of the handbook's old example as one Latin-1 byte.
        const QString umlaut = QStringLiteral("ein-langes-zufälliges-Wort");
        // A second server on the same model, with its own port and token. Both fire the same
        // scene, so the one spy on the model covers the runs against either.
        RemoteServer second(m.get());
        const quint16 port2 = freePort();
        QVERIFY(second.start(on(port2, umlaut.toUtf8())));

        int ran = 0;
        for (const Tool &tool : tools) {
            if (QByteArrayView(tool.name) == "node ws" && !haveWs)
                qInfo("the npm package ws is not in %s: its rows are left out", qPrintable(nodeModules));
            if (tool.program.isEmpty()) {
                qInfo("%s is not installed: its rows are left out", tool.name);
                continue;
            }
            for (const QString &host :
                 {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]")}) {
                if (host.startsWith(u'[') && !ipv6)
                    continue;
                // Each host is tried with both servers, so a tool makes six runs where IPv6 is
                // available and four where it is not.
                for (const auto &[p_, t] : {std::pair{port, token}, std::pair{port2, umlaut}}) {
                    const int before = fires.size();
                    QProcess p;
                    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                    // Code given with -e has no folder of its own to search, so node is told
                    // through NODE_PATH where to find the ws package.
                    env.insert(QStringLiteral("NODE_PATH"), nodeModules);
                    p.setProcessEnvironment(env);
                    p.start(tool.program, tool.args(QStringLiteral("http://%1:%2").arg(host).arg(p_), t));
                    QVERIFY(p.waitForStarted(5000));
                    // Polls the state instead of calling waitForFinished(). That call would block
                    // this thread, in which the server has to answer the very program being waited
                    // for.
                    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 15000);
                    const QString what = QStringLiteral("%1 to %2 with %3").arg(tool.name, host, t);
                    const QByteArray out = p.readAllStandardOutput();
                    // Demands the exact output, which also rules out extra lines such as a
                    // redirect or a warning.
                    QVERIFY2(p.exitCode() == 0 && out == tool.expected,
                             qPrintable(what + ": " + out + p.readAllStandardError()));
                    QVERIFY2(!tool.fires || fires.size() > before, qPrintable(what));
                    ++ran;
                }
            }
        }
        // The streams opened by the tools are gone again, and the eight opened at the start have
        // lasted through all the runs.
        QTRY_COMPARE_WITH_TIMEOUT(server.eventClients(), 8, 3000);
        qInfo("%d client runs", ran);
        if (ran == 0)
            QSKIP("none of curl, python3 and node is installed");
    }

    // A generated token is 32 URL-safe characters and new every time.
    void generatedToken()
    {
        const QString a = RemoteServer::generateToken();
        QCOMPARE(a.size(), 32);
        // isLetterOrNumber() is also true for letters such as ä, so the bound of 128 is needed to
        // keep the token to ASCII.
        for (QChar c : a)
            QVERIFY2((c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_', qPrintable(a));
        QVERIFY(a != RemoteServer::generateToken());
    }

    // A handful of connections, small requests, nothing from web pages.
    void limits()
    {
        writeShow(R"({"name":"Eins","program":2})");
        auto m = makeModel();
        RemoteServer server(m.get());
        const quint16 port = freePort();
        QVERIFY(server.start(on(port)));

        // Unlike the case in strictFraming(), the body is really sent here. The refusal must still
        // reach the client while it is writing.
        const QByteArray big = "POST /api/scenes/1/fire HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40000\r\n\r\n"
                               + QByteArray(40000, 'x');
        QVERIFY(raw(port, big).startsWith("HTTP/1.1 413"));
        QVERIFY(raw(port, "POST /api/scenes/1/fire HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://example.org\r\n"
                          "Content-Length: 0\r\n\r\n")
                    .startsWith("HTTP/1.1 403"));

        // Connections that send nothing hold their place until the deadline; beyond
        // the limit a connection is answered 503; once they close, requests go through.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Each of these connects and then stays silent. A connection takes up a place from the
        // moment it is made and not just from its first byte.
        for (int i = 0; i < RemoteServer::maxConnections; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(idle.back()->waitForConnected(3000));
        }
        // A connection counts as made on the client's side before the server has taken it up. The
        // pause lets the server catch up, so that the next one is certain to be over the limit.
        QTest::qWait(100);
        const QByteArray get = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const QByteArray busy = raw(port, get);
        QVERIFY(busy.startsWith("HTTP/1.1 503"));
        QVERIFY(busy.contains("\r\nRetry-After: 1\r\n"));
        // Destroying the sockets closes them, and the places must come free without waiting for
        // the request deadline.
        idle.clear();
        QTest::qWait(200);
        QVERIFY(raw(port, get).startsWith("HTTP/1.1 200"));

        // Event streams have their own budget: with every one of them open, requests
        // still go through; one stream more is told to come back.
        std::vector<std::unique_ptr<QWebSocket>> streams;
        for (int i = 0; i < RemoteServer::maxEventStreams; ++i) {
            streams.push_back(std::make_unique<QWebSocket>());
            streams.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
            // Waits for each stream to be counted before opening the next, so the streams never
            // compete for the places of ordinary requests while they are still shaking hands.
            QTRY_COMPARE_WITH_TIMEOUT(server.eventClients(), i + 1, 5000);
        }
        QVERIFY(raw(port, get).startsWith("HTTP/1.1 200"));
        // Written as raw bytes, because QWebSocket would report the failure but not the status and
        // the Retry-After header.
        const QByteArray more = raw(port, "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                          "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                          "Sec-WebSocket-Version: 13\r\n\r\n");
        QVERIFY(more.startsWith("HTTP/1.1 503"));
        QVERIFY(more.contains("\r\nRetry-After: 1\r\n"));
        streams.clear();
        QTRY_COMPARE_WITH_TIMEOUT(server.eventClients(), 0, 5000);

        // After stop() the server looks like one that was never switched on: no status text and
        // port 0, as in the first row of startRefusals_data().
        server.stop();
        QCOMPARE(server.statusText(), QString());
        QCOMPARE(server.port(), quint16(0));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code has to be
// included below it, after the definition it refers to.
ORVELLA_SHOW_TEST_MAIN(RemoteTest)
#include "tst_remote.moc"
