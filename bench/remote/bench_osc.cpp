// The OSC way in, timed on loopback against orvella-sim (no window):
//
//   bench_osc [presses]    (default 200)
//
// 1. OSC packet to switching datagram: a press of scenes 1–9 in turn, sent as an OSC
//    datagram from a plain socket, through the OSC thread, the desk and the switcher
//    link; a relay between the link and the simulator stamps the first command datagram
//    on its own thread. For comparison the same with the desk's fire called directly
//    (what a key press reaches after the window's own handling).
// 2. Switcher change to /orvella/live: another client of the simulator cuts away from
//    the scene fired last; the relay stamps the simulator's state datagram to the desk,
//    a registered receiver stamps /orvella/live 0.
// Prints p50, p99 and the worst of each.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "MixerDiscovery.h"
#include "OscRules.h"
#include "OscServer.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "Show.h"
#include "ShowScene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int loopbackSocket(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Forwards datagrams between the link and the simulator; stamps the first command
// datagram from the link and the first state datagram to it after each mark.
class Relay
{
public:
    explicit Relay(quint16 simPort) : m_sim(loopback(simPort))
    {
        m_fd = loopbackSocket(&m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    void mark()
    {
        m_toSim = 0;
        m_fromSim = 0;
    }
    qint64 toSim() const { return m_toSim.load(); }
    qint64 fromSim() const { return m_fromSim.load(); }

private:
    void run()
    {
        char buf[2048];
        sockaddr_in client{};
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            const qint64 t = nowNs();
            // Longer than a bare header: commands or state, not acknowledgements.
            const bool content = n > 12;
            if (from.sin_port == m_sim.sin_port) {
                if (content && m_fromSim == 0)
                    m_fromSim = t;
                if (client.sin_port)
                    ::sendto(m_fd, buf, size_t(n), 0, reinterpret_cast<sockaddr *>(&client), sizeof client);
                continue;
            }
            client = from;
            if (content && m_toSim == 0)
                m_toSim = t;
            ::sendto(m_fd, buf, size_t(n), 0, reinterpret_cast<sockaddr *>(&m_sim), sizeof m_sim);
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    sockaddr_in m_sim;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_toSim{0};
    std::atomic<qint64> m_fromSim{0};
    std::thread m_thread;
};

// A registered tally receiver: stamps each /orvella/live with its value.
class Receiver
{
public:
    Receiver()
    {
        m_fd = loopbackSocket(&m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Receiver()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    void mark() { m_at = 0; }
    qint64 at() const { return m_at.load(); }
    int live() const { return m_live.load(); }

private:
    void run()
    {
        const QByteArray head = osc::encodeMessage("/orvella/live", QList<int>{0}).left(20);
        char buf[512];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            const qint64 t = nowNs();
            if (n != 24 || std::memcmp(buf, head.constData(), 20) != 0)
                continue;
            m_live = int(ntohl(*reinterpret_cast<const quint32 *>(buf + 20)));
            if (m_at == 0)
                m_at = t;
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_at{0};
    std::atomic<int> m_live{-1};
    std::thread m_thread;
};

// Waits in a real event loop, as the program runs: QTest's waits sleep 10 ms between
// rounds of events, which would be counted as the program's latency.
template <typename F>
bool waitFor(F done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    bool ok = done();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        ok = done();
        if (ok || clock.elapsed() >= ms)
            loop.quit();
    });
    if (!ok) {
        poll.start(1);
        loop.exec();
    }
    return ok;
}

void idleFor(int ms)
{
    waitFor([] { return false; }, ms);
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5)));
}

void report(const char *what, const QList<double> &ms, int lost)
{
    if (ms.isEmpty()) {
        std::printf("%s: nothing measured\n", what);
        return;
    }
    std::printf("%s (%lld): p50 %.3f ms, p99 %.3f ms, max %.3f ms%s\n", what, qlonglong(ms.size()), percentile(ms, 0.5),
                percentile(ms, 0.99), percentile(ms, 1.0),
                lost ? qPrintable(QStringLiteral(", %1 lost").arg(lost)) : "");
    std::fflush(stdout);
}

QList<ShowScene> scenes()
{
    QList<ShowScene> out;
    for (int i = 0; i < 9; ++i) {
        ShowScene s;
        s.id = QUuid::createUuid();
        s.name = QStringLiteral("Szene %1").arg(i + 1);
        s.program = quint16(1 + i % 4);
        out << s;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir home;
    for (const auto &[name, sub] : {std::pair{"HOME", ""},
                                    {"XDG_CONFIG_HOME", "/config"},
                                    {"XDG_DATA_HOME", "/data"},
                                    {"XDG_CACHE_HOME", "/cache"},
                                    {"XDG_RUNTIME_DIR", ""}})
        qputenv(name, (home.path() + QString::fromLatin1(sub)).toUtf8());
    QCoreApplication app(argc, argv);
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));

    QProcess sim;
    sim.start(QStringLiteral(ORVELLA_SIM_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    QString address;
    while (address.isEmpty() && sim.waitForReadyRead(10000)) {
        const QByteArray line = sim.readLine().trimmed();
        if (line.startsWith("switcher: "))
            address = QString::fromUtf8(line.mid(10));
    }
    if (address.isEmpty()) {
        std::fprintf(stderr, "orvella-sim did not start\n");
        return 1;
    }
    Relay relay(quint16(address.section(u':', -1).toUInt()));
    AppModel model(new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); }));
    model.show()->setScenes(scenes());
    model.atem()->connectTo(QStringLiteral("127.0.0.1:%1").arg(relay.port()));
    ATEMConnection other;
    other.connectTo(address);
    if (!waitFor(
            [&] {
                return model.atem()->status().kind == LinkStatus::connected
                       && other.status().kind == LinkStatus::connected;
            },
            10000)) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    OscServer osc(&model);
    quint16 oscPort = 0;
    ::close(loopbackSocket(&oscPort));
    if (!osc.start({QString::number(oscPort), {}, {}})) {
        std::fprintf(stderr, "%s\n", qPrintable(osc.statusText()));
        return 1;
    }
    quint16 senderPort = 0;
    const int sender = loopbackSocket(&senderPort);
    const sockaddr_in to = loopback(oscPort);
    const auto sendOsc = [&](const QByteArray &m) {
        ::sendto(sender, m.constData(), size_t(m.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };
    idleFor(500);

    // --- 1. OSC packet, and the desk's fire, to the switching datagram
    const QList<ShowScene> order = model.show()->showOrder();
    QList<double> viaOsc, direct;
    int lostOsc = 0, lostDirect = 0;
    for (int i = 0; i < presses * 2; ++i) {
        const bool overOsc = i % 2 == 0;
        const int scene = (i / 2) % 9; // each in turn; 1..9 all switch
        relay.mark();
        const qint64 t0 = nowNs();
        if (overOsc)
            sendOsc(osc::encodeMessage("/orvella/scene/" + QByteArray::number(scene + 1) + "/fire", QList<int>{1}));
        else
            model.fire(order.at(scene));
        if (!waitFor([&] { return relay.toSim() != 0; }, 1000)) {
            ++(overOsc ? lostOsc : lostDirect);
            continue;
        }
        (overOsc ? viaOsc : direct) << double(relay.toSim() - t0) / 1e6;
        idleFor(20); // the answer comes back; then the bounce window of this sender is over
        if (overOsc)
            idleFor(int(PressBounce::defaultWindowMs));
    }
    report("OSC packet to switching datagram", viaOsc, lostOsc);
    report("desk fire to switching datagram (for comparison)", direct, lostDirect);

    // --- 2. switcher change by another client to /orvella/live at a registered receiver
    Receiver receiver;
    sendOsc(osc::encodeMessage("/orvella/subscribe", QList<int>{receiver.port()}));
    if (!waitFor([&] { return receiver.live() >= 0; }, 2000))
        std::fprintf(stderr, "the registration brought no tally\n");
    QList<double> tally;
    int lostTally = 0;
    for (int i = 0; i < presses; ++i) {
        const ShowScene &s = order.at(i % 4); // programs 1..4
        model.fire(s);
        if (!waitFor([&] { return receiver.live() == i % 4 + 1; }, 2000)) {
            ++lostTally;
            continue;
        }
        idleFor(20);
        relay.mark();
        receiver.mark();
        other.perform(quint16(1 + (*s.program) % 4), SceneTransition::cut, {});
        if (!waitFor([&] { return receiver.at() != 0 && relay.fromSim() != 0; }, 2000)) {
            ++lostTally;
            continue;
        }
        tally << double(receiver.at() - relay.fromSim()) / 1e6;
        idleFor(20);
    }
    report("switcher change to /orvella/live", tally, lostTally);
    ::close(sender);
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
