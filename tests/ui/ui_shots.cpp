// orvella-ui-shots OUTDIR: pictures of the window in its main states, taken offscreen
// over a hand-fed discovery (no network search) and orvella-sim on loopback. Used by
// scripts/screenshots.sh; not a test.

#include "UiFixture.h"

#include <QDir>

namespace {

QString outDir;
// Counts pictures that couldn't be saved and connection states not reached in time. The run goes
// on regardless, and main turns the count into the exit status.
int failures = 0;

void save(Shell &shell, const QString &name)
{
    shell.settle();
    QTest::qWait(150); // let busy indicators and tooltips draw a frame
    const QImage image = shell.window->grabWindow();
    const QString path = outDir + u'/' + name + QStringLiteral(".png");
    if (image.isNull() || !image.save(path)) {
        ++failures;
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void openPanel(Shell &shell)
{
    shell.settle();
    // An open popover gets no click, so a second call leaves it as it is.
    if (!shell.popoverOpen())
        shell.click(shell.find(QStringLiteral("mixerButton")));
    (void)QTest::qWaitFor([&] { return shell.popoverOpen(); }, 3000);
}

// qWaitFor keeps handling events while it polls, which lets the connection make progress. It
// returns true as soon as the status matches, or false after ten seconds.
bool waitFor(ATEMConnection *atem, int kind)
{
    return QTest::qWaitFor([&] { return atem->statusKind() == kind; }, 10000);
}

} // namespace

int main(int argc, char **argv)
{
    setUpUiHome();
    // The graphics API has to be chosen before the first Quick window sets up its renderer; the
    // software one draws without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    OrvellaApp::prepareLook();
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // QImage::save doesn't create directories, so the folder, with any missing parents, has to be
    // made before the first picture.
    QDir().mkpath(outDir);

    struct Shot
    {
        const char *name;
        QSize size;
        ::Page page;
        bool buttonsOnly;
    };
    for (const Shot &p :
         {Shot{"editor-normal", {1100, 700}, Page::editor, false}, Shot{"show-normal", {1100, 700}, Page::show, false},
          Shot{"editor-compact", {820, 560}, Page::editor, false},
          Shot{"show-compact-buttons", {820, 560}, Page::show, true},
          Shot{"smallest-420x300", {420, 300}, Page::editor, false}}) {
        // Stored state is cleared before each new Shell, so that one picture's show and
        // preferences don't carry over into the next.
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(p.size);
        shell.show();
        shell.view->setPage(p.page);
        shell.view->setShowButtonsOnly(p.buttonsOnly);
        // An editor narrower than 900 gets 0.6, so the windows 820 and 420 wide do and the one
        // 1100 wide stays at 1.0. The show page stays at 1.0 whatever its width.
        shell.view->setEditorZoom(p.page == Page::editor && p.size.width() < 900 ? 0.6 : 1.0);
        save(shell, QString::fromLatin1(p.name));
    }

    {
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(1100, 700);
        shell.show();
        openPanel(shell);
        save(shell, QStringLiteral("picker-searching"));
    }

    // The editor with a few built scenes: zoom 0.6, 1.0 and 1.6, narrow and wide,
    // without a switcher and connected to the simulator.
    {
        // Two connection states, three zooms and two sizes make twelve pictures. The simulator
        // sits outside the loops and serves the six connected ones, each of which connects afresh
        // from its own Shell.
        SimProcess sim({QStringLiteral("--cues"), QStringLiteral("--cue-port"), QStringLiteral("0")});
        for (const bool connected : {false, true}) {
            for (const double zoom : {0.6, 1.0, 1.6}) {
                for (const QSize size : {QSize(760, 560), QSize(1400, 860)}) {
                    clearShowAndPreferences();
                    Shell shell;
                    shell.window->resize(size);
                    shell.show();
                    QList<ShowScene> list;
                    ShowScene a(QStringLiteral("Begrüßung"), QStringLiteral("hand.wave.fill"), 0, 1,
                                {{0, 10010}, {1, 1}});
                    a.rolavoCue = QStringLiteral("welcome");
                    a.rolavoTitle = QStringLiteral("Begrüßung");
                    list << a
                         << ShowScene(QStringLiteral("Vortrag"), QStringLiteral("person.wave.2.fill"), 1, 2,
                                      {{0, 10010}})
                         << ShowScene(QStringLiteral("Folien"), QStringLiteral("laptopcomputer"), 2, 3010, {{2, 2}},
                                      SceneTransition::mix);
                    shell.model->show()->setScenes(Show::normalizedCells(list, 4));
                    shell.view->setEditorZoom(zoom);
                    if (connected) {
                        shell.model->atem()->connectTo(sim.address());
                        // ok() is tested first, so a simulator that didn't start counts as a
                        // failure without the ten-second wait. The picture is taken in either
                        // case.
                        if (!sim.ok() || !waitFor(shell.model->atem(), ATEMConnection::Connected))
                            ++failures;
                        QTest::qWait(300);
                    }
                    // Offline at zoom 0.6 and 760 wide gives "editor-offline-z60-narrow". The
                    // three parts keep the twelve names distinct, so no picture overwrites
                    // another.
                    save(shell, QStringLiteral("editor-%1-z%2-%3")
                                    .arg(connected ? QStringLiteral("connected") : QStringLiteral("offline"))
                                    .arg(int(zoom * 100))
                                    .arg(size.width() < 1000 ? QStringLiteral("narrow") : QStringLiteral("wide")));
                }
            }
        }
    }

    // The menus with their shortcuts.
    for (int i = 0; i < 3; ++i) {
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(1100, 700);
        shell.show();
        QObject *bar = shell.find<QObject>(QStringLiteral("menuBar"));
        // The menus are reached through the bar's "menus" property and opened by method name, so
        // no C++ type for them is needed. The index also picks the file name, so the names below
        // must keep the bar's order.
        QQmlListReference menus(bar, "menus");
        QMetaObject::invokeMethod(menus.at(i), "open");
        static const char *const names[] = {"menu-bearbeiten", "menu-ansicht", "menu-hilfe"};
        save(shell, QString::fromLatin1(names[i]));
    }

    // Two found switchers: one by Bonjour, one by the (hand-fed) scan, then a scan running.
    {
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(1100, 700);
        shell.show();
        shell.bonjour->appear(QStringLiteral("Regie Saal 2"), QStringLiteral("192.168.10.240"));
        // The scan's answer has to be in place before scanSubnet starts it; the wait after that
        // lets the scan end before the first picture.
        shell.scan->hosts = {QStringLiteral("192.168.10.17")};
        shell.model->discovery()->scanSubnet();
        (void)QTest::qWaitFor([&] { return !shell.model->discovery()->scanning(); }, 5000);
        openPanel(shell);
        save(shell, QStringLiteral("picker-two-found"));
        // hold() keeps the scan running while the picture is taken, and release() lets it end
        // before the Shell goes away. The popover is still open from the picture before.
        shell.scan->hold();
        shell.model->discovery()->scanSubnet();
        save(shell, QStringLiteral("picker-scanning"));
        shell.scan->release();
    }

    // Connected to the simulator, which the list also shows.
    {
        // Declared before the Shell and so destroyed after it: the simulator outlives the
        // connection made to it.
        SimProcess sim;
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(1100, 700);
        shell.show();
        shell.bonjour->appear(QStringLiteral("Regie Saal 2"), QStringLiteral("192.168.10.240"));
        shell.scan->hosts = {sim.address()};
        shell.model->discovery()->scanSubnet();
        (void)QTest::qWaitFor([&] { return !shell.model->discovery()->scanning(); }, 5000);
        shell.model->show()->setLastHost(sim.address());
        shell.model->atem()->connectTo(sim.address());
        if (!sim.ok() || !waitFor(shell.model->atem(), ATEMConnection::Connected))
            ++failures;
        save(shell, QStringLiteral("connected-closed"));
        openPanel(shell);
        save(shell, QStringLiteral("connected-picker"));
        // openPanel isn't called again, so this picture counts on the popover staying open across
        // the page change.
        shell.view->setPage(Page::show);
        save(shell, QStringLiteral("connected-show-picker"));
    }

    // A switcher that refuses the connection.
    {
        SimProcess sim({QStringLiteral("--refuse-all")});
        clearShowAndPreferences();
        Shell shell;
        shell.window->resize(1100, 700);
        shell.show();
        shell.model->atem()->connectTo(sim.address());
        // A refusal needs a running simulator to give it, so ok() must hold here too, while the
        // awaited state is Failed.
        if (!sim.ok() || !waitFor(shell.model->atem(), ATEMConnection::Failed))
            ++failures;
        save(shell, QStringLiteral("failed-closed"));
        openPanel(shell);
        save(shell, QStringLiteral("failed-picker"));
        shell.window->resize(640, 520);
        QTest::qWait(200);
        // The popover is closed and its closing awaited, since openPanel doesn't click while
        // popoverOpen() is still true. Opening it again shows it as it comes up in the window of
        // 640 by 520.
        shell.popover()->setProperty("visible", false);
        (void)QTest::qWaitFor([&] { return !shell.popoverOpen(); }, 2000);
        openPanel(shell);
        save(shell, QStringLiteral("failed-picker-compact"));
    }

    return failures == 0 ? 0 : 1;
}
