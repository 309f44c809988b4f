// Start-up of the window: time from process start to the first frame drawn, and the
// resident memory after 10 s idle with a connection to orvella-sim on loopback.
//
//   bench_ui_startup [runs] [--scenes N] [--page show|editor] [--items] [--scroll]
//
// runs: 5 unless given. --scenes puts a generated show of N scenes into each child's
// home (8 columns, two aux routes each, every fifth scene with a cue); without it the
// window starts with an empty show. --page picks the page the window opens on.
//
// The same two figures for an empty window of the same toolkit (an application window
// in the same style with a menu bar and one label, nothing of the program) show the
// floor this machine puts under them: what loading and starting the toolkit costs alone.
//
// Each measurement is a fresh child process (this program with --window) that builds
// the window exactly as the program does, over a home of its own, with Bonjour off and
// the scan limited to loopback. Without a DISPLAY the child draws offscreen.
//
// --items: instead of timing, one window's census at its first frame: the items in the
// scene, the tiles and cards among them, and the most common item types, to see what
// a page builds per scene on screen.
//
// --scroll: instead of timing the start, one window scrolls its page's grid from top to
// bottom, 60 points a frame, and says the time from each step to its frame drawn (p50,
// p99, worst). Run it under Xvfb with QT_QUICK_BACKEND=software for the software figure.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "OrvellaApp.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Says "frame" on the window's first frame and quits; with `idle`, it first waits 10 s
// and says the resident memory, "connected" when `connected` (asked then) holds.
void reportFirstFrame(QQuickWindow *window, bool idle, std::function<bool()> connected)
{
    auto reported = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (std::exchange(*reported, true))
            return;
        std::printf("frame\n");
        std::fflush(stdout);
        QTimer::singleShot(idle ? 10000 : 0, window, [=] {
            if (idle)
                std::printf("rss %ld %s\n", rssKiB(), connected() ? "connected" : "not-connected");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

// Every item under `root`, by type (the QML type's name where it has one).
void countItems(QQuickItem *root, QMap<QString, int> &byType, int &tiles)
{
    QString type = QString::fromLatin1(root->metaObject()->className());
    type = type.left(type.indexOf(QLatin1String("_QML")));
    ++byType[type];
    if (root->objectName().startsWith(QLatin1String("tile_"))
        || root->objectName().startsWith(QLatin1String("sceneCard_")))
        ++tiles;
    for (QQuickItem *child : root->childItems())
        countItems(child, byType, tiles);
}

void printItems(QQuickWindow *window)
{
    QMap<QString, int> byType;
    int tiles = 0;
    countItems(window->contentItem(), byType, tiles);
    int total = 0;
    QList<std::pair<int, QString>> sorted;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        total += it.value();
        sorted.append({it.value(), it.key()});
    }
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::printf("items %d tiles %d\n", total, tiles);
    for (int i = 0; i < std::min<int>(25, sorted.size()); ++i)
        std::printf("  %6d %s\n", sorted[i].first, qPrintable(sorted[i].second));
    std::fflush(stdout);
}

QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5))];
}

// Scrolls the grid one step per frame, from its top to its end, timing each step from
// the change of position to the frame that shows it.
void scrollGrid(QQuickWindow *window)
{
    QQuickItem *grid = findNamed(window->contentItem(), QStringLiteral("gridView"));
    if (!grid || !grid->isVisible())
        grid = findNamed(window->contentItem(), QStringLiteral("cardGrid"));
    if (!grid) {
        std::printf("no grid\n");
        QCoreApplication::exit(1);
        return;
    }
    struct State
    {
        QElapsedTimer clock;
        QList<double> ms;
        bool waiting = false;
    };
    auto state = std::make_shared<State>();
    auto step = [=] {
        const qreal end = grid->property("contentHeight").toReal() + grid->property("originY").toReal() - grid->height()
                          + grid->property("bottomMargin").toReal();
        const qreal y = grid->property("contentY").toReal();
        if (y >= end - 0.5) {
            std::printf("scrolled %lld steps, %.0f points: step to frame p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                        qlonglong(state->ms.size()), end, percentile(state->ms, 0.5), percentile(state->ms, 0.99),
                        percentile(state->ms, 1.0));
            std::fflush(stdout);
            QCoreApplication::quit();
            return;
        }
        state->waiting = true;
        state->clock.start();
        grid->setProperty("contentY", std::min(end, y + 60));
        window->update();
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        if (!state->waiting)
            return;
        state->waiting = false;
        state->ms << state->clock.nsecsElapsed() / 1e6;
        QTimer::singleShot(0, window, step);
    });
    step();
}

// The child: the window, a line on its first frame, and with a switcher address the
// memory after 10 s idle.
int window(int argc, char **argv, bool idle)
{
    QGuiApplication app(argc, argv);
    Preferences::setCommandLine(QCoreApplication::arguments());
    const bool ok = OrvellaApp::run(app, [idle](QQuickWindow *window) {
        reportFirstFrame(window, idle, [window] {
            auto *model = qobject_cast<AppModel *>(window->property("model").value<QObject *>());
            return model && model->atem()->statusKind() == ATEMConnection::Connected;
        });
    });
    return ok ? 0 : 1;
}

// A child that builds the window as the program does, says "frame" on its first frame
// and then hands the window to `then`.
int atFirstFrame(int argc, char **argv, const std::function<void(QQuickWindow *)> &then)
{
    QGuiApplication app(argc, argv);
    Preferences::setCommandLine(QCoreApplication::arguments());
    return OrvellaApp::run(app,
                           [&then](QQuickWindow *window) {
                               QObject::connect(
                                   window, &QQuickWindow::frameSwapped, window,
                                   [window, then] {
                                       std::printf("frame\n");
                                       std::fflush(stdout);
                                       then(window);
                                   },
                                   Qt::SingleShotConnection);
                           })
               ? 0
               : 1;
}

// The floor: an empty window of the same toolkit and style, reported as the window is.
int emptyWindow(int argc, char **argv, bool idle)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [idle](QObject *object, const QUrl &) {
        if (auto *window = qobject_cast<QQuickWindow *>(object))
            reportFirstFrame(window, idle, [] { return true; }); // nothing to connect to
    });
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 1100; height: 720; visible: true
            menuBar: MenuBar { Menu { title: "Ansicht"; Action { text: "Show" } } }
            Label { anchors.centerIn: parent; text: "Orvella" }
        })");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

// A show of `scenes` scenes in 8 columns, row by row, as an operator would build a long
// running order: named, two aux routes each, every fifth scene with a cue.
QByteArray generatedShow(int scenes)
{
    QByteArray out = "{\"scenes\":[";
    for (int i = 0; i < scenes; ++i) {
        const int n = i + 1;
        out += QStringLiteral("%1{\"id\":\"%2\",\"name\":\"Szene %3 – Vortrag Nummer %3\","
                              "\"icon\":\"person.wave.2.fill\",\"color\":%4,\"program\":%5,"
                              "\"aux\":{\"0\":%6,\"1\":%7},\"transition\":\"%8\",\"col\":%9,\"row\":%10")
                   .arg(i ? "," : "")
                   .arg(QStringLiteral("0D3F6A10-5B1C-4C7E-9A2D-%1").arg(n, 12, 10, QLatin1Char('0')))
                   .arg(n)
                   .arg(i % 8)
                   .arg(1 + i % 8)
                   .arg(1 + (i + 1) % 8)
                   .arg(1 + (i + 2) % 8)
                   .arg(i % 2 ? "cut" : "mix")
                   .arg(i % 8)
                   .arg(i / 8)
                   .toUtf8();
        if (n % 5 == 0)
            out += QStringLiteral(",\"rolavoCue\":\"cue%1\",\"rolavoTitle\":\"Einspieler %1\"").arg(n).toUtf8();
        out += "}";
    }
    out += "],\"auxNames\":{\"0\":\"Beamer\",\"1\":\"Stream\"},\"knownSources\":[],"
           "\"auxCount\":2,\"showColumns\":8}";
    return out;
}

// Puts the show where the window looks for it under `home` (XDG_DATA_HOME below).
bool writeShow(const QString &home, int scenes)
{
    if (scenes < 0)
        return true;
    const QString folder = home + QStringLiteral("/data/KALOMIR Orvella");
    QFile f(folder + QStringLiteral("/show.json"));
    return QDir().mkpath(folder) && f.open(QIODevice::WriteOnly) && f.write(generatedShow(scenes)) > 0;
}

struct Child
{
    QProcess process;
    QElapsedTimer clock;
    qint64 frameMs = -1;
    long rss = -1;
    QString connected;
    QStringList lines; // anything else the child said
};

bool runChild(Child &c, const QString &home, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    c.process.setProcessEnvironment(env);
    c.process.setProgram(QCoreApplication::applicationFilePath());
    c.process.setArguments(args);
    c.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    c.clock.start();
    c.process.start();
    if (!c.process.waitForStarted(5000))
        return false;
    while (c.process.state() != QProcess::NotRunning || c.process.canReadLine()) {
        // A large show may take a long time to its first frame on a slow machine.
        if (!c.process.canReadLine() && !c.process.waitForReadyRead(300000))
            break;
        while (c.process.canReadLine()) {
            const QByteArray line = c.process.readLine().trimmed();
            if (line == "frame" && c.frameMs < 0)
                c.frameMs = c.clock.elapsed();
            else if (line.startsWith("rss ")) {
                c.rss = line.split(' ').value(1).toLong();
                c.connected = QString::fromUtf8(line.split(' ').value(2));
            } else
                c.lines << QString::fromUtf8(line);
        }
    }
    c.process.waitForFinished(5000);
    return c.frameMs >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window") == 0)
            return window(argc, argv, false);
        if (qstrcmp(argv[i], "--window-idle") == 0)
            return window(argc, argv, true);
        if (qstrcmp(argv[i], "--empty") == 0)
            return emptyWindow(argc, argv, false);
        if (qstrcmp(argv[i], "--empty-idle") == 0)
            return emptyWindow(argc, argv, true);
        if (qstrcmp(argv[i], "--scroll-child") == 0)
            return atFirstFrame(argc, argv, [](QQuickWindow *window) {
                QTimer::singleShot(1000, window, [window] { scrollGrid(window); });
            });
        if (qstrcmp(argv[i], "--items-child") == 0)
            return atFirstFrame(argc, argv, [](QQuickWindow *window) {
                printItems(window);
                QCoreApplication::quit();
            });
    }

    QCoreApplication app(argc, argv);
    int runs = 5;
    int scenes = -1;
    QString page = QStringLiteral("show");
    bool items = false;
    bool scroll = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--scenes" && i + 1 < args.size())
            scenes = std::max(0, args[++i].toInt());
        else if (args[i] == u"--page" && i + 1 < args.size())
            page = args[++i];
        else if (args[i] == u"--items")
            items = true;
        else if (args[i] == u"--scroll")
            scroll = true;
        else
            runs = std::max(1, args[i].toInt());
    }
    QTextStream out(stdout);
    if (page != u"show" && page != u"editor") {
        out << "--page: show or editor\n";
        return 2;
    }
    if (scenes >= 0)
        out << scenes << " scenes, " << page << " page\n";

    if (items || scroll) {
        QTemporaryDir home;
        Child c;
        if (!writeShow(home.path(), scenes)
            || !runChild(c, home.path(),
                         {QString::fromLatin1(items ? "--items-child" : "--scroll-child"),
                          QStringLiteral("-testLoopbackOnly"), QStringLiteral("true"), QStringLiteral("-rolavoHost"),
                          QStringLiteral("127.0.0.1:9"), QStringLiteral("-page"), page})) {
            out << "no frame\n";
            return 1;
        }
        for (const QString &line : c.lines)
            out << line << "\n";
        return 0;
    }

    QProcess sim;
    sim.setProgram(QStringLiteral(ORVELLA_SIM_PATH));
    sim.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    sim.start();
    QString address;
    while (address.isEmpty() && sim.waitForReadyRead(10000)) {
        const QByteArray line = sim.readLine().trimmed();
        if (line.startsWith("switcher: "))
            address = QString::fromUtf8(line.mid(10));
    }
    if (address.isEmpty()) {
        out << "orvella-sim did not start\n";
        return 1;
    }

    const QStringList common{
        QStringLiteral("-testLoopbackOnly"), QStringLiteral("true"),  QStringLiteral("-rolavoHost"),
        QStringLiteral("127.0.0.1:9"),       QStringLiteral("-page"), page};
    // Alternating runs of the window and the empty one, so both see the same machine.
    QList<qint64> times, emptyTimes;
    for (int i = 0; i < runs; ++i) {
        for (const bool empty : {false, true}) {
            QTemporaryDir home;
            Child c;
            if (!empty && !writeShow(home.path(), scenes)) {
                out << "cannot write the show\n";
                return 1;
            }
            if (!runChild(c, home.path(), QStringList{QString::fromLatin1(empty ? "--empty" : "--window")} + common)) {
                out << "run " << i + 1 << (empty ? " (empty window)" : "") << ": no frame\n";
                return 1;
            }
            (empty ? emptyTimes : times) << c.frameMs;
        }
    }
    for (QList<qint64> *list : {&times, &emptyTimes}) {
        std::sort(list->begin(), list->end());
        out << (list == &times ? "process start to first frame ("
                               : "floor, an empty window of the toolkit: first frame (")
            << runs << " runs): median " << list->at(list->size() / 2) << " ms, min " << list->first() << " ms, max "
            << list->last() << " ms\n";
    }
    out.flush();

    QTemporaryDir home;
    Child idle;
    if (!writeShow(home.path(), scenes)
        || !runChild(idle, home.path(),
                     QStringList{QStringLiteral("--window-idle"), QStringLiteral("-connect"), address} + common)
        || idle.rss < 0 || idle.connected != u"connected") {
        out << "idle run failed\n";
        return 1;
    }
    out << "resident memory after 10 s idle, connected to " << address << ": "
        << QString::number(idle.rss / 1024.0, 'f', 1) << " MiB\n";
    Child empty;
    if (runChild(empty, home.path(), QStringList{QStringLiteral("--empty-idle")}) && empty.rss >= 0)
        out << "floor, an empty window of the toolkit: resident memory after 10 s idle: "
            << QString::number(empty.rss / 1024.0, 'f', 1) << " MiB\n";
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
