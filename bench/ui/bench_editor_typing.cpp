// Typing into a scene card's name field with a 200-scene show in the running window:
// the main thread's time per keystroke (each keystroke saves the show), p50 and p99.
//
//   bench_editor_typing [keys] [--scenes N]     (defaults 200 keys, 200 scenes)
//
// The window is built exactly as the program builds it, over a home of its own, with
// Bonjour off, no switcher and no cue server. "handler" is the key event alone (the edit
// and the save it starts); "frame" adds the events that follow until the window is idle
// again (polish, layout, drawing with the software renderer when offscreen).

#include "AppModel.h"
#include "OrvellaApp.h"
#include "Preferences.h"
#include "ShowFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-8s p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", what, percentile(ms, 0.5), percentile(ms, 0.99),
                *std::max_element(ms.begin(), ms.end()));
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(v, home.filePath(QString::fromLatin1(v)).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    int keys = 200;
    int sceneCount = 200;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--scenes") == 0 && i + 1 < argc)
            sceneCount = std::max(1, atoi(argv[++i]));
        else
            keys = std::max(1, atoi(argv[i]));
    }
    SavedShow show;
    for (int i = 0; i < sceneCount; ++i) {
        ShowScene s(QStringLiteral("Szene %1").arg(i + 1), QStringLiteral("mic.fill"), i % 7, quint16(1 + i % 8),
                    {{0, quint16(1 + i % 4)}, {1, 3010}});
        s.col = i % 4;
        s.row = i / 4;
        show.scenes.append(s);
    }
    const QString dir = home.filePath(QStringLiteral("XDG_DATA_HOME/KALOMIR Orvella"));
    QDir().mkpath(dir);
    ShowFile::write(dir + QStringLiteral("/show.json"), *ShowFile::encode(show));

    QGuiApplication app(argc, argv);
    Preferences::setCommandLine({QStringLiteral("bench"), QStringLiteral("-testLoopbackOnly"), QStringLiteral("true"),
                                 QStringLiteral("-rolavoHost"), QStringLiteral("127.0.0.1:9")});
    std::vector<double> handler, frame;
    OrvellaApp::run(app, [&](QQuickWindow *window) {
        QTimer::singleShot(1500, window, [&, window] {
            QQuickItem *field = findItem(window->contentItem(), QStringLiteral("nameField"));
            if (!field) {
                std::printf("no name field\n");
                QCoreApplication::exit(1);
                return;
            }
            field->forceActiveFocus();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            for (int i = 0; i < keys; ++i) {
                const QString text(QChar(u'a' + i % 26));
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, text);
                t.start();
                QCoreApplication::sendEvent(window, &press);
                QCoreApplication::sendEvent(window, &release);
                handler.push_back(t.nsecsElapsed() / 1e6);
                QCoreApplication::processEvents();
                frame.push_back(t.nsecsElapsed() / 1e6);
            }
            auto *model = qobject_cast<AppModel *>(window->property("model").value<QObject *>());
            const int typed = model ? int(model->show()->scenes().at(0).name.size()) - 7 : -1;
            std::printf("keys %d, %d scenes, typed into the show %d\n", keys, sceneCount, typed);
            report("handler", handler);
            report("frame", frame);
            QCoreApplication::quit();
        });
    });
    // What the file on disk holds once the program has ended.
    const auto saved = ShowFile::read(dir + QStringLiteral("/show.json"));
    std::printf("on disk after quit: %d characters typed\n", saved ? int(saved->scenes.at(0).name.size()) - 7 : -1);
    return 0;
}
