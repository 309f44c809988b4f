// orvella-show-shots OUTDIR: pictures of the show page in its main states (both faces,
// live and idle tiles, 3 and 8 columns, compact and wide, arrange mode, empty, not
// connected), offscreen over orvella-sim on loopback. For looking; not a test.

#include "Palette.h"
#include "UiFixture.h"

#include <QDir>

namespace {

// Set once in main before the first shot; save builds each path from it.
QString outDir;
// Counts windows that did not come up and pictures that could not be saved; main turns it into the
// exit code.
int failures = 0;

void save(Shell &shell, const QString &name)
{
    // The layout must be done before the grab. The 200 ms after it give what still moves once the
    // items are in place time to come to rest.
    shell.settle();
    QTest::qWait(200);
    const QImage image = shell.window->grabWindow();
    const QString path = outDir + u'/' + name + QStringLiteral(".png");
    if (image.isNull() || !image.save(path)) {
        ++failures;
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return;
    }
    // Paths go to stdout and errors to stderr, so the list of pictures can be piped on.
    std::printf("%s\n", qPrintable(path));
}

// Everything but the ids follows from the index, so two runs give the same scenes and their
// pictures can be compared.
QList<ShowScene> scenes(int count)
{
    // The eighth name is only blanks, to show a tile without a name of its own. Shots with 7
    // scenes stop before it; those with 20 reach it at 7 and again at 18.
    static const QStringList names{QStringLiteral("Begrüßung"), QStringLiteral("Vortrag Dr. Sommerfeld-Lichtenberg"),
                                   QStringLiteral("Folien"),    QStringLiteral("Publikum"),
                                   QStringLiteral("Pause"),     QStringLiteral("Musik"),
                                   QStringLiteral("Interview"), QStringLiteral("   "),
                                   QStringLiteral("Abspann"),   QStringLiteral("Fragen"),
                                   QStringLiteral("Totale")};
    static const QList<quint16> programs{1, 2, 3010, 4, 3020, 1, 3, 2, 1000, 4, 3};
    QList<ShowScene> list;
    for (int i = 0; i < count; ++i) {
        // Scene 5 has no program source. Names and programs repeat after 11, icons after 15 and
        // colours after 7, so scene 11 has the name of scene 0 but another icon and colour.
        ShowScene s(names[i % names.size()], Palette::sceneIcons()[i % 15], i % 7,
                    i == 5 ? std::nullopt : std::optional<quint16>(programs[i % programs.size()]));
        if (i % 3 == 0)
            s.aux.insert(0, i == 0 ? 10010 : 2);
        if (i % 4 == 1)
            s.aux.insert(1, 3010);
        // The only scene with a cue. The shot without a switcher fires the scene at place 2 for
        // its sake, so the two must stay in step.
        if (i == 2) {
            s.rolavoCue = QStringLiteral("cue-7");
            s.rolavoTitle = QStringLiteral("Einspieler Firmenfilm 2025");
        }
        list.append(s);
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    setUpUiHome();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    OrvellaApp::prepareLook();
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("show-shots");
    QDir().mkpath(outDir);

    // Declared before the loop, so one simulator serves all shots and outlives each Shell.
    SimProcess sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "orvella-sim did not start\n");
        return 1;
    }

    struct Shot
    {
        const char *name;
        QSize size;
        int columns;
        int scenes;
        bool buttonsOnly;
        bool arranging;
        bool connected;
    };
    // The last three values are buttonsOnly, arranging and connected. A connected shot needs at
    // least one scene, because the first of the show order is fired.
    for (const Shot &p : {Shot{"show-table-3col", {1280, 800}, 3, 7, false, false, true},
                          Shot{"show-buttons-3col", {1280, 800}, 3, 7, true, false, true},
                          Shot{"show-table-8col", {1400, 820}, 8, 20, false, false, true},
                          Shot{"show-buttons-8col", {1400, 820}, 8, 20, true, false, true},
                          Shot{"show-compact", {560, 700}, 3, 7, false, false, true},
                          Shot{"show-compact-buttons", {560, 700}, 3, 7, true, false, true},
                          Shot{"show-arrange", {1280, 800}, 4, 7, false, true, true},
                          Shot{"show-empty", {900, 600}, 4, 0, false, false, false},
                          Shot{"show-offline", {1100, 700}, 4, 5, false, false, false},
                          Shot{"show-small-table", {760, 520}, 3, 7, false, false, true},
                          Shot{"show-small-buttons", {760, 520}, 3, 7, true, false, true}}) {
        // Must come before the Shell, whose model would otherwise start from what the shot before
        // has saved.
        clearShowAndPreferences();
        Shell shell;
        shell.model->show()->setScenes(scenes(p.scenes));
        shell.model->show()->setShowColumns(p.columns);
        shell.view->setShowButtonsOnly(p.buttonsOnly);
        shell.window->resize(p.size);
        if (!shell.show()) {
            ++failures;
            continue;
        }
        if (p.connected) {
            shell.model->atem()->connectTo(sim.address());
            (void)QTest::qWaitFor([&] { return shell.model->atem()->statusKind() == ATEMConnection::Connected; },
                                  10000);
            shell.model->show()->setAuxName(1, QStringLiteral("Beamer links"));
            // Scene 0 live: program 1, aux 0 on 10010.
            shell.model->fire(shell.model->show()->showOrder().first());
            QTest::qWait(300);
        }
        shell.view->setPage(Page::show);
        shell.view->setArranging(p.arranging);
        // More than two scenes, since place 2 is fired: this takes in show-offline with 5 and
        // leaves out show-empty with 0.
        if (!p.connected && p.scenes > 2) {
            // A press without the switcher: only the cue can go, and the tile says why.
            shell.model->fire(shell.model->show()->showOrder().at(2));
            QTest::qWait(300);
        }
        save(shell, QString::fromLatin1(p.name));
    }
    return failures == 0 ? 0 : 1;
}
