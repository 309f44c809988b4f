// The main thread's longest stall while RolavoClient polls a cue server that serves a
// cue list of almost 8 MiB (the largest body the client reads). A 1 ms timer on the
// main thread measures how late it fires; the server runs on its own thread so only
// the client's work lands on the main thread. Two runs: the same list on every fetch
// (skipped as byte-identical) and a list that changes on every fetch (decoded each
// time). Target: longest stall under 16 ms (one frame).
//
//   bench_cues_stall [polls]   (default 30 polls, every third one fetches the list)

#include "Preferences.h"
#include "RolavoClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

QByteArray cueList(char variant)
{
    const qint64 target = RolavoClient::maxBodyBytes - 4096;
    QByteArray json = "[";
    json.reserve(target + 256);
    for (int i = 0; json.size() < target - 200; ++i) {
        if (i)
            json += ',';
        const bool member = i % 5 != 0;
        json += "{\"id\":\"cue-" + QByteArray::number(i) + "\",";
        if (!member)
            json += "\"number\":" + QByteArray::number(i / 5 + 1) + ",";
        json += QByteArray("\"title\":\"Beitrag ") + variant + QByteArray::number(i)
                + "\",\"kind\":\"video\",\"durationText\":\"1:30\",\"inBlock\":" + (member ? "true" : "false") + "}";
    }
    return json + "]";
}

// A minimal HTTP server on loopback, living on its own thread.
class Server : public QThread
{
public:
    Server(bool changing) : m_changing(changing) {}
    std::atomic<quint16> port{0};

protected:
    void run() override
    {
        const QByteArray lists[2] = {cueList('a'), cueList('b')};
        const QByteArray status = R"({"state":"playing","title":"Wetter","cueId":"cue-1"})";
        int served = 0;
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            port = 1;
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    const QByteArray head = socket->peek(4096);
                    if (!head.contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    const bool cues = head.startsWith("GET /api/cues");
                    const QByteArray &body = cues ? lists[m_changing ? served++ % 2 : 0] : status;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                    socket->write(body);
                    socket->disconnectFromHost();
                });
            }
        });
        port = server.serverPort();
        exec();
    }

private:
    bool m_changing;
};

// The calling thread's CPU time: tells the client's own work apart from time the
// thread spent waiting for a core on a busy machine.
qint64 threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Figures
{
    qint64 worstStallUs = 0;
    qint64 worstCpuUs = 0; // the main thread's own CPU time within one probe interval
    int polls = 0;
    int decodes = 0;
    qsizetype cues = 0;
    bool online = false;
};

Figures measure(bool changing, int polls)
{
    Server server(changing);
    server.start();
    while (server.port == 0)
        QThread::msleep(10);

    RolavoClient client;
    Figures figures;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 lastCpu = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed() / 1000;
        if (last >= 0)
            figures.worstStallUs = std::max(figures.worstStallUs, now - last - 1000);
        const qint64 cpu = threadCpuUs();
        if (last >= 0)
            figures.worstCpuUs = std::max(figures.worstCpuUs, cpu - lastCpu);
        lastCpu = cpu;
        last = now;
        // Back-to-back polls; every third one fetches the list.
        if (!client.busy()) {
            if (client.ticks() >= polls)
                QCoreApplication::quit();
            else
                client.tick();
        }
    });
    clock.start();
    client.setHost(QStringLiteral("127.0.0.1:") + QString::number(server.port));
    probe.start();
    QCoreApplication::exec();
    probe.stop();

    figures.polls = client.ticks();
    figures.decodes = client.cueListDecodes();
    figures.cues = client.cues().size();
    figures.online = client.online();
    server.quit();
    server.wait();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home; // never the real preference store
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    Preferences::clearOverrides();
    const int polls = argc > 1 ? std::max(3, atoi(argv[1])) : 30;

    std::printf("cue list body: %lld bytes\n", qint64(cueList('a').size()));
    bool ok = true;
    for (const bool changing : {false, true}) {
        const Figures f = measure(changing, polls);
        std::printf("%-9s polls %d, lists decoded %d, cues %lld, online %s, longest main-thread "
                    "stall %.1f ms (of it the main thread's own work: at most %.1f ms)\n",
                    changing ? "changing" : "same", f.polls, f.decodes, qint64(f.cues), f.online ? "yes" : "no",
                    f.worstStallUs / 1000.0, f.worstCpuUs / 1000.0);
        ok = ok && f.online && f.cues > 0 && f.worstStallUs < 16000;
    }
    std::printf("%s (target: under 16 ms)\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
