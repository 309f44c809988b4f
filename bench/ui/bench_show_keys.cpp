// The show page at work, in one window built as the program builds it (run it under
// Xvfb with QT_QUICK_BACKEND=software, or offscreen):
//
//   bench_show_keys [presses] [idle seconds] [nolog] [--scenes N] [--fires N]
//                                            (defaults 200, 60, log on, 20 scenes, 100 fires)
//
// --scenes: N scenes in place of 20 (the first 20 as below, the rest like the last of
// them; fewer cut the list short), to see whether a long show slows the key's way to
// the wire and a fire's work on the main thread.
// 1. Key press to datagram: 20 tiles; the keys 1–9 are pressed in turn (1 to N with
//    fewer scenes), each one going through the window's own key handling (shortcut →
//    fire → switcher link). The link talks to orvella-sim through a relay on loopback
//    whose own thread stamps the first command datagram after each press. Prints p50,
//    p99 and the worst. A key pressed again within the bounce window of its last press
//    (300 ms; the cycle comes round that fast) is dropped by the program as a bounce:
//    those are the presses "without a datagram".
// 1b. A fire's main-thread time: the main thread's CPU time from a key press until the
//    fire has settled (the switcher's answer, the as-run line) and the window is drawn
//    again: the key handler, the board and the lists, the tiles' frames. A window of
//    the same length without a press, before each fire, is the floor that comes off
//    (the link's state, frames of blinking tiles). Prints the handler alone, the whole
//    fire, and of it the frames' share, each p50 and p99. --fires 0 leaves it out.
// 2. Idle: with 3 of the 20 tiles live and blinking, the process's CPU time (without the
//    relay's thread) over the idle span in percent of one core, the frames drawn, and the time one blink frame
//    takes to draw.
// 3. The same idle figures on the editor page.
// Each idle figure names the share of the switcher link's own thread, whose 50 ms tick
// belongs to the protocol; the floor under it is a thread of the toolkit that only wakes
// every 50 ms, measured last.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "MixerDiscovery.h"
#include "OrvellaApp.h"
#include "Preferences.h"
#include "PressBounce.h"
#include "QuietBonjour.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Forwards datagrams between the link and the simulator; stamps every datagram from
// the link longer than a bare header (commands, not acknowledgements).
class Relay
{
public:
    explicit Relay(quint16 simPort)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_sim.sin_family = AF_INET;
        m_sim.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_sim.sin_port = htons(simPort);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    // CPU seconds this relay's own thread used: the bench's, not the program's.
    double cpuSeconds()
    {
        clockid_t id;
        timespec t{};
        if (::pthread_getcpuclockid(m_thread.native_handle(), &id) != 0 || ::clock_gettime(id, &t) != 0)
            return 0;
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    int commands() const { return m_commands.load(); }
    qint64 lastCommandNs() const { return m_lastNs.load(); }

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
            if (from.sin_port == m_sim.sin_port) {
                if (client.sin_port)
                    ::sendto(m_fd, buf, size_t(n), 0, reinterpret_cast<sockaddr *>(&client), sizeof client);
                continue;
            }
            client = from;
            ::sendto(m_fd, buf, size_t(n), 0, reinterpret_cast<sockaddr *>(&m_sim), sizeof m_sim);
            if (n > 20) {
                m_lastNs = t;
                ++m_commands;
            }
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    sockaddr_in m_sim{};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_commands{0};
    std::atomic<qint64> m_lastNs{0};
    std::thread m_thread;
};

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of this process's thread with that name so far (Linux), or -1.
double threadSeconds(const QByteArray &name)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // Fields after the parenthesised name: state is the 3rd, utime the 14th, stime the 15th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 13)
            return -1;
        return double(f.at(11).toLongLong() + f.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    }
    return -1;
}

// A thread with an event loop that a 50 ms timer wakes and nothing else: its CPU share
// over `seconds` is what such a tick alone costs on this machine.
double tickFloorPercent(int seconds)
{
    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    double percent = -1;
    QObject::connect(&thread, &QThread::started, &worker, [&] {
        auto cpu = [] {
            timespec t{};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        };
        const double start = cpu();
        auto *timer = new QTimer(&worker);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, &worker, [] {});
        timer->start();
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &worker, [&, timer, start] {
            percent = 100.0 * (cpu() - start) / seconds;
            delete timer;
            QThread::currentThread()->quit();
        });
    });
    thread.start();
    thread.wait();
    worker.moveToThread(QThread::currentThread());
    return percent;
}

// 20 scenes. The first nine, which the keys fire, each put a different pair of inputs on
// program and aux 0, and none of them lights another tile: a fire puts one tile live,
// whatever the show's length. Scenes 10 to 12 are live together once scene 12 fires:
// program 4, aux 1 on 2, or both.
QList<ShowScene> scenes(int count)
{
    const QList<quint16> programs{1, 2, 3, 2001, 3010, 3020, 1, 2, 3};
    const QList<quint16> aux0{2, 3, 2001, 3010, 3020, 1, 2002, 1000, 4};
    QList<ShowScene> list;
    for (int i = 0; i < count; ++i) {
        ShowScene s(QStringLiteral("Szene %1").arg(i + 1), QStringLiteral("video.fill"), i % 7);
        if (i < 9) {
            s.program = programs[i];
            s.aux.insert(0, aux0[i]);
        } else if (i == 9) {
            s.program = 4;
        } else if (i == 10) {
            s.aux.insert(1, 2);
        } else if (i == 11) {
            s.program = 4;
            s.aux.insert(1, 2);
        } else {
            s.program = 1000;
            s.aux.insert(2, 1000);
        }
        s.col = i % 5;
        s.row = i / 5;
        list.append(s);
    }
    return list;
}

// Waits in the application's own event loop: QTest::qWait wakes every 10 ms, which would
// be counted as the program's idle cost.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5)));
}

// CPU time of the calling thread.
qint64 threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    // --scenes N may stand anywhere; the rest are positional.
    int sceneCount = 20;
    int fires = 100;
    std::vector<char *> positional{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scenes") == 0 && i + 1 < argc)
            sceneCount = std::max(2, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--fires") == 0 && i + 1 < argc)
            fires = std::max(0, std::atoi(argv[++i]));
        else
            positional.push_back(argv[i]);
    }
    const int presses = positional.size() > 1 ? std::max(1, std::atoi(positional[1])) : 200;
    const int idleSeconds = positional.size() > 2 ? std::max(1, std::atoi(positional[2])) : 60;
    // "nolog": the as-run log hears no fires, for a run to compare against.
    const bool asRun = !(positional.size() > 3 && std::strcmp(positional[3], "nolog") == 0);

    QTemporaryDir home;
    for (const auto &[name, sub] : {std::pair{"HOME", ""},
                                    {"XDG_CONFIG_HOME", "/config"},
                                    {"XDG_DATA_HOME", "/data"},
                                    {"XDG_CACHE_HOME", "/cache"},
                                    {"XDG_RUNTIME_DIR", ""}})
        qputenv(name, (home.path() + QString::fromLatin1(sub)).toUtf8());
    QGuiApplication app(argc, argv);
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    OrvellaApp::prepareLook();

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

    OrvellaApp orvella([](QObject *parent) {
        return new AppModel(new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); }),
                            parent);
    });
    OrvellaApp::setShared(&orvella);
    AppModel *model = orvella.model();
    if (!asRun)
        QObject::disconnect(model, &AppModel::fireSettled, model->asRun(), nullptr);
    model->show()->setAuxCount(4);
    model->show()->setScenes(scenes(sceneCount));
    model->show()->setShowColumns(5);
    QQmlApplicationEngine engine;
    engine.load(OrvellaApp::mainUrl());
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    window->resize(1280, 800);
    window->show();
    window->requestActivate();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "window not shown\n");
        return 1;
    }
    orvella.view()->setPage(Page::show);
    model->atem()->connectTo(QStringLiteral("127.0.0.1:%1").arg(relay.port()));
    if (!QTest::qWaitFor([&] { return model->atem()->statusKind() == ATEMConnection::Connected; }, 10000)) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    QTest::qWait(500);

    // --- 1. key press to datagram
    // The keys of the first nine scenes in turn: each puts another source on program.
    const int keyCount = std::min(9, sceneCount);
    QList<double> ms;
    int lost = 0;
    for (int i = 0; i < presses; ++i) {
        const int before = relay.commands();
        const qint64 t0 = nowNs();
        QTest::keyClick(window, char('1' + i % keyCount));
        if (!QTest::qWaitFor([&] { return relay.commands() > before; }, 1000)) {
            ++lost;
            continue;
        }
        ms << double(relay.lastCommandNs() - t0) / 1e6;
        QTest::qWait(20); // let the answer come back and the tiles redraw
    }
    if (ms.isEmpty()) {
        std::fprintf(stderr, "no command reached the wire\n");
        return 1;
    }
    std::printf("as-run log %s\n", asRun ? "on" : "off");
    std::printf("key press to datagram (%lld presses, %d scenes): p50 %.3f ms, p99 %.3f ms, max %.3f ms%s\n",
                qlonglong(ms.size()), sceneCount, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0),
                lost ? qPrintable(QStringLiteral(", %1 without a datagram").arg(lost)) : "");

    // --- 1b. a fire's main-thread time
    if (fires > 0) {
        int settled = 0;
        qint64 settledNs = 0;
        QObject::connect(model, &AppModel::fireSettled, model, [&] {
            ++settled;
            settledNs = nowNs();
        });
        // The frames' share: from the scene graph's sync to the frame's swap, where the
        // render loop runs on the main thread (the software renderer's does).
        qint64 drawCpu = 0, drawStart = -1;
        QThread *mainThread = QThread::currentThread();
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [&] {
                if (QThread::currentThread() == mainThread)
                    drawStart = threadCpuNs();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&] {
                if (drawStart >= 0 && QThread::currentThread() == mainThread)
                    drawCpu += threadCpuNs() - std::exchange(drawStart, -1);
            },
            Qt::DirectConnection);
        // The last presses above are still inside the bounce window of their keys.
        idleFor(int(PressBounce::defaultWindowMs) + 100);
        // Long enough for the answer, the tiles' next frame and the as-run line.
        const int spanMs = 250;
        QList<double> floorPerMs, handler, whole, frames, settle;
        QList<double> spans;
        int unsettled = 0;
        for (int i = 0; i < fires; ++i) {
            qint64 c = threadCpuNs();
            qint64 w = nowNs();
            idleFor(spanMs);
            floorPerMs << double(threadCpuNs() - c) / double(nowNs() - w); // ms per ms
            const int before = settled;
            const qint64 draw0 = drawCpu;
            const qint64 t0 = nowNs();
            c = threadCpuNs();
            QTest::keyClick(window, char('1' + i % keyCount));
            handler << double(threadCpuNs() - c) / 1e6;
            idleFor(spanMs);
            // A slow answer: wait for it, and count the longer span against the floor.
            for (int k = 0; k < 20 && settled == before; ++k)
                idleFor(100);
            const qint64 t1 = nowNs();
            if (settled == before) {
                ++unsettled;
                continue;
            }
            whole << double(threadCpuNs() - c) / 1e6;
            spans << double(t1 - t0) / 1e6;
            frames << double(drawCpu - draw0) / 1e6;
            settle << double(settledNs - t0) / 1e6;
        }
        if (whole.isEmpty()) {
            std::fprintf(stderr, "no fire settled\n");
            return 1;
        }
        // The floor's median rate, so one busy span before a fire does not make it look cheap.
        const double floorRate = percentile(floorPerMs, 0.5);
        for (qsizetype i = 0; i < whole.size(); ++i)
            whole[i] = std::max(0.0, whole[i] - floorRate * spans[i]);
        std::printf("fire main-thread time (%lld fires, %d scenes): handler p50 %.3f ms, p99 %.3f ms; "
                    "whole fire p50 %.3f ms, p99 %.3f ms, max %.3f ms; of it frames p50 %.3f ms, p99 %.3f ms; "
                    "floor %.3f ms per %d ms; settled after p50 %.1f ms%s\n",
                    qlonglong(whole.size()), sceneCount, percentile(handler, 0.5), percentile(handler, 0.99),
                    percentile(whole, 0.5), percentile(whole, 0.99), percentile(whole, 1.0), percentile(frames, 0.5),
                    percentile(frames, 0.99), floorRate * spanMs, spanMs, percentile(settle, 0.5),
                    unsettled ? qPrintable(QStringLiteral(", %1 not settled").arg(unsettled)) : "");
        std::fflush(stdout);
    }

    // --- 2. idle with three live tiles
    model->fire(model->show()->showOrder().at(std::min(11, sceneCount - 1)));
    QTest::qWait(2000);
    const int live = int(model->liveSceneIds().size());
    int frames = 0;
    qint64 renderNs = 0, renderStart = 0;
    QObject::connect(
        window, &QQuickWindow::beforeRendering, window, [&] { renderStart = nowNs(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [&] {
            renderNs += nowNs() - renderStart;
            ++frames;
        },
        Qt::DirectConnection);
    const auto measureIdle = [&](const char *what) {
        frames = 0;
        renderNs = 0;
        const double cpu0 = cpuSeconds() - relay.cpuSeconds();
        const double link0 = threadSeconds("atem-link");
        QElapsedTimer wall;
        wall.start();
        idleFor(idleSeconds * 1000);
        const double cpu = cpuSeconds() - relay.cpuSeconds() - cpu0;
        const double link = threadSeconds("atem-link") - link0;
        const double seconds = double(wall.elapsed()) / 1000.0;
        std::printf("idle %.0f s %s: CPU %.2f %% of one core, %d frames (%.1f per second), "
                    "%.3f ms to render a frame; the link's thread %.2f %%\n",
                    seconds, what, 100.0 * cpu / seconds, frames, double(frames) / seconds,
                    frames ? double(renderNs) / frames / 1e6 : 0.0, link0 < 0 ? -1.0 : 100.0 * link / seconds);
    };
    measureIdle(qPrintable(QStringLiteral("with %1 live tiles of %2").arg(live).arg(sceneCount)));

    // --- 3. the editor page idle (the same show, connected)
    orvella.view()->setPage(Page::editor);
    idleFor(2000);
    measureIdle("on the editor page");
    std::printf("floor: a thread woken every 50 ms that does nothing: CPU %.2f %% of one core\n",
                tickFloorPercent(std::min(idleSeconds, 20)));
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
