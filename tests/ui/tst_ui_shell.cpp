// The window's shell: title and size limits, the menus and their shortcuts, the top
// bar's compact form, the zoom buttons, the show-mode button, the start option
// "winSize", and plain-text rendering of every text in the window.

#include "DarkPalette.h"
#include "KeyRepeatGuard.h"
#include "RenderChoice.h"
#include "UiFixture.h"
#include "ViewHelpers.h"

#include "ShowFile.h"
#include "ShowMove.h"

#include <QDesktopServices>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>

// Takes the URLs the window hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TestUiShell : public QObject
{
    Q_OBJECT

private slots:
    // The software backend where OpenGL can only rasterize on the CPU; an explicit
    // choice and other window systems are left alone.
    void renderChoice_data()
    {
        QTest::addColumn<bool>("explicitChoice");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("directRendering");
        QTest::addColumn<bool>("forcedSoftware");
        QTest::addColumn<bool>("software");
        QTest::newRow("X server with direct rendering") << false << true << true << false << false;
        QTest::newRow("X server without (Xvfb, VNC)") << false << true << false << false << true;
        QTest::newRow("software OpenGL asked for") << false << true << true << true << true;
        QTest::newRow("backend named in the environment") << true << true << false << false << false;
        QTest::newRow("not X11") << false << false << false << false << false;
    }
    void renderChoice()
    {
        RenderChoice::Facts facts;
        QFETCH(bool, explicitChoice);
        QFETCH(bool, x11);
        QFETCH(bool, directRendering);
        QFETCH(bool, forcedSoftware);
        facts.explicitChoice = explicitChoice;
        facts.x11 = x11;
        facts.directRendering = directRendering;
        facts.forcedSoftware = forcedSoftware;
        QTEST(RenderChoice::softwareFor(facts), "software");
    }

    // A held key reaches no shortcut after its first press: neither when Qt flags the
    // repeat nor when X11 sends it as a release and a press of the same millisecond.
    void heldKeyReachesNoShortcut_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same key, same ms") << int(Qt::Key_2) << 100 << false << true;
        QTest::newRow("pressed again 1 ms later") << int(Qt::Key_2) << 101 << false << false;
        QTest::newRow("another key, same ms") << int(Qt::Key_3) << 100 << false << false;
        QTest::newRow("flagged as repeat") << int(Qt::Key_3) << 500 << true << true;
    }
    void heldKeyReachesNoShortcut()
    {
        QFETCH(int, key);
        QFETCH(int, at);
        QFETCH(bool, flagged);
        QFETCH(bool, taken);
        KeyRepeatGuard guard;
        QObject focus;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        release.setTimestamp(100);
        QVERIFY(!guard.eventFilter(&focus, &release));
        QKeyEvent press(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(), flagged);
        press.setTimestamp(at);
        press.ignore();
        QCOMPARE(guard.eventFilter(&focus, &press), taken);
        QCOMPARE(press.isAccepted(), taken);
    }

    // The toolkit's own dialogs speak German too: the file dialog's buttons come from
    // the toolkit's catalogue.
    void toolkitSpeaksGerman()
    {
        QVERIFY2(OrvellaApp::loadToolkitTranslations(), "qt6-translations-l10n is not installed");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Öffnen"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }

    void init() { clearShowAndPreferences(); }

    void windowBasics()
    {
        Shell shell;
        QVERIFY(shell.show());
        QCOMPARE(shell.window->title(), QStringLiteral("KALOMIR Orvella"));
        QCOMPARE(shell.window->property("model").value<QObject *>(), shell.model);
        // The content below the menu bar is at least 420 × 300.
        auto *root = shell.find(QStringLiteral("rootView"));
        QCOMPARE(shell.window->minimumWidth(), 420);
        QCOMPARE(shell.window->minimumHeight(), 300 + shell.window->height() - int(root->height()));
        auto *brand = shell.find(QStringLiteral("brandLabel"));
        QVERIFY(brand);
        QCOMPARE(brand->property("text").toString(), QStringLiteral("KALOMIR"));
        // The emblem stands on the text's baseline, 1.5 cap heights wide.
        auto *emblem = shell.find(QStringLiteral("brandEmblem"));
        const qreal cap = emblem->property("capHeight").toReal();
        QVERIFY(cap > 5);
        QCOMPARE(emblem->width(), 1.5 * cap);
        QCOMPARE(emblem->y() + emblem->height(), brand->baselineOffset());

        // Every control of the window takes its dark palette, every group of it, also
        // those whose style read the palette while the page was being built.
        const QPalette dark = DarkPalette::palette();
        QList<QQuickItem *> all{shell.window->contentItem()};
        int controls = 0;
        for (int i = 0; i < all.size(); ++i) {
            QQuickItem *item = all.at(i);
            all << item->childItems();
            auto *palette = item->metaObject()->indexOfProperty("palette") >= 0
                                ? item->property("palette").value<QObject *>()
                                : nullptr;
            if (!palette)
                continue;
            ++controls;
            for (const auto &[group, name] : {std::pair{QPalette::Active, "active"},
                                              {QPalette::Inactive, "inactive"},
                                              {QPalette::Disabled, "disabled"}}) {
                auto *colours = palette->property(name).value<QObject *>();
                QVERIFY(colours);
                for (const auto &[role, roleName] : {std::pair{QPalette::Highlight, "highlight"},
                                                     {QPalette::Text, "text"},
                                                     {QPalette::Mid, "mid"},
                                                     {QPalette::Dark, "dark"}})
                    QVERIFY2(colours->property(roleName).value<QColor>() == dark.color(group, role),
                             qPrintable(QStringLiteral("%1 %2 %3: %4")
                                            .arg(QString::fromLatin1(item->metaObject()->className()),
                                                 QString::fromLatin1(name), QString::fromLatin1(roleName),
                                                 colours->property(roleName).value<QColor>().name())));
            }
        }
        QVERIFY(controls > 5);
    }

    // The menu bar's items in order, with their shortcuts.
    void menus()
    {
        Shell shell;
        QVERIFY(shell.show());
        auto *bar = shell.find<QObject>(QStringLiteral("menuBar"));
        QVERIFY(bar);
        QQmlListReference menus(bar, "menus");
        QCOMPARE(menus.count(), 3);
        // A menu makes its entries when it first opens.
        auto entries = [](QObject *menu) {
            QMetaObject::invokeMethod(menu, "open");
            [&] { QTRY_VERIFY(menu->property("opened").toBool()); }();
            QMetaObject::invokeMethod(menu, "close");
            [&] { QTRY_VERIFY(!menu->property("visible").toBool()); }();
            QStringList out;
            const int n = menu->property("count").toInt();
            for (int i = 0; i < n; ++i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                QObject *action = item ? item->property("action").value<QObject *>() : nullptr;
                if (!action) {
                    out << QStringLiteral("—");
                    continue;
                }
                QString shortcut = action->property("shortcut").toString();
                if (shortcut.isEmpty()) // a key handled by a Shortcut of its own
                    shortcut = action->property("keys").toString();
                out << action->property("text").toString() + (shortcut.isEmpty() ? QString() : u' ' + shortcut);
            }
            return out;
        };
        QCOMPARE(menus.at(0)->property("title").toString(), QStringLiteral("Bearbeiten"));
        QCOMPARE(entries(menus.at(0)),
                 QStringList({QStringLiteral("Rückgängig Ctrl+Z"), QStringLiteral("Wiederholen Ctrl+Shift+Z"),
                              QStringLiteral("—"), QStringLiteral("Show exportieren …"),
                              QStringLiteral("Show importieren …")}));
        // An edit names the step; Ctrl+Z takes it back and Ctrl+Shift+Z brings it again.
        shell.model->show()->addScene();
        QCOMPARE(entries(menus.at(0)).first(), QStringLiteral("Rückgängig: Neue Szene Ctrl+Z"));
        const qsizetype n = shell.model->show()->scenes().size();
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.model->show()->scenes().size(), n - 1);
        QCOMPARE(entries(menus.at(0)).at(1), QStringLiteral("Wiederholen: Neue Szene Ctrl+Shift+Z"));
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.model->show()->scenes().size(), n);
        menus = QQmlListReference(bar, "menus");
        QCOMPARE(menus.at(1)->property("title").toString(), QStringLiteral("Ansicht"));
        QCOMPARE(entries(menus.at(1)),
                 QStringList({QStringLiteral("Szenen bauen Ctrl+E"), QStringLiteral("Show Ctrl+R"),
                              QStringLiteral("Show: Tabelle / Buttons Ctrl+T"), QStringLiteral("—"),
                              QStringLiteral("Größer Ctrl++"), QStringLiteral("Kleiner Ctrl+-"),
                              QStringLiteral("Originalgröße Ctrl+0"), QStringLiteral("—"),
                              QStringLiteral("Sendeprotokoll öffnen")}));
        // The as-run log opens with the desktop's handler: the folder before the day's
        // first fire, then the day's file.
        UrlCatcher opened;
        QFile::remove(shell.model->asRun()->pathFor(QDate::currentDate()));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        auto *asRunAction = shell.find<QObject>(QStringLiteral("actionAsRunLog"));
        QVERIFY(asRunAction);
        QMetaObject::invokeMethod(asRunAction, "trigger");
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(shell.model->asRun()->folder())});
        // Logged even when nothing went out, once the fire has ended (its cue answered).
        QSignalSpy settled(shell.model, &AppModel::fireSettled);
        ShowScene scene = shell.model->show()->scenes().at(0);
        scene.program = 2; // a scene that does something; an empty one is no fire
        shell.model->fire(scene);
        QTRY_COMPARE(settled.count(), 1);
        shell.model->asRun()->flush();
        QMetaObject::invokeMethod(asRunAction, "trigger");
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opened.urls.size(), 2);
        QCOMPARE(opened.urls.at(1), QUrl::fromLocalFile(shell.model->asRun()->pathFor(QDate::currentDate())));
        // Without a handler (none here, offscreen) the window says where the file is.
        QMetaObject::invokeMethod(asRunAction, "trigger");
        QTRY_VERIFY(shell.find<QObject>(QStringLiteral("openFailed"))
                    && shell.find<QObject>(QStringLiteral("openFailed"))->property("opened").toBool());
        QVERIFY(shell.find(QStringLiteral("openFailedText"))
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral(":\n")
                              + QDir::toNativeSeparators(shell.model->asRun()->pathFor(QDate::currentDate()))));
        QTest::keyClick(shell.window, Qt::Key_Escape);
        QCOMPARE(menus.at(2)->property("title").toString(), QStringLiteral("Hilfe"));
        // The donation item only when the build names an address for it.
        QStringList help{QStringLiteral("Orvella-Website"), QStringLiteral("Übungsmischer starten")};
        if (!OrvellaApp::donationUrl().isEmpty())
            help << QStringLiteral("Mit einer Spende danke sagen (PayPal) …");
        QCOMPARE(entries(menus.at(2)), help);
        // Without a web address of the build, the website item opens the handbook the build
        // put beside the program.
        const QUrl website = OrvellaApp::websiteUrl();
        QVERIFY(website.isValid() && !website.isEmpty());
        if (website.isLocalFile()) {
            QVERIFY(website.toLocalFile().endsWith(QStringLiteral("/orvella/handbuch/handbuch.html")));
            QFile handbook(website.toLocalFile());
            QVERIFY(handbook.open(QIODevice::ReadOnly));
            QVERIFY(handbook.readAll().contains("Übungsmischer starten"));
        }
    }

    // The menus' keys work from the start, while no menu has made its entries yet.
    void menuKeys()
    {
        Shell shell;
        QVERIFY(shell.show());
        QQmlListReference menus(shell.find<QObject>(QStringLiteral("menuBar")), "menus");
        ViewSettings *view = shell.view;
        view->setPage(Page::show);
        const bool buttonsOnly = view->showButtonsOnly();
        const double zoom = view->editorZoom();
        QTest::keyClick(shell.window, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(view->page(), Page::editor);
        QTest::keyClick(shell.window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(view->page(), Page::show);
        QTest::keyClick(shell.window, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(view->showButtonsOnly(), !buttonsOnly);
        QTest::keyClick(shell.window, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(view->showButtonsOnly(), buttonsOnly);
        QTest::keyClick(shell.window, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(view->editorZoom() > zoom);
        QTest::keyClick(shell.window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->editorZoom(), 1.0);
        QTest::keyClick(shell.window, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->editorZoom() < 1.0);
        for (int i = 0; i < menus.count(); ++i)
            QCOMPARE(menus.at(i)->property("count").toInt(), 0);
    }

    // Another program writes the show file: a banner says so, the file is not written
    // over while edits go on, and "Geänderte Datei laden" brings the other show in.
    void showFileBanner()
    {
        Shell shell;
        QVERIFY(shell.show());
        Show *show = shell.model->show();
        show->addScene();
        show->flushSaves();
        auto *banner = shell.find(QStringLiteral("showFileBanner"));
        QVERIFY(banner);
        QTest::qWait(2 * Show::fileCheckDelayMs);
        QVERIFY(!banner->isVisible());

        SavedShow other;
        other.scenes = {ShowScene(QStringLiteral("Von draußen"))};
        const QByteArray theirs = ShowFile::encode(other).value();
        const QString path = show->fileURL();
        {
            QFile f(path + QStringLiteral(".outside"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(theirs);
        }
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/cp"), {path + QStringLiteral(".outside"), path}), 0);
        QTRY_VERIFY(banner->isVisible());
        show->addScene();
        show->flushSaves();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);

        shell.click(shell.find(QStringLiteral("showFileLoad")));
        QTRY_VERIFY(!banner->isVisible());
        QCOMPARE(show->scenes().size(), 1);
        QCOMPARE(show->scenes().first().name, QStringLiteral("Von draußen"));
    }

    // The import's question: it says what the folder holds, replaces the show only on
    // "Show ersetzen", and takes the cue address that came along only when ticked.
    void importQuestion_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("takeHost");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("replace, own cue address") << true << false;
        QTest::newRow("replace, the show's cue address") << true << true;
    }
    void importQuestion()
    {
        QFETCH(bool, replace);
        QFETCH(bool, takeHost);
        Shell shell;
        QVERIFY(shell.show());
        Show *show = shell.model->show();
        const QString ownHost = shell.model->rolavo()->host();
        QTemporaryDir stick;
        SavedShow other;
        other.scenes = {ShowScene(QStringLiteral("Gottesdienst")), ShowScene(QStringLiteral("Predigt"))};
        QVERIFY(!ShowMove::write(stick.path(), {other, {}, QStringLiteral("10.0.0.9:8090")}));
        const QList<ShowScene> before = show->scenes();

        auto *dialogs = shell.find<QObject>(QStringLiteral("showMoveDialogs"));
        QVERIFY(dialogs);
        QMetaObject::invokeMethod(dialogs, "askImport", Q_ARG(QVariant, QUrl::fromLocalFile(stick.path())));
        auto *ask = shell.find<QObject>(QStringLiteral("importQuestion"));
        QVERIFY(ask);
        QTRY_VERIFY(ask->property("opened").toBool());
        QVERIFY(shell.find(QStringLiteral("importQuestionText"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("2 Szenen")));
        QCOMPARE(show->scenes(), before); // asked, nothing replaced yet
        QQuickItem *box = shell.find(QStringLiteral("importTakeRolavoHost"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->property("checked").toBool());
        if (takeHost)
            shell.click(box);
        shell.click(shell.find(replace ? QStringLiteral("importReplace") : QStringLiteral("importCancel")));
        QTRY_VERIFY(!ask->property("visible").toBool());
        if (!replace) {
            QCOMPARE(show->scenes(), before);
            return;
        }
        QTRY_COMPARE(show->scenes().size(), 2);
        QCOMPARE(show->scenes().first().name, QStringLiteral("Gottesdienst"));
        QCOMPARE(shell.model->rolavo()->host(), takeHost ? QStringLiteral("10.0.0.9:8090") : ownHost);
        auto *outcome = shell.find<QObject>(QStringLiteral("showMoveOutcome"));
        QVERIFY(outcome);
        QTRY_VERIFY(outcome->property("opened").toBool());
        QVERIFY(shell.find(QStringLiteral("showMoveOutcomeText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Show importiert: 2 Szenen")));
    }

    // On the show page in arrange mode Ctrl+Z and Ctrl+Shift+Z leave a note naming the
    // step for a few seconds; the editor shows its edits itself and gets none.
    void undoNote()
    {
        Shell shell;
        QVERIFY(shell.show());
        auto *note = shell.find(QStringLiteral("stepNote"));
        auto *noteText = shell.find(QStringLiteral("stepNoteText"));
        QVERIFY(note && noteText);
        shell.model->show()->addScene();
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!note->isVisible());
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!note->isVisible());

        shell.view->setPage(Page::show);
        shell.view->setArranging(true);
        QVERIFY(shell.settle());
        const qsizetype n = shell.model->show()->scenes().size();
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.model->show()->scenes().size(), n - 1);
        QVERIFY(note->isVisible());
        QCOMPARE(noteText->property("text").toString(), QStringLiteral("Rückgängig: Neue Szene"));
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.model->show()->scenes().size(), n);
        QCOMPARE(noteText->property("text").toString(), QStringLiteral("Wiederholt: Neue Szene"));
        // Readable where it stands: inside the window, above the page's bottom strip.
        QVERIFY(shell.settle());
        const QRectF box = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
        QVERIFY(QRectF(0, 0, shell.window->width(), shell.window->height()).contains(box));
        QVERIFY(box.bottom() <= shell.find(QStringLiteral("statusStrip"))->mapToScene({0, 0}).y());
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 5000);
        // Nothing left to redo: no note.
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!note->isVisible());
        // A page change takes a note away at once.
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(note->isVisible());
        shell.view->setPage(Page::editor);
        QVERIFY(!note->isVisible());
    }

    // A menu closed with Escape while the pointer rests on its title opens again with
    // one click; a click on the title of an open menu still closes it.
    void menuAfterEscape()
    {
        Shell shell;
        QVERIFY(shell.show());
        auto *bar = shell.find<QObject>(QStringLiteral("menuBar"));
        QQmlListReference menus(bar, "menus");
        QObject *menu = menus.at(0);
        QQuickItem *title = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, title), Q_ARG(int, 0));
        QVERIFY(title);
        // The offscreen platform asks for no hover effects; a desktop does.
        for (int i = 0; i < menus.count(); ++i) {
            QQuickItem *t = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, t), Q_ARG(int, i));
            t->setProperty("hoverEnabled", true);
        }
        const QPoint p = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::mouseMove(shell.window, p);
        QTRY_VERIFY(title->property("hovered").toBool());
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(shell.window, Qt::LeftButton, {}, p);
            QTRY_VERIFY(menu->property("opened").toBool());
            QTest::keyClick(shell.window, Qt::Key_Escape);
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, p);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, p);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::qWait(100);
        QVERIFY(!menu->property("visible").toBool());
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, p);
        QTRY_VERIFY(menu->property("opened").toBool());

        // Closed with Escape, the pointer passing over the next title opens nothing;
        // a click there opens its menu at once.
        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QQuickItem *next = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, next), Q_ARG(int, 1));
        const QPoint q = next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint();
        QTest::mouseMove(shell.window, q);
        QTRY_VERIFY(next->property("hovered").toBool());
        QTest::qWait(100);
        QVERIFY(!menus.at(1)->property("visible").toBool());
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, q);
        QTRY_VERIFY(menus.at(1)->property("opened").toBool());
        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!menus.at(1)->property("visible").toBool());
        // Once the pointer leaves the bar, no title stays lit as if a menu were open.
        QTest::mouseMove(shell.window, QPoint(q.x(), q.y() + 200));
        QTRY_VERIFY(!next->property("hovered").toBool());
        QTRY_VERIFY(!next->property("highlighted").toBool());
        QVERIFY(!title->property("highlighted").toBool());
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("page");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("buttonsOnly");
        // Starting from the show page at zoom 1.0 without buttons only.
        QTest::newRow("Ctrl+E editor") << int(Qt::Key_E) << "editor" << 1.0 << false;
        QTest::newRow("Ctrl+R show") << int(Qt::Key_R) << "show" << 1.0 << false;
        QTest::newRow("Ctrl+T buttons") << int(Qt::Key_T) << "show" << 1.0 << true;
        QTest::newRow("Ctrl++ on the show page") << int(Qt::Key_Plus) << "show" << 1.1 << false;
        QTest::newRow("Ctrl+= too") << int(Qt::Key_Equal) << "show" << 1.1 << false;
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << "show" << 0.9 << false;
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(QString, page);
        QFETCH(double, zoom);
        QFETCH(bool, buttonsOnly);
        Shell shell;
        QVERIFY(shell.show());
        shell.view->setPage(Page::show);
        QTest::keyClick(shell.window, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(shell.view->pageText(), page);
        QCOMPARE(shell.view->editorZoom(), zoom);
        QCOMPARE(shell.view->showButtonsOnly(), buttonsOnly);
        // Both settings are kept as preferences.
        QCOMPARE(Preferences::boolValue(QStringLiteral("showButtonsOnly")), buttonsOnly);
        if (zoom != 1.0) {
            QCOMPARE(Preferences::doubleValue(QStringLiteral("editorZoom")), zoom);
            // On the show page nothing shows the zoom: a note says what the key did.
            auto *note = shell.find(QStringLiteral("stepNote"));
            QVERIFY(note && note->isVisible());
            QCOMPARE(Shell::findIn<QQuickItem>(note, QStringLiteral("stepNoteText"))->property("text").toString(),
                     QStringLiteral("Zoom im Editor: %1 %").arg(qRound(zoom * 100)));
        }
        // Ctrl+0 puts the zoom back.
        QTest::keyClick(shell.window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(shell.view->editorZoom(), 1.0);
    }

    // Below 860 wide the bar drops the brand and tightens its insets; below 640 it also
    // shrinks the page switch to its symbols and the show-mode button to its symbol.
    void compactBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("labelled");
        QTest::newRow("859") << 859 << true << true;
        QTest::newRow("860") << 860 << false << true;
        QTest::newRow("760") << 760 << true << true;
        QTest::newRow("640") << 640 << true << true;
        QTest::newRow("639") << 639 << true << false;
        QTest::newRow("420") << 420 << true << false;
    }
    void compactBar()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(bool, labelled);
        Shell shell;
        shell.window->resize(width, 600);
        QVERIFY(shell.show());
        shell.view->setPage(Page::show);
        QVERIFY(shell.settle());
        auto *bar = shell.find(QStringLiteral("topBar"));
        QCOMPARE(bar->width(), qreal(width));
        QCOMPARE(bar->property("compact").toBool(), compact);
        QCOMPARE(shell.find(QStringLiteral("brandFrame"))->isVisible(), !compact);
        auto *pageSwitch = shell.find(QStringLiteral("pageSwitch"));
        QCOMPARE(pageSwitch->width(), labelled ? 280.0 : 110.0);
        QCOMPARE(shell.find(QStringLiteral("showModeText"))->isVisible(), labelled);
        const qreal side = compact ? 10 : 16;
        const qreal top = compact ? 6 : 10;
        auto *mixer = shell.find(QStringLiteral("mixerButton"));
        const QPointF mixerEnd = mixer->mapToItem(bar, QPointF(mixer->width(), 0));
        QCOMPARE(mixerEnd.x(), bar->width() - side);
        QCOMPARE(bar->height(),
                 mixer->height() > pageSwitch->height() ? mixer->height() + 2 * top : pageSwitch->height() + 2 * top);
        if (compact)
            QCOMPARE(pageSwitch->mapToItem(bar, QPointF(0, 0)).x(), side);
        // No element of the bar runs over the next one.
        auto *showMode = shell.find(QStringLiteral("showModeButton"));
        const qreal switchEnd = pageSwitch->mapToItem(bar, QPointF(pageSwitch->width(), 0)).x();
        const qreal modeStart = showMode->mapToItem(bar, QPointF(0, 0)).x();
        const qreal modeEnd = modeStart + showMode->width();
        const qreal mixerStart = mixer->mapToItem(bar, QPointF(0, 0)).x();
        QVERIFY2(switchEnd <= modeStart, qPrintable(QStringLiteral("%1 > %2").arg(switchEnd).arg(modeStart)));
        QVERIFY2(modeEnd <= mixerStart, qPrintable(QStringLiteral("%1 > %2").arg(modeEnd).arg(mixerStart)));
    }

    void zoomButtons_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("outEnabled");
        QTest::addColumn<bool>("inEnabled");
        QTest::newRow("0.6") << 0.6 << "60 %" << false << true;
        QTest::newRow("0.7") << 0.7 << "70 %" << true << true;
        QTest::newRow("1.0") << 1.0 << "100 %" << true << true;
        QTest::newRow("1.6") << 1.6 << "160 %" << true << false;
        QTest::newRow("1.125 rounds half up") << 1.125 << "113 %" << true << true;
    }
    void zoomButtons()
    {
        QFETCH(double, zoom);
        QFETCH(QString, label);
        QFETCH(bool, outEnabled);
        QFETCH(bool, inEnabled);
        Shell shell;
        QVERIFY(shell.show());
        shell.view->setEditorZoom(zoom);
        QCOMPARE(shell.find(QStringLiteral("zoomLabel"))->property("text").toString(), label);
        auto *out = shell.find(QStringLiteral("zoomOut"));
        auto *in = shell.find(QStringLiteral("zoomIn"));
        QCOMPARE(out->isEnabled(), outEnabled);
        QCOMPARE(in->isEnabled(), inEnabled);
        // A disabled button does nothing; an enabled one steps by a tenth.
        shell.click(in);
        QCOMPARE(shell.view->editorZoom(), inEnabled ? std::round((zoom + 0.1) * 10) / 10 : zoom);
        shell.click(shell.find(QStringLiteral("zoomReset")));
        QCOMPARE(shell.view->editorZoom(), 1.0);
    }

    void zoomTooltips()
    {
        Shell shell;
        QVERIFY(shell.show());
        QCOMPARE(shell.find(QStringLiteral("zoomOut"))->property("toolTip").toString(),
                 ViewHelpers::shortcutHint(QStringLiteral("Verkleinern (⌘−)")));
        QCOMPARE(shell.find(QStringLiteral("zoomReset"))->property("toolTip").toString(),
                 ViewHelpers::shortcutHint(QStringLiteral("Zurück auf 100 % (⌘0)")));
        QCOMPARE(shell.find(QStringLiteral("zoomIn"))->property("toolTip").toString(),
                 ViewHelpers::shortcutHint(QStringLiteral("Vergrößern (⌘+)")));
    }

    // The editor page shows the zoom buttons, the show page the look switch.
    void pageSwitch()
    {
        Shell shell;
        QVERIFY(shell.show());
        QCOMPARE(shell.view->pageText(), QStringLiteral("editor"));
        QVERIFY(shell.find(QStringLiteral("zoomButtons"))->isVisible());
        QVERIFY(!shell.find(QStringLiteral("showModeButton"))->isVisible());
        QVERIFY(shell.find(QStringLiteral("sceneEditor")));
        shell.click(shell.find(QStringLiteral("segment_show")));
        QCOMPARE(shell.view->pageText(), QStringLiteral("show"));
        QVERIFY(!shell.find(QStringLiteral("zoomButtons"))->isVisible());
        QVERIFY(shell.find(QStringLiteral("showModeButton"))->isVisible());
        QTRY_VERIFY(shell.find(QStringLiteral("showSurface")));
        shell.click(shell.find(QStringLiteral("segment_editor")));
        QCOMPARE(shell.view->pageText(), QStringLiteral("editor"));
    }

    void showModeButton()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.view->setPage(Page::show);
        auto *button = shell.find(QStringLiteral("showModeButton"));
        auto *text = shell.find(QStringLiteral("showModeText"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("Tabelle"));
        QCOMPARE(button->property("toolTip").toString(),
                 ViewHelpers::shortcutHint(QStringLiteral("Jetzt: Tabelle – klicken für reine Buttons (⌘T)")));
        shell.click(button);
        QVERIFY(shell.view->showButtonsOnly());
        QVERIFY(Preferences::boolValue(QStringLiteral("showButtonsOnly")));
        QCOMPARE(text->property("text").toString(), QStringLiteral("Buttons"));
        QCOMPARE(button->property("toolTip").toString(),
                 ViewHelpers::shortcutHint(QStringLiteral("Jetzt: nur Buttons – klicken für Tabellen-Ansicht (⌘T)")));
    }

    // In the editor the scene keys fire nothing and say where they work, once a visit.
    void sceneKeysInTheEditor()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.view->setPage(Page::editor);
        QVERIFY(shell.settle());
        QSignalSpy settled(shell.model, &AppModel::fireSettled);
        QTest::keyClick(shell.window, '3');
        auto *note = shell.find(QStringLiteral("stepNote"));
        QTRY_VERIFY(note && note->isVisible());
        QCOMPARE(Shell::findIn<QQuickItem>(note, QStringLiteral("stepNoteText"))->property("text").toString(),
                 QStringLiteral("Tasten 1–9 schalten auf der Show-Seite"));
        QTest::qWait(50);
        QVERIFY(settled.isEmpty());
    }

    // Where the window was when it closed: read back exactly; anything else is no state.
    void windowState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("show page") << "show 120 80 1280 800" << true;
        QTest::newRow("editor, off the left edge") << "editor -30 0 900 600" << true;
        QTest::newRow("unknown page") << "tabelle 0 0 900 600" << false;
        QTest::newRow("too small") << "show 0 0 100 80" << false;
        QTest::newRow("a number missing") << "show 0 0 900" << false;
        QTest::newRow("not a number") << "show 0 x 900 600" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void windowState()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto state = ViewHelpers::parseWindowState(text);
        QCOMPARE(state.has_value(), valid);
        if (valid)
            QCOMPARE(ViewHelpers::windowStateText(*state), text);
    }

    void winSize_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << "1280x800" << QSize(1280, 800);
        QTest::newRow("one number") << "1280" << QSize(900, 500);
        QTest::newRow("not numbers") << "axb" << QSize(900, 500);
        QTest::newRow("three numbers") << "1x2x3" << QSize(900, 500);
        QTest::newRow("a word dropped") << "1000xwidex700" << QSize(1000, 700);
    }
    void winSize()
    {
        QFETCH(QString, option);
        QFETCH(QSize, size);
        Preferences::setCommandLine({QStringLiteral("orvella"), QStringLiteral("-winSize"), option});
        Shell shell;
        shell.window->resize(900, 500);
        QVERIFY(shell.show());
        auto *root = shell.find(QStringLiteral("rootView"));
        const int menu = 500 - int(root->height());
        QVERIFY(menu > 0);
        // Not at once: a moment after the window first shows. The size is the content's.
        QCOMPARE(shell.window->size(), QSize(900, 500));
        QTest::qWait(500);
        QVERIFY(shell.settle());
        QCOMPARE(root->size().toSize(), size.width() == 900 ? QSize(900, 500 - menu) : size);
    }

    // Every text the window draws is plain text, so names from the switcher, the show
    // file or the cue server can never carry markup (or an image to fetch) into a view.
    void everyTextIsPlain()
    {
        Shell shell;
        shell.bonjour->appear(QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>Studio</b>"),
                              QStringLiteral("10.0.0.7"));
        QVERIFY(shell.show());
        shell.click(shell.find(QStringLiteral("mixerButton")));
        QTRY_VERIFY(shell.popoverOpen());
        QList<QQuickItem *> all{shell.window->contentItem()};
        auto *content = shell.popover()->property("contentItem").value<QQuickItem *>();
        all << content;
        int texts = 0;
        for (int i = 0; i < all.size(); ++i) {
            QQuickItem *item = all.at(i);
            all << item->childItems();
            if (QByteArrayView(item->metaObject()->className()).startsWith("QQuickText")
                && item->metaObject()->indexOfProperty("textFormat") >= 0) {
                ++texts;
                QVERIFY2(item->property("textFormat").toInt() == Qt::PlainText,
                         qPrintable(item->property("text").toString()));
            }
        }
        QVERIFY(texts > 10);
        auto *name = Shell::findIn<QQuickItem>(content, QStringLiteral("entryName"));
        QCOMPARE(name->property("text").toString(),
                 QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>Studio</b>"));
    }

    // The show read ahead while the window loads is the one it opens with; a test
    // build's show adopted at that start is read anew rather than the file before it.
    void preloadedShow()
    {
        const QString folder = AppModel::dataFolder();
        const auto put = [&](const QString &name, const QString &scene) {
            QVERIFY(QDir().mkpath(folder));
            SavedShow show;
            show.scenes = {ShowScene(scene)};
            show.auxCount = 1;
            QVERIFY(ShowFile::write(folder + QLatin1Char('/') + name, *ShowFile::encode(show)));
        };
        const auto firstScene = [] {
            Shell shell;
            return shell.model->show()->scenes().value(0).name;
        };
        put(QStringLiteral("show.json"), QStringLiteral("Gelesen"));
        AppModel::preloadShow();
        QCOMPARE(firstScene(), QStringLiteral("Gelesen"));

        AppModel::preloadShow();
        put(QStringLiteral("show-rolavotest.json"), QStringLiteral("Übernommen"));
        QCOMPARE(firstScene(), QStringLiteral("Übernommen"));
        // So is a file written after the read ahead.
        QDir(folder).removeRecursively();
        AppModel::preloadShow();
        put(QStringLiteral("show.json"), QStringLiteral("Neu"));
        QCOMPARE(firstScene(), QStringLiteral("Neu"));
    }
};

ORVELLA_UI_TEST_MAIN(TestUiShell)
#include "tst_ui_shell.moc"
