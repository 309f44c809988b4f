// The show page in the window against orvella-sim: firing by key and click in show
// order, arrange mode and tile drops, live marks, the route choosers, the status strip,
// a huge grid row, and an accessibility walk.

#include "GoControl.h"
#include "ShowStatus.h"
#include "UiFixture.h"

#include <QAccessible>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace {

// The sources the simulator knows, one per scene, so every key has its own program.
const QList<quint16> programs{1, 2, 3, 4, 1000, 2001, 2002, 3010, 3020, 1};

ShowScene scene(const QString &name, std::optional<quint16> program, const QMap<int, quint16> &aux = {})
{
    ShowScene s(name, QStringLiteral("video.fill"), 0, program, aux);
    return s;
}

QJsonObject showFile(AppModel *model)
{
    QFile f(model->show()->fileURL());
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

bool visibleIn(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return item != nullptr;
}

} // namespace

class TestUiShow : public QObject
{
    Q_OBJECT

    // The window on the show page, connected to the simulator, with these scenes.
    struct Page
    {
        explicit Page(const QList<ShowScene> &scenes, bool connect = true)
        {
            if (connect && !sim.ok())
                return;
            shell.model->show()->setAuxCount(2);
            shell.model->show()->setScenes(scenes);
            shell.model->show()->setShowColumns(4);
            if (!shell.show())
                return;
            if (connect) {
                shell.model->atem()->connectTo(sim.address());
                if (!QTest::qWaitFor([&] { return shell.model->atem()->statusKind() == ATEMConnection::Connected; },
                                     10000))
                    return;
            }
            shell.view->setPage(::Page::show);
            ready = shell.settle();
        }

        QQuickItem *tile(int number) const { return shell.find(QStringLiteral("tile_%1").arg(number)); }
        QQuickItem *in(QQuickItem *item, const QString &name) const { return Shell::findIn<QQuickItem>(item, name); }
        QQuickItem *cell(int col, int row) const { return shell.find(QStringLiteral("cell_%1_%2").arg(col).arg(row)); }
        // Clicks the chooser of a tile's route row ("prg", "aux0", …); its menu, once open.
        QObject *openChooser(QQuickItem *tile, const QString &row) const
        {
            QQuickItem *face = in(tile, QStringLiteral("routeRow_") + row);
            if (!face || !face->property("chooser").toBool())
                return nullptr;
            const QRectF frame = face->property("chooserRect").toRectF();
            QTest::mouseClick(shell.window, Qt::LeftButton, {}, face->mapToScene(frame.center()).toPoint());
            QObject *menu = nullptr;
            const bool opened = QTest::qWaitFor(
                [&] {
                    menu = face->findChild<QObject *>(QStringLiteral("sourceMenuPopup"));
                    return menu && menu->property("opened").toBool();
                },
                3000);
            return opened ? menu : nullptr;
        }
        ShowScene sceneAt(int col, int row) const
        {
            return shell.model->show()->sceneAt(col, row).value_or(ShowScene());
        }

        // A text drag from outside entering, moving over and dropped on the middle of a
        // cell; whether the drop was taken.
        bool drop(QQuickItem *target, const QString &text) const
        {
            shell.settle();
            QMimeData mime;
            mime.setText(text);
            const QPointF p = target->mapToScene({target->width() / 2, target->height() / 2});
            const auto actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(p.toPoint(), actions, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(shell.window, &enter);
            QDragMoveEvent move(p.toPoint(), actions, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(shell.window, &move);
            QDropEvent drop(p, actions, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(shell.window, &drop);
            return drop.isAccepted();
        }

        SimProcess sim;
        Shell shell;
        bool ready = false;
    };

    // Ten scenes whose list order is the reverse of their grid order: the keys follow
    // the grid. Each has its own program source.
    static QList<ShowScene> tenScenes()
    {
        QList<ShowScene> list;
        for (int i = 0; i < 10; ++i) {
            const int number = 9 - i;
            ShowScene s = scene(QStringLiteral("Szene %1").arg(QChar(u'A' + number)), programs[number],
                                {{0, quint16(number < 4 ? 1000 : 2)}});
            s.col = number % 4;
            s.row = number / 4;
            list.append(s);
        }
        return list;
    }

private slots:
    void init() { clearShowAndPreferences(); }

    // Keys 1–9 fire the first nine tiles of the show order; the tenth shows "·" and
    // has no key.
    void keysFireInShowOrder()
    {
        Page page(tenScenes());
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        for (int number = 0; number < 9; ++number) {
            QQuickItem *tile = page.tile(number);
            QVERIFY(tile);
            QCOMPARE(tile->property("title").toString(), QStringLiteral("Szene %1").arg(QChar(u'A' + number)));
            QCOMPARE(page.in(tile, QStringLiteral("keyBadge"))->property("label").toString(),
                     QString::number(number + 1));
            // Start from elsewhere, so each key must change something.
            atem->perform(quint16(number == 1 ? 3 : 2), SceneTransition::cut, {{0, 3010}});
            QTRY_VERIFY(atem->program() == quint16(number == 1 ? 3 : 2));
            QTest::keyClick(page.shell.window, char('1' + number));
            QTRY_COMPARE(atem->program().value_or(0), programs[number]);
            QTRY_COMPARE(atem->aux().value(0), quint16(number < 4 ? 1000 : 2));
        }
        QQuickItem *tenth = page.tile(9);
        QCOMPARE(page.in(tenth, QStringLiteral("keyBadge"))->property("label").toString(), QStringLiteral("·"));
        // The keys belong to the page, not to a tile: nine of them, none on a tile.
        QStringList keys;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            for (QObject *o : item->children())
                if (o->inherits("QQuickShortcut"))
                    keys << o->property("sequence").toString();
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(page.shell.find(QStringLiteral("showGrid")));
        keys.sort();
        QCOMPARE(keys, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        for (QObject *o : tenth->findChildren<QObject *>())
            QVERIFY(!o->inherits("QQuickShortcut"));

        // A click fires too.
        page.shell.click(tenth);
        QTRY_COMPARE(atem->program().value_or(0), programs[9]);
        QTRY_COMPARE(atem->aux().value(0), quint16(2));
    }

    // A tile that cannot fire (nothing to switch) is dimmed and ignores its key.
    void unfireableTile()
    {
        QList<ShowScene> list{scene(QStringLiteral("Leer"), std::nullopt), scene(QStringLiteral("Zwei"), 2)};
        Page page(list);
        QVERIFY(page.ready);
        QVERIFY(visibleIn(page.in(page.tile(0), QStringLiteral("offWash"))));
        QVERIFY(!visibleIn(page.in(page.tile(1), QStringLiteral("offWash"))));
        QVERIFY(!page.in(page.tile(0), QStringLiteral("fireButton"))->isEnabled());
    }

    // In arrange mode neither keys nor clicks fire; tiles show the move badge and empty
    // cells a placeholder in an extra row. Return ends arrange mode.
    void arrangeMode()
    {
        Page page(tenScenes());
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        auto *cells = page.shell.find(QStringLiteral("gridBlock"));
        QVERIFY(!page.cell(0, 3));
        page.shell.click(page.shell.find(QStringLiteral("arrangeButton")));
        QVERIFY(page.shell.view->arranging());
        QVERIFY(page.shell.settle());
        QVERIFY(visibleIn(page.cell(3, 3)));
        QVERIFY(visibleIn(page.in(page.cell(3, 3), QStringLiteral("placeholder"))));
        QVERIFY(!visibleIn(page.in(page.cell(0, 0), QStringLiteral("placeholder"))));
        // The empty place says what it takes; the footer no longer promises the keys.
        QQuickItem *caption = page.in(page.cell(3, 3), QStringLiteral("placeholderCaption"));
        QVERIFY(visibleIn(caption));
        QCOMPARE(caption->property("text").toString(), QStringLiteral("Szene hierher ziehen"));
        QVERIFY(caption->property("lineCount").toInt() <= 2);
        const QString hint = page.shell.find(QStringLiteral("keysHint"))->property("text").toString();
        QVERIFY2(!hint.contains(QStringLiteral("Tasten 1–9")), qPrintable(hint));
        QVERIFY(visibleIn(page.in(page.tile(0), QStringLiteral("moveBadge"))));
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("columnStepper"))));
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("arrangeButton"))));

        const auto before = atem->program();
        QTest::keyClick(page.shell.window, '3');
        page.shell.click(page.tile(4));
        QTest::qWait(400);
        QCOMPARE(atem->program(), before);

        QTest::keyClick(page.shell.window, Qt::Key_Return);
        QVERIFY(!page.shell.view->arranging());
        QVERIFY(page.shell.settle());
        QVERIFY(!page.cell(0, 3));
        QCOMPARE(page.shell.find(QStringLiteral("keysHint"))->property("text").toString(),
                 QStringLiteral("Tasten 1–9 schalten die Szenen"));
        QVERIFY(cells);
        QTest::keyClick(page.shell.window, '3');
        QTRY_COMPARE(atem->program().value_or(0), programs[2]);

        // The stepper sets the columns (1 … 8).
        page.shell.view->setArranging(true);
        QVERIFY(page.shell.settle());
        page.shell.click(page.shell.find(QStringLiteral("columnsMore")));
        QCOMPARE(page.shell.model->show()->showColumns(), 5);
        page.shell.model->show()->setShowColumns(8);
        QVERIFY(page.shell.settle());
        QVERIFY(!page.shell.find(QStringLiteral("columnsMore"))->isEnabled());
        QCOMPARE(page.shell.find(QStringLiteral("columnLabel"))->property("text").toString(),
                 QStringLiteral("Spalten: 8"));

        // Leaving the page ends arrange mode.
        page.shell.view->setPage(::Page::editor);
        QTRY_VERIFY(!page.shell.view->arranging());
    }

    // Drops on the grid: a scene payload moves the tile to an empty cell or swaps it
    // with the tile there; anything else, or any drop outside arrange mode, is refused.
    void drops_data()
    {
        QTest::addColumn<bool>("arranging");
        QTest::addColumn<QString>("payload"); // "A" stands for scene A's payload
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QPoint>("aAfter");
        QTest::addColumn<QPoint>("bAfter");
        // A at (0,0), B at (1,0), C at (0,1); 4 columns.
        QTest::newRow("onto an empty cell") << true << "A" << QPoint(3, 0) << true << QPoint(3, 0) << QPoint(1, 0);
        QTest::newRow("onto another tile swaps") << true << "A" << QPoint(1, 0) << true << QPoint(1, 0) << QPoint(0, 0);
        QTest::newRow("onto its own cell") << true << "A" << QPoint(0, 0) << true << QPoint(0, 0) << QPoint(1, 0);
        QTest::newRow("into the arrange row") << true << "A" << QPoint(2, 2) << true << QPoint(2, 2) << QPoint(1, 0);
        QTest::newRow("outside arrange mode") << false << "A" << QPoint(3, 0) << false << QPoint(0, 0) << QPoint(1, 0);
        QTest::newRow("a source payload")
            << true << "atemsrc:1" << QPoint(3, 0) << false << QPoint(0, 0) << QPoint(1, 0);
        // Any UUID the parser takes, lower-case hex included; a cut-off one is refused.
        QTest::newRow("lower-case id") << true << "a" << QPoint(3, 0) << true << QPoint(3, 0) << QPoint(1, 0);
        QTest::newRow("cut-off id") << true << "A-" << QPoint(3, 0) << false << QPoint(0, 0) << QPoint(1, 0);
        QTest::newRow("wrong prefix case")
            << true << "Scene:A" << QPoint(3, 0) << false << QPoint(0, 0) << QPoint(1, 0);
        QTest::newRow("unknown scene") << true << "scene:00000000-0000-0000-0000-000000000001" << QPoint(3, 0) << false
                                       << QPoint(0, 0) << QPoint(1, 0);
        QTest::newRow("empty text") << true << "" << QPoint(3, 0) << false << QPoint(0, 0) << QPoint(1, 0);
    }
    void drops()
    {
        QFETCH(bool, arranging);
        QFETCH(QString, payload);
        QFETCH(QPoint, target);
        ShowScene a = scene(QStringLiteral("A"), 1), b = scene(QStringLiteral("B"), 2),
                  c = scene(QStringLiteral("C"), 3);
        a.col = 0, a.row = 0, b.col = 1, b.row = 0, c.col = 0, c.row = 1;
        Page page({a, b, c}, false);
        QVERIFY(page.ready);
        page.shell.view->setArranging(arranging);
        QVERIFY(page.shell.settle());
        const QString id = a.id.toString(QUuid::WithoutBraces);
        if (payload == u"A")
            payload = QStringLiteral("scene:") + id.toUpper();
        else if (payload == u"a")
            payload = QStringLiteral("scene:") + id.toLower();
        else if (payload == u"A-")
            payload = QStringLiteral("scene:") + id.toUpper().chopped(1);
        else if (payload == u"Scene:A")
            payload = QStringLiteral("Scene:") + id.toUpper();
        // Outside arrange mode there is no arrange row; aim at a drawn cell.
        QQuickItem *cell = page.cell(target.x(), target.y());
        QVERIFY(cell);
        QTEST(page.drop(cell, payload), "accepted");
        const auto place = [&](const QUuid &id) {
            const ShowScene s = page.shell.model->show()->scene(id).value();
            return QPoint(s.col.value_or(-1), s.row.value_or(-1));
        };
        QTEST(place(a.id), "aAfter");
        QTEST(place(b.id), "bAfter");
        QCOMPARE(place(c.id), QPoint(0, 1));
        QVERIFY(!page.in(cell, QStringLiteral("targetFrame"))->isVisible());
        // The saved show has the new places.
        const QJsonArray saved = showFile(page.shell.model)[QStringLiteral("scenes")].toArray();
        QCOMPARE(saved.size(), 3);
        QTEST(QPoint(saved[0].toObject()[QStringLiteral("col")].toInt(),
                     saved[0].toObject()[QStringLiteral("row")].toInt()),
              "aAfter");
        if (QTest::currentDataTag() == QByteArray("into the arrange row")) {
            // The grid grew a row of scenes and a new arrange row below it.
            QVERIFY(page.shell.settle());
            QVERIFY(page.cell(0, 3));
            QTRY_COMPARE(page.tile(2)->mapToScene({}), page.cell(2, 2)->mapToScene({})); // A, now last in show order
        }
    }

    // Mid-show, Ctrl+Z must not take back the last arrangement: the keys and numbers
    // would fire other scenes. Outside arrange mode the keys and the menu change nothing
    // and say where they work; in arrange mode they undo as anywhere else.
    void undoKeepsTheShowOutsideArrangeMode()
    {
        ShowScene a = scene(QStringLiteral("A"), 1), b = scene(QStringLiteral("B"), 2);
        a.col = 0, a.row = 0, b.col = 1, b.row = 0;
        Page page({a, b}, false);
        QVERIFY(page.ready);
        page.shell.view->setArranging(true);
        QVERIFY(page.drop(page.cell(1, 0), QStringLiteral("scene:") + a.id.toString(QUuid::WithoutBraces).toUpper()));
        page.shell.view->setArranging(false);
        QVERIFY(page.shell.settle());
        Show *show = page.shell.model->show();
        const QList<ShowScene> arranged = show->scenes();
        QCOMPARE(page.tile(0)->property("title").toString(), QStringLiteral("B"));

        auto *note = page.shell.find(QStringLiteral("stepNote"));
        auto *undo = page.shell.find<QObject>(QStringLiteral("actionUndo"));
        auto *redo = page.shell.find<QObject>(QStringLiteral("actionRedo"));
        QVERIFY(note && undo && redo);
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            QTest::keyClick(page.shell.window, Qt::Key_Z, modifiers);
            QVERIFY(note->isVisible());
            QCOMPARE(page.in(note, QStringLiteral("stepNoteText"))->property("text").toString(),
                     QStringLiteral("Rückgängig im Editor oder beim Anordnen"));
        }
        QVERIFY(!undo->property("enabled").toBool());
        QCOMPARE(undo->property("text").toString(), QStringLiteral("Rückgängig im Editor oder beim Anordnen"));
        QVERIFY(!redo->property("enabled").toBool());
        QMetaObject::invokeMethod(undo, "trigger");
        QCOMPARE(show->scenes(), arranged);
        QVERIFY(show->canUndo());
        QCOMPARE(page.tile(0)->property("title").toString(), QStringLiteral("B"));

        page.shell.view->setArranging(true);
        QVERIFY(undo->property("enabled").toBool());
        QTest::keyClick(page.shell.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page.sceneAt(0, 0).id, a.id);
        QVERIFY(page.in(note, QStringLiteral("stepNoteText"))->property("text").toString().startsWith(u"Rückgängig: "));
    }

    // A bouncing switch on a digit key: a second press of the same key within 0.3 s is
    // the first one's bounce; a press after that, or a click on the tile, counts.
    void bouncingKeyFiresOnce()
    {
        Page page({scene(QStringLiteral("Eins"), 1), scene(QStringLiteral("Zwei"), 2)}, false);
        QVERIFY(page.ready);
        // Not connected: every press that reaches the desk is refused at once, and says so.
        QSignalSpy fired(page.shell.model, &AppModel::fireRefused);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(page.shell.window, '2');
        QTest::qWait(100); // well apart from the first: no auto-repeat
        QTest::keyClick(page.shell.window, '2');
        const bool inWindow = clock.elapsed() < 300;
        page.shell.click(page.tile(1));
        if (!inWindow)
            QSKIP("the machine took longer than 0.3 s for two key presses");
        QCOMPARE(fired.count(), 2);
        QTest::qWait(300);
        QTest::keyClick(page.shell.window, '2');
        QCOMPARE(fired.count(), 3);
    }

    // Space and the GO button walk the running order: a scene left out is passed by, a
    // key jumps (the scene after it is next), a press within 0.3 s is the same press,
    // a scene that cannot fire is said and kept, and the end says „Ende des Ablaufs“.
    // Space never reaches a focused button, and arrange mode blocks it.
    void goWalksTheRunningOrder()
    {
        QList<ShowScene> list{scene(QStringLiteral("A"), 1), scene(QStringLiteral("B"), 2),
                              scene(QStringLiteral("C"), 3), scene(QStringLiteral("D"), 4),
                              scene(QStringLiteral("Leer"), std::nullopt)};
        Page page(list);
        QVERIFY(page.ready);
        AppModel *model = page.shell.model;
        ATEMConnection *atem = model->atem();
        model->show()->setInRunningOrder(list.at(2).id, false);
        QQuickItem *next = page.shell.find(QStringLiteral("nextTitle"));
        QVERIFY(next);
        QCOMPARE(next->property("text").toString(), QStringLiteral("A"));
        QSignalSpy fired(model, &AppModel::sceneFired);
        const auto space = [&] {
            QTest::qWait(350); // past the GO bounce
            QTest::keyClick(page.shell.window, Qt::Key_Space);
        };
        // A focused button does not take Space: GO does, and arrange mode stays off.
        QQuickItem *arrange = page.shell.find(QStringLiteral("arrangeButton"));
        arrange->forceActiveFocus();
        space();
        QTRY_COMPARE(atem->program().value_or(0), quint16(1));
        QVERIFY(!page.shell.view->arranging());
        QCOMPARE(next->property("text").toString(), QStringLiteral("B"));
        space();
        QTRY_COMPARE(atem->program().value_or(0), quint16(2));
        // C is out of the running order: D is next.
        QCOMPARE(next->property("text").toString(), QStringLiteral("D"));
        QCOMPARE(page.shell.find(QStringLiteral("afterTitle"))->property("text").toString(),
                 QStringLiteral("Danach: Leer"));
        // A key jumps: after A comes B.
        QTest::keyClick(page.shell.window, '1');
        QTRY_COMPARE(atem->program().value_or(0), quint16(1));
        QCOMPARE(next->property("text").toString(), QStringLiteral("B"));
        // Two presses within 0.3 s are one.
        fired.clear();
        space();
        QTest::keyClick(page.shell.window, Qt::Key_Space);
        QTRY_COMPARE(atem->program().value_or(0), quint16(2));
        QTest::qWait(100);
        QCOMPARE(fired.count(), 1);
        // Page Down and Page Up step without firing.
        QTest::keyClick(page.shell.window, Qt::Key_PageDown);
        QCOMPARE(next->property("text").toString(), QStringLiteral("Leer"));
        QTest::keyClick(page.shell.window, Qt::Key_PageUp);
        QCOMPARE(next->property("text").toString(), QStringLiteral("D"));
        QCOMPARE(fired.count(), 1);
        // The button is GO too.
        QTest::qWait(350);
        page.shell.click(page.shell.find(QStringLiteral("goButton")));
        QTRY_COMPARE(atem->program().value_or(0), quint16(4));
        // A scene that switches nothing: said, and the pointer stays on it.
        space();
        QQuickItem *message = page.shell.find(QStringLiteral("goMessage"));
        QTRY_COMPARE(message->property("text").toString(), QStringLiteral("Szene 5 schaltet nichts"));
        QCOMPARE(next->property("text").toString(), QStringLiteral("Leer"));
        QTest::keyClick(page.shell.window, Qt::Key_PageDown);
        QCOMPARE(next->property("text").toString(), QStringLiteral("Ende des Ablaufs"));
        space();
        QCOMPARE(message->property("text").toString(), QStringLiteral("Ende des Ablaufs"));
        QCOMPARE(fired.count(), 2);
        // Arrange mode blocks Space and the button.
        QTest::keyClick(page.shell.window, Qt::Key_PageUp);
        QTest::keyClick(page.shell.window, Qt::Key_PageUp);
        page.shell.view->setArranging(true);
        space();
        QTest::qWait(100);
        QCOMPARE(fired.count(), 2);
        QVERIFY(!page.shell.find(QStringLiteral("goButton"))->isEnabled());
    }

    // „weiter nach N s“: the next scene fires by itself once the countdown after the
    // scene went on air ends (the trigger says „automatisch“); a key during the
    // countdown stops it; arrange mode lets none start.
    void autoFollow()
    {
        QList<ShowScene> list{scene(QStringLiteral("A"), 1), scene(QStringLiteral("B"), 2),
                              scene(QStringLiteral("C"), 3)};
        Page page(list);
        QVERIFY(page.ready);
        AppModel *model = page.shell.model;
        ATEMConnection *atem = model->atem();
        model->show()->setFollowSeconds(list.at(0).id, 1);
        QSignalSpy settled(model, &AppModel::fireSettled);
        QTest::keyClick(page.shell.window, '1');
        QTRY_COMPARE(atem->program().value_or(0), quint16(1));
        QTRY_VERIFY(page.shell.find(QStringLiteral("countdown"))->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(atem->program().value_or(0), quint16(2), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 2, 5000);
        QCOMPARE(triggerText(settled.at(1).at(0).value<FireRecord>().trigger), QStringLiteral("automatisch"));
        QVERIFY(!page.shell.find(QStringLiteral("countdown"))->isVisible());

        // A key during the countdown stops it.
        QTest::keyClick(page.shell.window, '1');
        QTRY_VERIFY(page.shell.find(QStringLiteral("countdown"))->isVisible());
        QTest::keyClick(page.shell.window, '3');
        QTRY_COMPARE(atem->program().value_or(0), quint16(3));
        QTest::qWait(1500);
        QCOMPARE(atem->program().value_or(0), quint16(3));

        // Escape stops it too; in arrange mode none starts.
        QTest::keyClick(page.shell.window, '1');
        QTRY_VERIFY(page.shell.find(QStringLiteral("countdown"))->isVisible());
        QTest::keyClick(page.shell.window, Qt::Key_Escape);
        QVERIFY(!page.shell.find(QStringLiteral("countdown"))->isVisible());
        QTest::qWait(1500);
        QCOMPARE(atem->program().value_or(0), quint16(1));
        page.shell.view->setArranging(true);
        QTRY_VERIFY(model->go()->suspended());
        model->fire(list.at(0), {FireTrigger::Kind::click, {}});
        QTest::qWait(1500);
        QCOMPARE(model->go()->countdownEnd(), 0.0);
    }

    // The hover outline shows only in arrange mode.
    void dragHighlight()
    {
        ShowScene a = scene(QStringLiteral("A"), 1);
        Page page({a}, false);
        QVERIFY(page.ready);
        for (bool arranging : {false, true}) {
            page.shell.view->setArranging(arranging);
            QVERIFY(page.shell.settle());
            QQuickItem *cell = page.cell(1, 0);
            QMimeData mime;
            mime.setText(QStringLiteral("scene:") + a.id.toString(QUuid::WithoutBraces).toUpper());
            const QPoint p = cell->mapToScene({cell->width() / 2, cell->height() / 2}).toPoint();
            QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(page.shell.window, &enter);
            QCOMPARE(page.in(cell, QStringLiteral("targetFrame"))->isVisible(), arranging);
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(page.shell.window, &leave);
            QVERIFY(!page.in(cell, QStringLiteral("targetFrame"))->isVisible());
        }
    }

    // The LIVE badge and the blinking frame follow the switcher's program, on both faces.
    void liveMarks()
    {
        Page page({scene(QStringLiteral("Kamera zwei"), 2), scene(QStringLiteral("Nur Aux"), std::nullopt, {{1, 3}})});
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        QQuickItem *tile = page.tile(0);
        const auto live = [&] {
            page.shell.settle();
            auto *badge = page.in(tile, QStringLiteral("liveBadge"));
            auto *frame = page.in(tile, QStringLiteral("blinkFrame"));
            const bool framed = frame && frame->property("active").toBool();
            return (badge && visibleIn(badge)) == framed ? int(framed) : -1; // -1: badge and frame disagree
        };
        atem->perform(quint16(1), SceneTransition::cut, {});
        QTRY_COMPARE(atem->program().value_or(0), quint16(1));
        QCOMPARE(live(), 0);
        atem->perform(quint16(2), SceneTransition::cut, {});
        QTRY_COMPARE(live(), 1);
        page.shell.view->setShowButtonsOnly(true);
        QCOMPARE(live(), 1);
        QVERIFY(visibleIn(page.in(tile, QStringLiteral("faceSymbol"))));
        page.shell.view->setShowButtonsOnly(false);
        QTRY_VERIFY(!page.in(tile, QStringLiteral("faceSymbol")));
        atem->perform(quint16(3), SceneTransition::cut, {});
        QTRY_COMPARE(live(), 0);
        // An aux-only scene is live while that aux output carries its source.
        atem->perform(std::nullopt, SceneTransition::cut, {{1, 3}});
        tile = page.tile(1);
        QTRY_COMPARE(live(), 1);
    }

    // A click that closes an open menu or the mixer panel only closes it: the tile under
    // the pointer does not fire. The next click on it does.
    void closingClickFiresNothing_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::newRow("menu bar") << "menu";
        QTest::newRow("route chooser") << "chooser";
        QTest::newRow("mixer panel") << "mixer";
    }
    void closingClickFiresNothing()
    {
        QFETCH(QString, popup);
        Page page({scene(QStringLiteral("Zwei"), 2, {{0, 3}}), scene(QStringLiteral("Drei"), 3)});
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        atem->perform(quint16(4), SceneTransition::cut, {});
        QTRY_COMPARE(atem->program().value_or(0), quint16(4));

        QObject *open = nullptr;
        if (popup == u"menu") {
            auto *bar = page.shell.find<QObject>(QStringLiteral("menuBar"));
            QQuickItem *title = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, title), Q_ARG(int, 1));
            page.shell.click(title);
            open = QQmlListReference(bar, "menus").at(1);
        } else if (popup == u"chooser") {
            open = page.openChooser(page.tile(0), QStringLiteral("prg"));
        } else {
            page.shell.click(page.shell.find(QStringLiteral("mixerButton")));
            open = page.shell.popover();
        }
        QVERIFY(open);
        QTRY_VERIFY(open->property("opened").toBool());

        page.shell.click(page.tile(1));
        QTRY_VERIFY(!open->property("visible").toBool());
        QTest::qWait(300);
        QCOMPARE(atem->program().value_or(0), quint16(4));
        QCOMPARE(page.shell.model->show()->undoText(), QString()); // and nothing else changed

        page.shell.click(page.tile(1));
        QTRY_COMPARE(atem->program().value_or(0), quint16(3));
    }

    // The choosers: the program row offers only sources below 7000, an aux row all
    // choices; choosing sets the route and saves; "– nicht ändern" leaves the output
    // alone, and the row shows "–" dimmed.
    void choosers()
    {
        Page page({scene(QStringLiteral("Eins"), 1, {{0, 2}})});
        QVERIFY(page.ready);
        QQuickItem *tile = page.tile(0);
        const auto openMenu = [&](const QString &row) { return page.openChooser(tile, row); };
        const auto entries = [&](QObject *menu) {
            QStringList out;
            QQmlListReference items(menu, "contentData");
            const int n = menu->property("count").toInt();
            for (int i = 0; i < n; ++i) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                if (item && item->isVisible() && !item->objectName().isEmpty())
                    out << item->objectName();
            }
            return out;
        };

        QObject *menu = openMenu(QStringLiteral("prg"));
        QVERIFY(menu);
        // What the switcher has comes first; below it what it lacks.
        QCOMPARE(entries(menu),
                 (QStringList{"choice_1", "choice_2", "choice_3", "choice_4", "choice_3010", "choice_3020", "choice_5",
                              "choice_6", "choice_7", "choice_8", "choiceNone"}));
        const auto entry = [](QObject *menu, const QString &name) { return menu->findChild<QQuickItem *>(name); };
        // The list stays fixed; what the simulator (inputs 1–4) lacks is greyed and says so.
        for (int id : {1, 4, 5, 8, 3010}) {
            QQuickItem *e = entry(menu, QStringLiteral("choice_%1").arg(id));
            const bool missing = id == 5 || id == 8;
            QCOMPARE(e->property("text").toString(),
                     page.shell.model->name(id) + (missing ? QStringLiteral(" (nicht am Mischer)") : QString()));
            QCOMPARE(e->opacity(), missing ? 0.5 : 1.0);
        }
        QCOMPARE(entry(menu, QStringLiteral("choice_1"))->property("symbolColor").value<QColor>().alpha(), 255);
        QCOMPARE(entry(menu, QStringLiteral("choice_2"))->property("symbolColor").value<QColor>().alpha(), 0);
        page.shell.click(entry(menu, QStringLiteral("choice_3")));
        QTRY_COMPARE(page.shell.model->show()->scenes()[0].program, std::optional<quint16>(3));
        QCOMPARE(showFile(page.shell.model)[QStringLiteral("scenes")]
                     .toArray()[0]
                     .toObject()[QStringLiteral("program")]
                     .toInt(),
                 3);
        QVERIFY(page.shell.settle());
        QCOMPARE(page.in(tile, QStringLiteral("routeRow_prg"))->property("source").toString(),
                 page.shell.model->name(3));

        QTRY_VERIFY(!menu->property("visible").toBool());
        menu = openMenu(QStringLiteral("aux0"));
        QVERIFY(menu);
        QVERIFY(entries(menu).contains(QStringLiteral("choice_10010")));
        QVERIFY(entries(menu).contains(QStringLiteral("choice_9001")));
        page.shell.click(entry(menu, QStringLiteral("choiceNone")));
        QTRY_VERIFY(page.shell.model->show()->scenes()[0].aux.isEmpty());
        QVERIFY(page.shell.settle());
        auto *row = page.in(tile, QStringLiteral("routeRow_aux0"));
        QCOMPARE(row->opacity(), 0.55);
        QCOMPARE(row->property("source").toString(), QStringLiteral("–"));
        QCOMPARE(page.in(tile, QStringLiteral("routeRow_aux1"))->opacity(), 0.55); // an output the scene never set
        QCOMPARE(page.in(tile, QStringLiteral("routeRow_prg"))->opacity(), 1.0);
        QTRY_VERIFY(!menu->property("visible").toBool());
        // On air, the menu says first that a change waits for the next fire.
        page.shell.click(tile);
        QTRY_VERIFY(tile->property("live").toBool());
        menu = openMenu(QStringLiteral("prg"));
        QVERIFY(menu);
        QCOMPARE(entries(menu).first(), QStringLiteral("liveNote"));
        QCOMPARE(entry(menu, QStringLiteral("liveNote"))->property("text").toString(),
                 QStringLiteral("Auf Sendung – schaltet erst beim nächsten Auslösen"));
        page.shell.click(entry(menu, QStringLiteral("choice_2")));
        QTRY_COMPARE(page.shell.model->show()->scenes()[0].program, std::optional<quint16>(2));
        QCOMPARE(page.shell.model->atem()->program(), std::optional<quint16>(3)); // nothing switched
    }

    // At 760 × 520 the table face stays readable: the bar keeps its labels, the strip
    // one line, both rows of tiles show whole, and no source or output name is cut
    // (the grid scrolls sideways rather than shrink the tiles below that).
    void narrowWindowReads()
    {
        QList<ShowScene> list;
        for (int i = 0; i < 8; ++i) {
            ShowScene s = scene(QStringLiteral("Szene %1").arg(i + 1), i == 0 ? 3010 : 1, {{0, 1}});
            s.col = i % 4;
            s.row = i / 4;
            list.append(s);
        }
        Page page(list);
        QVERIFY(page.ready);
        QQuickItem *root = page.shell.find(QStringLiteral("topBar"))->parentItem();
        page.shell.window->resize(760, 520 + int(page.shell.window->height() - root->height()));
        QTRY_COMPARE(root->width(), 760.0);
        QTRY_COMPARE(root->height(), 520.0);
        QVERIFY(page.shell.settle());
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("showModeText"))));
        QCOMPARE(page.shell.find(QStringLiteral("pageSwitch"))->width(), 280.0);

        QQuickItem *program = page.shell.find(QStringLiteral("statusProgram"));
        QQuickItem *hint = page.shell.find(QStringLiteral("keysHint"));
        QCOMPARE(hint->mapToScene({0, 0}).y(), program->mapToScene({0, 0}).y());
        // Beyond the edge, and said so.
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("statusMoreRight"))));

        QQuickItem *grid = page.shell.find(QStringLiteral("showGrid"));
        const qreal gridBottom = grid->mapToScene({0, grid->height()}).y();
        QQuickItem *second = page.tile(4);
        QVERIFY(second);
        QVERIFY2(
            second->mapToScene({0, second->height()}).y() <= gridBottom,
            qPrintable(QStringLiteral("%1 > %2").arg(second->mapToScene({0, second->height()}).y()).arg(gridBottom)));

        QQuickItem *tile = page.tile(0);
        QQuickItem *programRow = page.in(tile, QStringLiteral("routeRow_prg"));
        QCOMPARE(programRow->property("source").toString(), page.shell.model->name(3010));
        QVERIFY(!programRow->property("sourceTruncated").toBool());
        const int auxCount = page.shell.model->show()->auxCount();
        for (int i = 0; i < auxCount; ++i) {
            QQuickItem *row = page.in(tile, QStringLiteral("routeRow_aux%1").arg(i));
            QVERIFY2(!row->property("targetTruncated").toBool(), qPrintable(row->property("target").toString()));
        }
    }

    // The strip follows the switcher: program, preview, each aux output by its name in
    // upper case; the banner shows only while not connected; the cue tile only while a
    // scene has a cue (the cue application is offline here).
    void statusStrip()
    {
        Page page({scene(QStringLiteral("Eins"), 1)});
        QVERIFY(page.ready);
        page.shell.model->show()->setAuxName(1, QStringLiteral("Beamer links"));
        ATEMConnection *atem = page.shell.model->atem();
        atem->perform(quint16(3), SceneTransition::cut, {{1, 4}});
        const auto value = [&](const QString &tile) {
            return page.in(page.shell.find(tile), QStringLiteral("statusValue"))->property("text").toString();
        };
        QTRY_COMPARE(value(QStringLiteral("statusProgram")), page.shell.model->name(3));
        QCOMPARE(value(QStringLiteral("statusPreview")), page.shell.model->name(atem->preview().value()));
        QTRY_COMPARE(value(QStringLiteral("statusAux_1")), page.shell.model->name(4));
        const int auxCount = page.shell.model->show()->auxCount();
        QVERIFY(page.shell.find(QStringLiteral("statusAux_%1").arg(auxCount - 1)));
        QVERIFY(!page.shell.find(QStringLiteral("statusAux_%1").arg(auxCount)));
        QCOMPARE(page.in(page.shell.find(QStringLiteral("statusAux_1")), QStringLiteral("statusLabel"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("BEAMER LINKS"));
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("connectionBanner"))));
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("rolavoStatusTile"))));
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("keysHint"))));

        QList<ShowScene> scenes = page.shell.model->show()->scenes();
        scenes[0].rolavoCue = QStringLiteral("c1");
        scenes[0].rolavoTitle = QStringLiteral("Intro");
        page.shell.model->show()->setScenes(scenes);
        QVERIFY(page.shell.settle());
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("rolavoStatusTile"))));
        QCOMPARE(page.shell.find(QStringLiteral("rolavoValue"))->property("text").toString(),
                 QStringLiteral("nicht erreichbar"));
        // The cue row on the tile, titled "Rolavo" with the stored title; no chooser.
        auto *cueRow = page.in(page.tile(0), QStringLiteral("routeRow_po"));
        QVERIFY(cueRow);
        QCOMPARE(cueRow->property("source").toString(), QStringLiteral("Intro"));
        QVERIFY(!cueRow->property("chooser").toBool());

        atem->disconnect();
        QTRY_VERIFY(visibleIn(page.shell.find(QStringLiteral("connectionBanner"))));
        QCOMPARE(page.shell.find(QStringLiteral("bannerText"))->property("text").toString(),
                 QStringLiteral("Kein Mischer verbunden – oben rechts auswählen."));
        QCOMPARE(value(QStringLiteral("statusProgram")), QStringLiteral("–"));
    }

    // What a tile says about the fire: the scene fired last is marked (of two live
    // tiles, the one taken); without the switcher a scene with a cue says that only its
    // cue can start, and the press says it too.
    void tileMarks()
    {
        ShowScene cue = scene(QStringLiteral("Mit Cue"), 2);
        cue.rolavoCue = QStringLiteral("opener");
        ShowScene same = scene(QStringLiteral("Gleich"), 2);
        same.col = 1;
        Page page({cue, same});
        QVERIFY(page.ready);
        AppModel *model = page.shell.model;
        QSignalSpy noted(model, &AppModel::fireNoted);
        page.shell.click(page.tile(1));
        QTRY_VERIFY(page.tile(0)->property("live").toBool() && page.tile(1)->property("live").toBool());
        QTRY_VERIFY(visibleIn(page.in(page.tile(1), QStringLiteral("lastFiredMark"))));
        QVERIFY(!visibleIn(page.in(page.tile(0), QStringLiteral("lastFiredMark"))));
        QVERIFY(!visibleIn(page.in(page.tile(0), QStringLiteral("cueOnlyBadge"))));

        model->atem()->disconnect();
        QTRY_VERIFY(visibleIn(page.in(page.tile(0), QStringLiteral("cueOnlyBadge"))));
        QVERIFY(!visibleIn(page.in(page.tile(1), QStringLiteral("cueOnlyBadge"))));
        QVERIFY(!visibleIn(page.in(page.tile(1), QStringLiteral("lastFiredMark"))));
        page.shell.click(page.tile(0));
        QTRY_COMPARE(noted.count(), 1);
        QCOMPARE(noted.first().at(0).toString(), QStringLiteral("Nur Cue – Mischer nicht verbunden"));
        QVERIFY(page.tile(0)->property("warning").toString().startsWith(u"Nur Cue – Mischer nicht verbunden"));
        // No cue server here: the cue's own outcome follows on the tile.
        QTRY_COMPARE(page.tile(0)->property("warning").toString(),
                     QStringLiteral(
                         "Nur Cue – Mischer nicht verbunden\nCue „opener“ nicht gestartet – Rolavo nicht erreichbar"));
        QCOMPARE(page.tile(0)->property("warningTone").toString(), QStringLiteral("fail"));

        // On the button face the note never covers the scene's name.
        page.shell.view->setShowButtonsOnly(true);
        QVERIFY(page.shell.settle());
        QQuickItem *tile = page.tile(0);
        QQuickItem *band = page.in(tile, QStringLiteral("warningBand"));
        QQuickItem *title = page.in(tile, QStringLiteral("faceTitle"));
        QVERIFY(visibleIn(band) && visibleIn(title));
        const qreal titleBottom = title->mapToItem(tile, QPointF(0, title->height())).y();
        QVERIFY2(titleBottom <= band->y() + 0.5, qPrintable(QStringLiteral("%1 > %2").arg(titleBottom).arg(band->y())));
    }

    // The switcher vanishes: the strip keeps its last values, grey and marked with when
    // they were last current; the tiles look off; a key or click that cannot fire
    // still says so on the page. When the switcher is back, so is the strip, and the
    // page says it.
    void linkLoss()
    {
        Page page({scene(QStringLiteral("Eins"), 1), scene(QStringLiteral("Zwei"), 2),
                   scene(QStringLiteral("Leer"), std::nullopt)});
        QVERIFY(page.ready);
        AppModel *model = page.shell.model;
        ATEMConnection *atem = model->atem();
        const auto strip = [&](const QString &tile, const char *what) {
            return page.in(page.shell.find(tile), QStringLiteral("statusValue"))->property(what);
        };
        const auto note = [&] {
            auto *n = page.shell.find(QStringLiteral("showNote"));
            return n && n->property("opacity").toReal() > 0
                       ? page.in(n, QStringLiteral("noteText"))->property("text").toString()
                       : QString();
        };
        atem->perform(quint16(3), SceneTransition::cut, {{1, 4}});
        QTRY_COMPARE(strip(QStringLiteral("statusProgram"), "text").toString(), model->name(3));
        QTRY_COMPARE(strip(QStringLiteral("statusAux_1"), "text").toString(), model->name(4));
        // A take changes the tiles' texts; it makes no tile anew.
        const QPointer<QQuickItem> auxTile = page.shell.find(QStringLiteral("statusAux_1"));
        atem->perform(quint16(2), SceneTransition::cut, {{1, 3}});
        QTRY_COMPARE(strip(QStringLiteral("statusAux_1"), "text").toString(), model->name(3));
        QCOMPARE(strip(QStringLiteral("statusProgram"), "text").toString(), model->name(2));
        QCOMPARE(page.shell.find(QStringLiteral("statusAux_1")), auxTile.data());
        atem->perform(quint16(3), SceneTransition::cut, {{1, 4}});
        QTRY_COMPARE(strip(QStringLiteral("statusAux_1"), "text").toString(), model->name(4));
        const QColor current = strip(QStringLiteral("statusProgram"), "color").value<QColor>();
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("staleMark"))));
        QVERIFY(!visibleIn(page.in(page.tile(0), QStringLiteral("offWash"))));

        const QTime stopped = QTime::currentTime();
        page.sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(visibleIn(page.shell.find(QStringLiteral("staleMark"))), 10000);
        QVERIFY(page.shell.settle());
        const QString seen = page.shell.find(QStringLiteral("staleText"))->property("text").toString();
        QVERIFY(seen.startsWith(u"zuletzt gesehen "));
        // When the switcher was last heard, not when its silence was noticed (5 s later).
        const QTime heard = QTime::fromString(seen.mid(16), QStringLiteral("HH:mm:ss"));
        int apart = heard.secsTo(stopped);
        apart = apart > 43200 ? apart - 86400 : apart < -43200 ? apart + 86400 : apart; // across midnight
        QVERIFY2(heard.isValid() && std::abs(apart) <= 2, qPrintable(seen));
        QCOMPARE(strip(QStringLiteral("statusProgram"), "text").toString(), model->name(3));
        QCOMPARE(strip(QStringLiteral("statusAux_1"), "text").toString(), model->name(4));
        QVERIFY(strip(QStringLiteral("statusProgram"), "color").value<QColor>() != current);
        QVERIFY(page.shell.find(QStringLiteral("statusProgram"))->property("stale").toBool());
        QCOMPARE(page.shell.find(QStringLiteral("bannerText"))->property("text").toString(),
                 QStringLiteral("Verbindung zum Mischer unterbrochen – verbinde neu …"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(visibleIn(page.in(page.tile(i), QStringLiteral("offWash"))));

        // A key, then a click: each says which scene did not go out; a scene with
        // nothing to do takes no press at all.
        QSignalSpy refused(model, &AppModel::fireRefused);
        QTest::keyClick(page.shell.window, '2');
        QTRY_COMPARE(note(), QStringLiteral("Nicht verbunden – Szene 2 nicht geschaltet"));
        page.shell.click(page.tile(0));
        QTRY_COMPARE(note(), QStringLiteral("Nicht verbunden – Szene 1 nicht geschaltet"));
        QCOMPARE(refused.count(), 2);
        page.shell.click(page.tile(2));
        QTest::keyClick(page.shell.window, '3');
        QCOMPARE(refused.count(), 2);
        // The note goes by itself.
        QTRY_COMPARE_WITH_TIMEOUT(note(), QString(), 6000);

        QVERIFY(page.sim.restart());
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 15000);
        QTRY_COMPARE(note(), ShowStatus::linkBackText());
        QVERIFY(page.shell.settle());
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("staleMark"))));
        QVERIFY(!page.shell.find(QStringLiteral("statusProgram"))->property("stale").toBool());
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("connectionBanner"))));
        // A fresh switcher: its own program, current again.
        QTRY_COMPARE(strip(QStringLiteral("statusProgram"), "text").toString(),
                     model->name(atem->program().value_or(0)));
        QCOMPARE(strip(QStringLiteral("statusProgram"), "color").value<QColor>(), current);
        QVERIFY(!visibleIn(page.in(page.tile(0), QStringLiteral("offWash"))));
        QTest::keyClick(page.shell.window, '2');
        QTRY_COMPARE(atem->program().value_or(0), quint16(2));
    }

    // Why a fire did not take shows across the tile's foot, on both faces, until the
    // next fire; the tile fires through it.
    void warningBand()
    {
        Page page({scene(QStringLiteral("Eins"), 1), scene(QStringLiteral("Stream"), 7)});
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        QQuickItem *tile = page.tile(1);
        const auto band = [&] { return visibleIn(page.in(tile, QStringLiteral("warningBand"))); };
        QVERIFY(!band());
        // The simulator has inputs 1–4: input 7 is ignored, and the tile says so.
        QTest::keyClick(page.shell.window, '2');
        QTRY_VERIFY_WITH_TIMEOUT(band(), 5000);
        const QString why = page.in(tile, QStringLiteral("warningText"))->property("text").toString();
        QVERIFY2(why.startsWith(QStringLiteral("Nicht übernommen: Stream – ")), qPrintable(why));
        QCOMPARE(tile->property("warning").toString(), why);
        page.shell.view->setShowButtonsOnly(true);
        QVERIFY(page.shell.settle());
        QVERIFY(band());
        page.shell.view->setShowButtonsOnly(false);
        QVERIFY(page.shell.settle());

        // A click on the band fires the scene under it.
        QSignalSpy settled(page.shell.model, &AppModel::fireSettled);
        page.shell.click(page.in(tile, QStringLiteral("warningBand")));
        QTRY_VERIFY(!settled.isEmpty());
        // The next fire of another scene ends the warning.
        QTest::keyClick(page.shell.window, '1');
        QTRY_COMPARE(atem->program().value_or(0), quint16(1));
        QTRY_VERIFY_WITH_TIMEOUT(!band(), 5000);
    }

    // The still on MP1 is gone after the switcher restarts: the strip counts it with its
    // button, and the tiles that put MP1 on program or an aux say so. With MP1 on air
    // "Neu laden" asks first; cancelled, nothing goes out; confirmed, the still is back
    // and the notes go.
    void missingStill()
    {
        QList<ShowScene> scenes{scene(QStringLiteral("Pause Standbild"), 3010),
                                scene(QStringLiteral("Beamer Logo"), 1, {{1, 3010}}),
                                scene(QStringLiteral("Kamera"), 2, {{0, 3020}})};
        for (int i = 0; i < scenes.size(); ++i)
            scenes[i].col = i, scenes[i].row = 0;
        Page page(scenes);
        QVERIFY(page.ready);
        AppModel *model = page.shell.model;
        StillUploader *stills = model->stills();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Pause.png"));
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(QColor(20, 90, 160));
        QVERIFY(image.save(file));
        stills->uploadImage(file, 0);
        QTRY_VERIFY_WITH_TIMEOUT(stills->uploading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!stills->uploading(), 20000);
        QVERIFY2(!stills->failed(), qPrintable(stills->message()));

        QQuickItem *strip = page.shell.find(QStringLiteral("stillsMissing"));
        QVERIFY(strip && !visibleIn(strip));
        const auto band = [&](int tile) { return visibleIn(page.in(page.tile(tile), QStringLiteral("stillBand"))); };
        QVERIFY(!band(0) && !band(1));

        QVERIFY(page.sim.restart());
        QTRY_COMPARE_WITH_TIMEOUT(model->atem()->statusKind(), int(ATEMConnection::Connected), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(visibleIn(strip), 5000);
        QVERIFY(page.shell.settle());
        QAccessible::setActive(true);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(strip);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("1 Standbild fehlt – Neu laden"));
        QCOMPARE(page.shell.find(QStringLiteral("stillsText"))->property("text").toString(),
                 QStringLiteral("1 Standbild fehlt –"));
        QQuickItem *reload = page.shell.find(QStringLiteral("stillsReload"));
        QCOMPARE(reload->property("text").toString(), QStringLiteral("Neu laden"));
        QVERIFY(reload->isEnabled());
        for (int tile : {0, 1})
            QVERIFY2(band(tile), qPrintable(QString::number(tile)));
        QVERIFY(!band(2));
        QCOMPARE(page.in(page.tile(0), QStringLiteral("stillNoteText"))->property("text").toString(),
                 QStringLiteral("Standbild fehlt auf dem Mischer"));
        // The note sits below the tile's header: name and key stay readable.
        QQuickItem *note = page.in(page.tile(1), QStringLiteral("stillBand"));
        QQuickItem *title = page.in(page.tile(1), QStringLiteral("faceTitle"));
        QVERIFY(note->mapToScene({0, 0}).y() >= title->mapToScene({0, title->height()}).y());
        if (!qEnvironmentVariableIsEmpty("ORVELLA_SHOT"))
            page.shell.window->grabWindow().save(qEnvironmentVariable("ORVELLA_SHOT"));

        // MP1 on program: the button asks.
        QTest::keyClick(page.shell.window, '1');
        QTRY_COMPARE(model->atem()->program().value_or(0), quint16(3010));
        page.shell.click(reload);
        QObject *ask = nullptr;
        QTRY_VERIFY((ask = page.shell.find<QObject>(QStringLiteral("stillReloadAsk")))
                    && ask->property("opened").toBool());
        QCOMPARE(ask->property("title").toString(), QStringLiteral("Standbild auf Sendung ersetzen?"));
        QCOMPARE(page.shell.find(QStringLiteral("stillReloadQuestion"))->property("text").toString(),
                 QStringLiteral("Media Player 1 ist gerade auf Sendung (Program). Das Standbild jetzt neu laden?"));
        page.shell.click(page.shell.find(QStringLiteral("stillReloadCancel")));
        QTRY_VERIFY(!ask->property("visible").toBool());
        QTest::qWait(200);
        QVERIFY(!stills->reloading());
        QCOMPARE(stills->missingCount(), 1);

        page.shell.click(reload);
        QTRY_VERIFY(ask->property("opened").toBool());
        page.shell.click(page.shell.find(QStringLiteral("stillReloadConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(stills->reloading() || stills->missingCount() == 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!stills->reloading(), 20000);
        QCOMPARE(stills->message(), QStringLiteral("1 Standbild neu geladen."));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleIn(strip), 5000);
        QVERIFY(!band(0) && !band(1));
        QTRY_COMPARE(page.in(page.shell.find(QStringLiteral("showNote")), QStringLiteral("noteText"))
                         ->property("text")
                         .toString(),
                     QStringLiteral("1 Standbild neu geladen."));
    }

    // No scenes: the hint instead of the grid; toolbar and strip stay.
    void emptyShow()
    {
        Page page({}, false);
        QVERIFY(page.ready);
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("emptyHint"))));
        QVERIFY(!visibleIn(page.shell.find(QStringLiteral("showGrid"))));
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("showToolbar"))));
        QVERIFY(visibleIn(page.shell.find(QStringLiteral("statusStrip"))));
    }

    // A scene at a huge row: the page lays out a bounded grid with that scene in its
    // last row, on screen, and scenes without a place get one when the page shows.
    void hugeRow()
    {
        ShowScene far = scene(QStringLiteral("Weit weg"), 1), first = scene(QStringLiteral("Erste"), 2),
                  loose = scene(QStringLiteral("Ohne Platz"), 3);
        far.col = 1, far.row = 200'000'000, first.col = 0, first.row = 0;
        Page page({first, far, loose}, false);
        QVERIFY(page.ready);
        QCOMPARE(page.shell.model->show()->scene(loose.id)->col, std::optional<int>(1));
        QCOMPARE(page.shell.model->show()->scene(loose.id)->row, std::optional<int>(0));
        QCOMPARE(page.shell.model->show()->scene(far.id)->row, std::optional<int>(200'000'000));
        auto *block = page.shell.find(QStringLiteral("gridBlock"));
        QVERIFY(block->childItems().size() < 4 * 40 + 10);
        // The last row, scrolled into view.
        QMetaObject::invokeMethod(page.shell.find(QStringLiteral("gridView")), "positionViewAtEnd");
        QVERIFY(page.shell.settle());
        QQuickItem *tile = page.tile(2);
        QVERIFY(tile);
        QCOMPARE(tile->property("title").toString(), QStringLiteral("Weit weg"));
        QVERIFY(visibleIn(tile));
        QVERIFY(tile->mapToItem(block, {0, tile->height()}).y() <= block->height());
        QVERIFY(page.cell(1, 200'000'000));
    }

    // A long show: only the rows on screen are built and reused while scrolling;
    // scrolled to its end the keys still fire the first scenes of the show order, and
    // in arrange mode a tile held at the bottom edge scrolls the grid and is dropped on
    // the place beneath.
    void longShow()
    {
        QList<ShowScene> list;
        for (int i = 0; i < 400; ++i) {
            ShowScene s = scene(QStringLiteral("Szene %1").arg(i + 1), programs[i % 9]);
            s.col = i % 4;
            s.row = i / 4;
            list.append(s);
        }
        Page page(list);
        QVERIFY(page.ready);
        ATEMConnection *atem = page.shell.model->atem();
        auto *grid = page.shell.find(QStringLiteral("gridView"));
        QQuickItem *block = page.shell.find(QStringLiteral("gridBlock"));
        QVERIFY(grid && block && grid->property("interactive").toBool());
        const auto built = [&] { return block->childItems().size(); };
        // The row past the bottom edge comes once the window has shown its first frame,
        // so a slow scroll shows no gap.
        const auto rowBeyond = [&] {
            const QList<QQuickItem *> rows = block->childItems();
            return std::any_of(rows.begin(), rows.end(), [&](QQuickItem *row) {
                return row->isVisible() && row->mapToItem(grid, QPointF(0, 0)).y() >= grid->height();
            });
        };
        QTRY_VERIFY(rowBeyond());
        const qsizetype atStart = built();
        QVERIFY2(atStart < 4 * 16, qPrintable(QString::number(atStart)));
        QVERIFY(!page.tile(399));

        // Scrolled down half a screen at a time, the places leaving the top are reused
        // at the bottom.
        while (!grid->property("atYEnd").toBool()) {
            grid->setProperty("contentY", grid->property("contentY").toReal() + grid->height() / 2);
            QVERIFY(page.shell.settle());
        }
        QQuickItem *last = page.tile(399);
        QVERIFY(last && visibleIn(last));
        QCOMPARE(last->property("title").toString(), QStringLiteral("Szene 400"));
        QVERIFY2(built() <= atStart + 8, qPrintable(QString::number(built())));
        for (int number : {0, 1}) {
            atem->perform(quint16(3010), SceneTransition::cut, {});
            QTRY_COMPARE(atem->program().value_or(0), quint16(3010));
            QTest::keyClick(page.shell.window, char('1' + number));
            QTRY_COMPARE(atem->program().value_or(0), programs[number]);
        }

        page.shell.view->setArranging(true);
        QMetaObject::invokeMethod(grid, "positionViewAtBeginning");
        QVERIFY(page.shell.settle());
        QQuickItem *edge = page.shell.find(QStringLiteral("scrollEdgeDown"));
        QVERIFY(visibleIn(edge));
        const ShowScene first = list.first();
        QMimeData mime;
        mime.setText(QStringLiteral("scene:") + first.id.toString(QUuid::WithoutBraces).toUpper());
        const QPointF p = edge->mapToScene({edge->width() / 2, edge->height() / 2});
        QDragEnterEvent enter(p.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.shell.window, &enter);
        QVERIFY(enter.isAccepted());
        QTRY_VERIFY(grid->property("contentY").toReal() > 2 * grid->height());
        QDropEvent drop(p, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.shell.window, &drop);
        QVERIFY(drop.isAccepted());
        const QPointF inContent = grid->mapFromScene(p) + QPointF(0, grid->property("contentY").toReal());
        const int cellHeight = qRound(grid->property("cellHeight").toReal());
        const int rowBeneath = int(inContent.y()) / cellHeight;
        const ShowScene moved = page.shell.model->show()->scene(first.id).value();
        QVERIFY2(moved.row.value_or(0) > 4, qPrintable(QString::number(moved.row.value_or(-1))));
        QVERIFY(std::abs(moved.row.value_or(0) - rowBeneath) <= 1);
    }

    // Every control of the page a screen reader meets has a name: tiles by title,
    // choosers and toolbar controls by their text or tooltip, status tiles by label
    // and value.
    void accessibleNames()
    {
        Page page(tenScenes());
        QVERIFY(page.ready);
        QAccessible::setActive(true);
        for (bool arranging : {false, true}) {
            page.shell.view->setArranging(arranging);
            QVERIFY(page.shell.settle());
            QStringList nameless, names;
            const QSet<QAccessible::Role> interactive{
                QAccessible::Button,  QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
                QAccessible::SpinBox, QAccessible::MenuItem, QAccessible::PageTab,     QAccessible::EditableText,
                QAccessible::Slider,  QAccessible::Link};
            std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
                if (!node || depth > 60)
                    return;
                const QString name = node->text(QAccessible::Name);
                if (!node->state().invisible) {
                    if (interactive.contains(node->role()) && name.trimmed().isEmpty())
                        nameless << QStringLiteral("%1 (%2)")
                                        .arg(int(node->role()))
                                        .arg(node->object() ? node->object()->objectName() : QString());
                    names << name;
                }
                for (int i = 0; i < node->childCount(); ++i)
                    walk(node->child(i), depth + 1);
            };
            walk(QAccessible::queryAccessibleInterface(page.shell.window), 0);
            QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u", ")));
            // The walk reached the page.
            QVERIFY(names.contains(QStringLiteral("Szene C")));
            QVERIFY(names.contains(QStringLiteral("PROGRAM · ")
                                   + page.shell.model->name(page.shell.model->atem()->program().value())));
            QVERIFY(names.contains(arranging ? QStringLiteral("Fertig") : QStringLiteral("Kacheln anordnen")));
            if (!arranging)
                QVERIFY(names.contains(QStringLiteral("Eingang für diese Zeile wählen")));
        }
    }
};

ORVELLA_UI_TEST_MAIN(TestUiShow)
#include "tst_ui_show.moc"
