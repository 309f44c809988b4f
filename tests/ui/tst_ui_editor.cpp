// The editor page in the window: drops onto slots, headers and media players sent as
// real drag events, the context menus, renaming, aux names, typing into a card's name
// field while the show saves, names that follow the switcher, and an accessible name
// on every control.

#include "RolavoClient.h"
#include "ShowFile.h"
#include "UiFixture.h"

#include <QAccessible>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace {

// Reads the show back from disk instead of from the model, so a test that compares with it also
// proves that the save has happened. A file that cannot be opened or parsed gives an empty object;
// lookups such as scenes, element 0, program then end in default values and the comparison fails
// without a crash.
QJsonObject showFile(AppModel *model)
{
    QFile f(model->show()->fileURL());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString text(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Drags `mime` onto the middle of `item` (enter, move, drop); whether the drop was taken.
bool dropOn(QQuickWindow *window, QQuickItem *item, QMimeData *mime)
{
    // Events sent to the window carry scene coordinates, so the item's centre is mapped first. The
    // item must lie inside the window and be uncovered there, or the drag meets something else.
    const QPoint p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // The order matters: Qt Quick decides on enter and move which drop areas take part, and a drop
    // without an enter before it reaches none of them. sendEvent delivers directly, so the
    // handlers have run by the time each call returns.
    QDragEnterEvent enter(p, Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(p, Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(p, Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    const bool taken = drop.isAccepted();
    // Ends the life of the payload here, after the last event that points to it. Callers hand over
    // a fresh QMimeData for each call and must not use it again.
    delete mime;
    return taken;
}

// Wraps one of the editor's text payloads, such as "atemsrc:2", "rolavocue:c-9" or "scene:" and an
// id. The caller owns the result; passing it to dropOn hands that ownership on.
QMimeData *textData(const QString &payload)
{
    auto *m = new QMimeData;
    m->setText(payload);
    return m;
}

// Makes a payload like that of a file dragged in from outside: one local file as a URL. Ownership
// works as for textData.
QMimeData *fileData(const QString &path)
{
    auto *m = new QMimeData;
    m->setUrls({QUrl::fromLocalFile(path)});
    return m;
}

// Clicks the middle of the item in window coordinates. An item scrolled out of sight would not be
// hit, so this suits only items that are on screen.
void rightClick(QQuickWindow *window, QQuickItem *item)
{
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::RightButton, {}, p.toPoint());
}

// The entries of an open menu, as the operator reads them (visible ones only).
QList<QQuickItem *> menuItems(QObject *menu)
{
    QList<QQuickItem *> out;
    const int n = menu->property("count").toInt();
    for (int i = 0; i < n; ++i) {
        QQuickItem *item = nullptr;
        // The menu is known here only as a QObject, so itemAt is called by name. Menu and test
        // live in one thread, so the call is direct and item is set when it returns; it stays null
        // if the call fails.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        // Rows without a text property and hidden entries are left out, so a position in the
        // result need not be the index in the menu.
        if (item && item->isVisible() && item->metaObject()->indexOfProperty("text") >= 0)
            out.append(item);
    }
    return out;
}

// Keeps the menu's own order, so comparing the whole list or its end checks the order of the
// entries too. The menu must not be null.
QStringList menuTexts(QObject *menu)
{
    QStringList out;
    for (QQuickItem *item : menuItems(menu))
        out << item->property("text").toString();
    return out;
}

// Chooses the visible entry with that text in an open menu.
bool choose(Shell &shell, QObject *menu, const QString &entry)
{
    // Looks for the exact text among the visible entries and settles the window before the click,
    // so that the click meets the entry at its final place. Without a match nothing is clicked and
    // the result is false, which the tests wrap in QVERIFY.
    for (QQuickItem *item : menuItems(menu)) {
        if (item->property("text").toString() == entry) {
            shell.settle();
            shell.click(item);
            return true;
        }
    }
    return false;
}

bool connectTo(Shell &shell, const QString &address)
{
    // This call only begins the connection. The wait below keeps the event loop running for up to
    // 10 s until the status is Connected, then settles the window; false means that one of the two
    // did not happen.
    shell.model->atem()->connectTo(address);
    return QTest::qWaitFor([&] { return shell.model->atem()->statusKind() == ATEMConnection::Connected; }, 10000)
           && shell.settle();
}

} // namespace

class TestUiEditor : public QObject
{
    Q_OBJECT

    QQuickItem *card(Shell &shell, int index) { return shell.find(QStringLiteral("sceneCard_%1").arg(index)); }
    // Object names such as nameField or actionsMenuButton repeat from card to card, so a search
    // has to start at the card or slot that is meant.
    QQuickItem *in(QQuickItem *root, const QString &name) { return Shell::findIn<QQuickItem>(root, name); }

private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // show or the preferences of the one before.
    void init() { clearShowAndPreferences(); }

    // The program slot takes sources below 7000 and refuses the rest with the orange
    // text for 2.0 s; malformed payloads are refused without a word.
    void programDrops_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("program"); // −1: none
        QTest::addColumn<bool>("rejected");
        QTest::newRow("input") << "atemsrc:2" << true << 2 << false;
        QTest::newRow("media player") << "atemsrc:3010" << true << 3010 << false;
        QTest::newRow("program output") << "atemsrc:10010" << false << -1 << true;
        QTest::newRow("7000") << "atemsrc:7000" << false << -1 << true;
        QTest::newRow("empty") << "atemsrc:" << false << -1 << false;
        QTest::newRow("too large") << "atemsrc:65536" << false << -1 << false;
        QTest::newRow("letters") << "atemsrc:zwei" << false << -1 << false;
        QTest::newRow("a scene") << "scene:" + uuidText(QUuid::createUuid()) << false << -1 << false;
    }
    void programDrops()
    {
        QFETCH(QString, payload);
        QFETCH(bool, taken);
        QFETCH(int, program);
        QFETCH(bool, rejected);
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QQuickItem *slot = in(card(shell, 0), QStringLiteral("programSlot"));
        QVERIFY(slot);
        QCOMPARE(dropOn(shell.window, slot, textData(payload)), taken);
        const auto stored = shell.model->show()->scenes().at(0).program;
        QCOMPARE(stored ? int(*stored) : -1, program);
        QCOMPARE(slot->property("rejected").toBool(), rejected);
        QQuickItem *hint = in(slot, QStringLiteral("slotHint"));
        if (program < 0) {
            QCOMPARE(text(hint), rejected ? QStringLiteral("Diese Quelle geht nicht auf Program")
                                          : QStringLiteral("Quelle hierher ziehen"));
        } else {
            QVERIFY(!hint->isVisible());
            QCOMPARE(text(in(slot, QStringLiteral("chipName"))), shell.model->name(program));
            QCOMPARE(showFile(shell.model).value("scenes").toArray().at(0).toObject().value("program").toInt(),
                     program);
        }
        if (rejected)
            QTRY_COMPARE_WITH_TIMEOUT(text(hint), QStringLiteral("Quelle hierher ziehen"), 4000);
    }

    // Aux and cue slots, the chip drag-out copy, clearing, and the header reorder.
    void slotsAndReorder()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.model->show()->addScene();
        shell.model->show()->addScene();
        QVERIFY(shell.settle());
        QQuickItem *first = card(shell, 0);
        QQuickItem *aux1 = in(first, QStringLiteral("auxSlot_1"));
        QVERIFY(aux1);
        QVERIFY(dropOn(shell.window, aux1, textData(QStringLiteral("atemsrc:10010"))));
        QCOMPARE(shell.model->show()->scenes().at(0).aux, (QMap<int, quint16>{{1, 10010}}));
        // The cue slot takes only cues.
        QQuickItem *cueSlot = in(first, QStringLiteral("cueSlot"));
        QVERIFY(!dropOn(shell.window, cueSlot, textData(QStringLiteral("atemsrc:2"))));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoCue, std::nullopt);
        QVERIFY(dropOn(shell.window, cueSlot, textData(QStringLiteral("rolavocue:c-9"))));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoCue, std::optional<QString>(QStringLiteral("c-9")));
        QVERIFY(shell.settle());
        QCOMPARE(text(in(cueSlot, QStringLiteral("cueText"))), QStringLiteral("Cue"));
        shell.click(in(cueSlot, QStringLiteral("cueClear")));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoCue, std::nullopt);
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoTitle, std::nullopt);

        // Clearing the aux slot brings back the hint.
        QVERIFY(shell.settle());
        shell.click(in(aux1, QStringLiteral("slotClear")));
        QVERIFY(shell.model->show()->scenes().at(0).aux.isEmpty());
        QVERIFY(in(aux1, QStringLiteral("slotHint"))->isVisible());

        // The third scene's handle dropped on the first card's body (its program slot,
        // which keeps its value): it moves to the front.
        const QList<ShowScene> before = shell.model->show()->scenes();
        QVERIFY(dropOn(shell.window, in(first, QStringLiteral("programSlot")),
                       textData(QStringLiteral("scene:") + uuidText(before.at(2).id))));
        QCOMPARE(shell.model->show()->scenes().at(0).id, before.at(2).id);
        QCOMPARE(shell.model->show()->scenes().at(1).id, before.at(0).id);
        QCOMPARE(shell.model->show()->scenes().at(1).program, before.at(0).program);
        // Its own header: accepted, nothing moves; garbage: refused.
        QVERIFY(shell.settle());
        QQuickItem *front = in(card(shell, 0), QStringLiteral("nameField"));
        QVERIFY(dropOn(shell.window, front, textData(QStringLiteral("scene:") + uuidText(before.at(2).id))));
        QVERIFY(!dropOn(shell.window, front, textData(QStringLiteral("scene:nonsense"))));
        QCOMPARE(shell.model->show()->scenes().at(0).id, before.at(2).id);
    }

    // The handle moves its card whichever way it is dragged: up or down it used to
    // scroll the cards instead, and only a sideways drag started the card's drag.
    void handleDragsAnyWay_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("dx");
        QTest::newRow("up") << -60 << 0;
        QTest::newRow("down") << 60 << 0;
        QTest::newRow("sideways") << 0 << -60;
    }
    void handleDragsAnyWay()
    {
        QFETCH(int, dy);
        QFETCH(int, dx);
        Shell shell;
        QList<ShowScene> list;
        for (int i = 0; i < 30; ++i)
            list.append(ShowScene(QStringLiteral("Szene %1").arg(i + 1), QStringLiteral("video.fill"), 0));
        shell.model->show()->setScenes(list);
        shell.window->resize(1000, 700);
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        auto *grid = shell.find(QStringLiteral("cardGrid"));
        // From the middle, so the grid could scroll either way.
        grid->setProperty("contentY", grid->property("contentY").toReal() + 600);
        QVERIFY(shell.settle());
        const qreal scrolled = grid->property("contentY").toReal();
        QQuickItem *cardAtMiddle = nullptr;
        for (int i = 0; i < 30 && !cardAtMiddle; ++i)
            if (QQuickItem *c = card(shell, i); c && c->mapToItem(grid, QPointF(0, 0)).y() > grid->height() / 3)
                cardAtMiddle = c;
        QVERIFY(cardAtMiddle);
        QQuickItem *handle = in(cardAtMiddle, QStringLiteral("dragHandle"));
        QObject *drag = in(cardAtMiddle, QStringLiteral("handleDrag"));
        QVERIFY(handle && drag);
        const QPoint start = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
        QTest::mousePress(shell.window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 6; ++step) {
            QTest::qWait(16);
            QTest::mouseMove(shell.window, start + QPoint(dx * step / 6, dy * step / 6));
        }
        QTRY_VERIFY(drag->property("dragging").toBool());
        QCOMPARE(grid->property("contentY").toReal(), scrolled);
        QTest::mouseRelease(shell.window, Qt::LeftButton, {}, start + QPoint(dx, dy));
        // Afterwards the grid scrolls again as before.
        QTRY_VERIFY(grid->property("interactive").toBool());
    }

    // Right click on a slot: the catalogue by long name (program: below 7000 only),
    // "Leeren" only when the slot has a value.
    void slotMenus()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QQuickItem *program = in(card(shell, 0), QStringLiteral("programSlot"));
        rightClick(shell.window, program);
        QObject *menu = shell.find<QObject>(QStringLiteral("slotMenu"));
        QVERIFY(menu);
        // The menu counts as opened only once its enter transition has ended, so the test waits
        // for that before it reads or clicks entries.
        QTRY_VERIFY(menu->property("opened").toBool());
        QStringList entries = menuTexts(menu);
        QVERIFY(entries.contains(QStringLiteral("Eingang 1")));
        QVERIFY(entries.contains(QStringLiteral("Media Player 2")));
        // These two sources must be missing here and present in the aux menu at the end of the
        // test. The two checks together show that the filter depends on the kind of slot.
        QVERIFY(!entries.contains(QStringLiteral("Program")));
        QVERIFY(!entries.contains(QStringLiteral("Multiview")));
        QVERIFY(!entries.contains(QStringLiteral("Leeren")));
        QVERIFY(choose(shell, menu, QStringLiteral("Eingang 3")));
        QCOMPARE(shell.model->show()->scenes().at(0).program, std::optional<quint16>(3));
        // The next right click must not come while the menu is still open, since the popup could
        // take the click in place of the slot.
        QTRY_VERIFY(!menu->property("opened").toBool());

        rightClick(shell.window, program);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The slot has a value now, so the clearing entry appears, and it has to be the last one.
        QVERIFY(menuTexts(menu).endsWith(QStringLiteral("Leeren")));
        QVERIFY(choose(shell, menu, QStringLiteral("Leeren")));
        QCOMPARE(shell.model->show()->scenes().at(0).program, std::nullopt);

        QQuickItem *aux = in(card(shell, 0), QStringLiteral("auxSlot_0"));
        rightClick(shell.window, aux);
        QObject *auxMenu = nullptr;
        // The program slot has a menu of the same name, so the search starts at the aux slot. It
        // is repeated inside the wait, which allows for a menu that is made only after the click.
        QTRY_VERIFY((auxMenu = Shell::findIn<QObject>(aux, QStringLiteral("slotMenu")))
                    && auxMenu->property("opened").toBool());
        entries = menuTexts(auxMenu);
        QVERIFY(entries.contains(QStringLiteral("Program")));
        QVERIFY(entries.contains(QStringLiteral("Multiview")));
    }

    // The actions menu: a colour by name, duplicate, move, delete.
    void cardActions()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.model->show()->addScene();
        QVERIFY(shell.settle());
        auto openActions = [&](int index) -> QObject * {
            shell.settle();
            shell.click(in(card(shell, index), QStringLiteral("actionsMenuButton")));
            QObject *menu = Shell::findIn<QObject>(card(shell, index), QStringLiteral("actionsMenu"));
            return QTest::qWaitFor([&] { return menu && menu->property("opened").toBool(); }, 3000) ? menu : nullptr;
        };
        QObject *menu = openActions(0);
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu),
                 QStringList({"Farbe", "Blau", "Lila", "Türkis", "Grün", "Orange", "Pink", "Grau", "Duplizieren",
                              "Nur im Editor (Tasten bleiben)", "Nach vorne", "Nach hinten", "Szene löschen"}));
        QVERIFY(choose(shell, menu, QStringLiteral("Pink")));
        QCOMPARE(shell.model->show()->scenes().at(0).color, 5);

        const QString firstName = shell.model->show()->scenes().at(0).name;
        QVERIFY(choose(shell, openActions(0), QStringLiteral("Duplizieren")));
        QCOMPARE(shell.model->show()->scenes().size(), 3);
        QCOMPARE(shell.model->show()->scenes().at(1).name, firstName + QStringLiteral(" Kopie"));
        QVERIFY(choose(shell, openActions(1), QStringLiteral("Nach hinten")));
        QCOMPARE(shell.model->show()->scenes().at(2).name, firstName + QStringLiteral(" Kopie"));
        QVERIFY(choose(shell, openActions(2), QStringLiteral("Szene löschen")));
        QCOMPARE(shell.model->show()->scenes().size(), 2);
        QVERIFY(shell.settle());
        QVERIFY(!card(shell, 2));
        // "Neue Szene" adds a card.
        shell.click(shell.find(QStringLiteral("newSceneButton")));
        QCOMPARE(shell.model->show()->scenes().size(), 3);
        QCOMPARE(shell.model->show()->scenes().at(2).name, QStringLiteral("Szene 3"));
    }

    // Each card shows its tile's key on the show page (the show order, by place in the
    // grid), not its place among the cards; "·" and the place from the tenth on. Moving a
    // card in the editor leaves the keys alone, and its menu says so.
    void cardKeyBadges()
    {
        Shell shell;
        QList<ShowScene> list;
        for (int i = 0; i < 10; ++i) {
            ShowScene s(QStringLiteral("S%1").arg(i), QStringLiteral("video.fill"), 0);
            // Placed backwards: the first card is the last tile.
            s.col = (9 - i) % 4;
            s.row = (9 - i) / 4;
            list.append(s);
        }
        shell.model->show()->setScenes(list);
        shell.window->resize(1600, 1200);
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        const auto label = [&](int index) {
            QQuickItem *b = in(card(shell, index), QStringLiteral("cardKeyBadge"));
            return b ? b->property("label").toString() : QStringLiteral("<none>");
        };
        QCOMPARE(label(0), QStringLiteral("· 10"));
        QCOMPARE(label(1), QStringLiteral("9"));
        QCOMPARE(label(9), QStringLiteral("1"));
        QCOMPARE(QAccessible::queryAccessibleInterface(in(card(shell, 9), QStringLiteral("cardKeyBadge")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Show-Seite: Taste 1 · Kachel 1 – die Reihenfolge dort ändert „Kacheln anordnen“"));

        // "Nach hinten" on the card of key 9: the card moves, its key stays.
        shell.click(in(card(shell, 1), QStringLiteral("actionsMenuButton")));
        QObject *menu = Shell::findIn<QObject>(card(shell, 1), QStringLiteral("actionsMenu"));
        QTRY_VERIFY(menu && menu->property("opened").toBool());
        QVERIFY(menuTexts(menu).contains(QStringLiteral("Nur im Editor (Tasten bleiben)")));
        QVERIFY(choose(shell, menu, QStringLiteral("Nach hinten")));
        QCOMPARE(shell.model->show()->scenes().at(2).name, QStringLiteral("S1"));
        QVERIFY(shell.settle());
        QCOMPARE(label(2), QStringLiteral("9"));
        QCOMPARE(label(1), QStringLiteral("8"));
        // Placed elsewhere on the show page, the card follows at once.
        shell.model->show()->place(list.at(0).id, 0, 0);
        QVERIFY(shell.settle());
        QCOMPARE(label(0), QStringLiteral("1"));
    }

    // The symbol menu names each symbol in German; choosing one stores its dotted name.
    void symbolMenu()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        shell.click(in(card(shell, 0), QStringLiteral("symbolMenuButton")));
        QObject *menu = Shell::findIn<QObject>(card(shell, 0), QStringLiteral("symbolMenu"));
        QTRY_VERIFY(menu && menu->property("opened").toBool());
        const QStringList entries = menuTexts(menu);
        QCOMPARE(entries.size(), 15);
        QCOMPARE(entries.first(), QStringLiteral("Sprecher"));
        for (const QString &entry : entries)
            QVERIFY2(!entry.contains(u'.'), qPrintable(entry));
        for (QQuickItem *item : menuItems(menu))
            QCOMPARE(QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name),
                     item->property("text").toString());
        QVERIFY(choose(shell, menu, QStringLiteral("Mikrofon")));
        QCOMPARE(shell.model->show()->scenes().at(0).icon, QStringLiteral("mic.fill"));
    }

    // The cards of a row sit side by side up to the layout's column count, whatever the
    // window's width: at 2282 and 2300 the sixth card once wrapped and left a hole.
    void cardRows_data()
    {
        QTest::addColumn<int>("width");
        for (int w : {760, 1280, 1600, 2282, 2300})
            QTest::addRow("%d", w) << w;
    }
    void cardRows()
    {
        QFETCH(int, width);
        Shell shell;
        // Resized before it is shown, so the first layout already happens at the width under test.
        shell.window->resize(width, 900);
        QVERIFY(shell.show());
        // With the scene of a fresh show this makes eight cards. There must be more cards than
        // columns, because the checks below look at the first card of the second row.
        for (int i = 0; i < 7; ++i)
            shell.model->show()->addScene();
        QVERIFY(shell.settle());
        auto *layout = shell.find<QObject>(QStringLiteral("editorView"))->property("layout").value<QObject *>();
        QVERIFY(layout);
        const int columns = layout->property("columns").toInt();
        QVERIFY(columns >= 1);
        const qreal top = card(shell, 0)->y();
        int first = 0;
        // Counts the cards from the front that share the first card's y. It stops at the first
        // card on another row or after the last one, so with five columns it ends at 5. A card
        // that wrapped too early would make the count smaller than the layout's own number.
        while (card(shell, first) && card(shell, first)->y() == top)
            ++first;
        QCOMPARE(first, columns);
        // The next row starts at the left again.
        QCOMPARE(card(shell, columns)->x(), card(shell, 0)->x());
        // And the row stays inside the scrolling area.
        QQuickItem *last = card(shell, columns - 1);
        QQuickItem *scroll = shell.find(QStringLiteral("cardScroll"));
        // Maps the right edge of the row's last card into the scrolling area, since the two items
        // have different coordinate systems.
        QVERIFY(last->mapToItem(scroll, QPointF(last->width(), 0)).x() <= scroll->width());
    }

    // Every keystroke saves, and the field keeps its focus and cursor meanwhile.
    void typingKeepsFocus()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QTest::qWait(200); // the page releases the focus 0.1 s after it shows
        auto *field = in(card(shell, 0), QStringLiteral("nameField"));
        shell.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(shell.window, Qt::Key_End);
        const QString start = shell.model->show()->scenes().at(0).name;
        const QString typed = QStringLiteral(" Eins");
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(shell.window, typed.at(i).toLatin1());
            const QString expected = start + typed.left(i + 1);
            QCOMPARE(shell.model->show()->scenes().at(0).name, expected);
            QCOMPARE(showFile(shell.model).value("scenes").toArray().at(0).toObject().value("name").toString(),
                     expected);
            QVERIFY(field->hasActiveFocus());
            QCOMPARE(field->property("cursorPosition").toInt(), expected.size());
            QCOMPARE(in(card(shell, 0), QStringLiteral("nameField")), field); // the same delegate
        }
        // Typing in the middle keeps the cursor where it is.
        QTest::keyClick(shell.window, Qt::Key_Home);
        QTest::keyClick(shell.window, 'X');
        QCOMPARE(field->property("cursorPosition").toInt(), 1);
        QCOMPARE(shell.model->show()->scenes().at(0).name, u'X' + start + typed);
        // Shown again, the page takes the focus away after 0.1 s.
        shell.view->setPage(Page::show);
        QVERIFY(shell.settle());
        shell.view->setPage(Page::editor); // the page is built at once
        auto *again = in(card(shell, 0), QStringLiteral("nameField"));
        again->forceActiveFocus();
        QVERIFY(again->hasActiveFocus());
        QTRY_VERIFY_WITH_TIMEOUT(!again->hasActiveFocus(), 2000);
    }

    // Return and Escape end a name edit: the text stays, the page has the keyboard, and
    // later keys rename nothing. A field without the focus shows the name's start.
    void nameEditEnds_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void nameEditEnds()
    {
        QFETCH(int, key);
        Shell shell;
        const QString longName = QStringLiteral("Willkommen „Ankommen“ in St. Jakobi mit allen Gästen");
        shell.model->show()->setScenes({ShowScene(longName, QStringLiteral("video.fill"), 0),
                                        ShowScene(QStringLiteral("Zwei"), QStringLiteral("video.fill"), 1)});
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        auto *field = in(card(shell, 0), QStringLiteral("nameField"));
        QVERIFY(field);
        // Whether the name's first character sits at the field's left edge.
        const auto startShown = [&] {
            QRectF r;
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, 0));
            return r.x() > -1;
        };
        QVERIFY(startShown());
        shell.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(shell.window, Qt::Key_End);
        QTest::keyClick(shell.window, '!');
        QCOMPARE(shell.model->show()->scenes().at(0).name, longName + u'!');
        QVERIFY(!startShown()); // typing at the end shows the end
        QTest::keyClick(shell.window, Qt::Key(key));
        QVERIFY(!field->hasActiveFocus());
        QCOMPARE(shell.window->activeFocusItem(), shell.find(QStringLiteral("cardGrid")));
        QCOMPARE(shell.model->show()->scenes().at(0).name, longName + u'!');
        QVERIFY(shell.settle());
        QVERIFY(startShown());
        // What is typed next goes into no name.
        for (char c : {'a', 'b'})
            QTest::keyClick(shell.window, c);
        QCOMPARE(shell.model->show()->scenes().at(0).name, longName + u'!');
        QCOMPARE(shell.model->show()->scenes().at(1).name, QStringLiteral("Zwei"));
        // Ctrl+Z takes the rename back.
        QTest::keyClick(shell.window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(shell.model->show()->scenes().at(0).name, longName);
    }

    // A long show: only the cards on screen are built and reused while scrolling; a
    // source or a handle held at the bottom edge scrolls the cards, a far card takes a
    // drop, and typing in a far card's name keeps the field and its cursor.
    void longShow()
    {
        Shell shell;
        QList<ShowScene> list;
        for (int i = 0; i < 300; ++i)
            list.append(ShowScene(QStringLiteral("Szene %1").arg(i + 1), QStringLiteral("video.fill"), 0));
        shell.model->show()->setScenes(list);
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        auto *grid = shell.find(QStringLiteral("cardGrid"));
        QQuickItem *content = grid->property("contentItem").value<QQuickItem *>();
        const qsizetype atStart = content->childItems().size();
        QVERIFY2(atStart < 40, qPrintable(QString::number(atStart)));
        QVERIFY(!card(shell, 299));
        // Another aux count makes every card taller or shorter: the cells follow, and the
        // view builds no more cards than before.
        for (int aux : {4, 1}) {
            shell.model->show()->setAuxCount(aux);
            QVERIFY(shell.settle());
            QTRY_COMPARE(grid->property("cellHeight").toReal(), card(shell, 0)->implicitHeight() + 16);
            QVERIFY2(content->childItems().size() <= atStart + 8,
                     qPrintable(QString::number(content->childItems().size())));
        }

        // Held at the bottom edge, a source scrolls the cards.
        QQuickItem *edge = shell.find(QStringLiteral("cardScrollDown"));
        QVERIFY(edge && edge->isVisible());
        std::unique_ptr<QMimeData> mime(textData(QStringLiteral("atemsrc:2")));
        const QPointF p = edge->mapToScene({edge->width() / 2, edge->height() / 2});
        QDragEnterEvent enter(p.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(shell.window, &enter);
        QTRY_VERIFY(grid->property("contentY").toReal() > 2 * grid->height());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(shell.window, &leave);

        // Scrolled to the end half a screen at a time, the cards are reused.
        while (!grid->property("atYEnd").toBool()) {
            grid->setProperty("contentY", grid->property("contentY").toReal() + grid->height() / 2);
            QVERIFY(shell.settle());
        }
        QVERIFY2(content->childItems().size() <= atStart + 8,
                 qPrintable(QString::number(content->childItems().size())));
        QQuickItem *last = card(shell, 299);
        QVERIFY(last && last->isVisible());
        QVERIFY(dropOn(shell.window, in(last, QStringLiteral("programSlot")), textData(QStringLiteral("atemsrc:3"))));
        QCOMPARE(shell.model->show()->scenes().at(299).program, std::optional<quint16>(3));
        const QUuid firstId = list.first().id;
        // The chip made every card taller: back to the end.
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        QVERIFY(shell.settle());
        last = card(shell, 299);
        QVERIFY(dropOn(shell.window, in(last, QStringLiteral("cardDrop")),
                       textData(QStringLiteral("scene:") + uuidText(firstId))));
        QCOMPARE(shell.model->show()->scenes().at(299).id, firstId);
        QCOMPARE(shell.model->show()->scenes().at(298).id, list.last().id);

        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        QVERIFY(shell.settle());
        QQuickItem *far = card(shell, 298);
        QVERIFY(far);
        auto *field = in(far, QStringLiteral("nameField"));
        shell.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(shell.window, Qt::Key_End);
        for (char c : {'!', '?'})
            QTest::keyClick(shell.window, c);
        QCOMPARE(shell.model->show()->scenes().at(298).name, QStringLiteral("Szene 300!?"));
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), 11);
        QCOMPARE(in(card(shell, 298), QStringLiteral("nameField")), field);
    }

    // The palette: rename and back to the switcher's name, aux names, and the names
    // note while not connected.
    void paletteNames()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QCOMPARE(text(shell.find(QStringLiteral("namesNote"))),
                 QStringLiteral("Standardnamen – echte Namen kommen vom Mischer."));
        // A slot's menu made before the rename must follow it.
        QQuickItem *program = in(card(shell, 0), QStringLiteral("programSlot"));
        rightClick(shell.window, program);
        QObject *slotMenu = nullptr;
        QTRY_VERIFY((slotMenu = Shell::findIn<QObject>(program, QStringLiteral("slotMenu")))
                    && slotMenu->property("opened").toBool());
        QVERIFY(menuTexts(slotMenu).contains(QStringLiteral("Eingang 2")));
        QMetaObject::invokeMethod(slotMenu, "close");
        // Waits for visible and not for opened: opened is already false when the exit transition
        // starts, while the popup is still there to catch the next click.
        QTRY_VERIFY(!slotMenu->property("visible").toBool());
        QQuickItem *chip = shell.find(QStringLiteral("paletteChip_2"));
        QVERIFY(chip);
        rightClick(shell.window, chip);
        QObject *menu = Shell::findIn<QObject>(chip, QStringLiteral("chipMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        // As long as the source has no name of its own there is nothing to go back to, so only
        // renaming is offered. The second entry appears after the rename below.
        QCOMPARE(menuTexts(menu), QStringList({"Umbenennen …"}));
        QVERIFY(choose(shell, menu, QStringLiteral("Umbenennen …")));
        QObject *dialog = nullptr;
        // The dialog is searched for again on each try, since it may not exist yet right after the
        // choice.
        QTRY_VERIFY((dialog = shell.find<QObject>(QStringLiteral("renameDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *field = shell.find(QStringLiteral("renameField"));
        QCOMPARE(text(field), QStringLiteral("Eingang 2"));
        QTRY_VERIFY(field->hasActiveFocus());
        // Selects the old name, so that the first typed character replaces it.
        QTest::keyClick(shell.window, Qt::Key_A, Qt::ControlModifier);
        // The spaces around the name are there on purpose: "  Buehne " has to be stored as
        // "Buehne". The letters are plain ASCII because keyClick is given one char at a time.
        for (const char c : QByteArray("  Buehne "))
            QTest::keyClick(shell.window, c);
        QTest::keyClick(shell.window, Qt::Key_Return);
        // Fully closed: a closing popup hands the focus back when its exit ends.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(shell.model->show()->sourceNames().value(2), QStringLiteral("Buehne"));
        QCOMPARE(text(Shell::findIn<QQuickItem>(chip, QStringLiteral("chipName"))), QStringLiteral("Buehne"));
        QCOMPARE(showFile(shell.model).value("sourceNames").toObject().value("2").toString(), QStringLiteral("Buehne"));
        rightClick(shell.window, program);
        // The same menu object as before the rename is opened again, so this tests that its
        // entries are updated and not merely right when first made.
        QTRY_VERIFY(slotMenu->property("opened").toBool());
        QVERIFY(menuTexts(slotMenu).contains(QStringLiteral("Buehne")));
        QVERIFY(!menuTexts(slotMenu).contains(QStringLiteral("Eingang 2")));
        QMetaObject::invokeMethod(slotMenu, "close");
        QTRY_VERIFY(!slotMenu->property("visible").toBool());

        rightClick(shell.window, chip);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menuTexts(menu), QStringList({"Umbenennen …", "Name vom Mischer verwenden"}));
        QVERIFY(choose(shell, menu, QStringLiteral("Name vom Mischer verwenden")));
        QTRY_VERIFY(!menu->property("visible").toBool());
        // Going back removes the entry from the map instead of storing an empty name. Aux names
        // behave differently, as the end of this test shows.
        QVERIFY(!shell.model->show()->sourceNames().contains(2));
        QCOMPARE(text(Shell::findIn<QQuickItem>(chip, QStringLiteral("chipName"))), QStringLiteral("Eingang 2"));

        // Aux names: every edit is stored (an empty one too), and the cards follow.
        auto *auxField = shell.find(QStringLiteral("auxNameField_0"));
        QCOMPARE(auxField->property("placeholderText").toString(), QStringLiteral("HDMI Out 1"));
        auxField->forceActiveFocus(); // below the fold of the palette
        QTRY_VERIFY(auxField->hasActiveFocus());
        for (const char c : QByteArray("Saal"))
            QTest::keyClick(shell.window, c);
        QVERIFY(auxField->hasActiveFocus());
        QCOMPARE(shell.model->show()->auxNames().value(0), QStringLiteral("Saal"));
        QVERIFY(shell.settle());
        QCOMPARE(in(card(shell, 0), QStringLiteral("auxSlot_0"))->property("title").toString(), QStringLiteral("Saal"));
        QVERIFY(auxField->hasActiveFocus());
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(shell.window, Qt::Key_Backspace);
        // Four backspaces empty "Saal". The key stays in the map with an empty string, and the
        // name shown then falls back to the default "HDMI Out 1".
        QVERIFY(shell.model->show()->auxNames().contains(0));
        QCOMPARE(shell.model->show()->auxNames().value(0), QString());
        QCOMPARE(shell.model->auxName(0), QStringLiteral("HDMI Out 1"));
    }

    // Names come from the switcher; the chips on screen follow a switcher with other
    // names without being made anew.
    void namesFollowTheSwitcher()
    {
        QTemporaryDir dir;
        auto config = [&](const QString &file, const QString &name) {
            QFile f(dir.filePath(file));
            f.open(QIODevice::WriteOnly);
            f.write(QJsonDocument(
                        QJsonObject{{"inputs",
                                     QJsonArray{QJsonObject{{"id", 1}, {"longName", name}, {"shortName", "C1"}},
                                                QJsonObject{{"id", 3010}, {"longName", "MP 1"}, {"shortName", "MP1"}}}},
                                    {"aux", QJsonArray{1}},
                                    {"mediaPlayers", QJsonArray{0}}})
                        .toJson());
            return f.fileName();
        };
        SimProcess first(
            {QStringLiteral("--config"), config(QStringLiteral("a.json"), QStringLiteral("Kamera Links"))});
        SimProcess second(
            {QStringLiteral("--config"), config(QStringLiteral("b.json"), QStringLiteral("Kamera Rechts"))});
        if (!first.ok() || !second.ok())
            QSKIP("orvella-sim did not start");
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(connectTo(shell, first.address()));
        shell.model->show()->updateScene([&] {
            ShowScene s = shell.model->show()->scenes().at(0);
            s.program = 1;
            return s;
        }());
        QVERIFY(shell.settle());
        QQuickItem *chip = shell.find(QStringLiteral("paletteChip_1"));
        QQuickItem *slotName = in(in(card(shell, 0), QStringLiteral("programSlot")), QStringLiteral("chipName"));
        QCOMPARE(text(Shell::findIn<QQuickItem>(chip, QStringLiteral("chipName"))), QStringLiteral("Kamera Links"));
        QCOMPARE(text(slotName), QStringLiteral("Kamera Links"));
        QVERIFY(!shell.find(QStringLiteral("namesNote"))->isVisible());
        QVERIFY(connectTo(shell, second.address()));
        QTRY_COMPARE(text(Shell::findIn<QQuickItem>(chip, QStringLiteral("chipName"))),
                     QStringLiteral("Kamera Rechts"));
        QCOMPARE(text(slotName), QStringLiteral("Kamera Rechts"));
        QCOMPARE(shell.find(QStringLiteral("paletteChip_1")), chip);
        // Disconnected: the names of the last connection, and the note says so.
        shell.model->atem()->disconnect();
        QTRY_VERIFY(shell.find(QStringLiteral("namesNote"))->isVisible());
        QCOMPARE(text(shell.find(QStringLiteral("namesNote"))), QStringLiteral("Namen vom letzten Verbinden."));
    }

    // An image dropped on a media player goes into the still that player shows; other
    // files and drops while not connected are refused.
    void fileDrops()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        QTemporaryDir dir;
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        const QString png = dir.filePath(QStringLiteral("Logo.png"));
        QVERIFY(image.save(png));
        const QString txt = dir.filePath(QStringLiteral("notes.txt"));
        QFile(txt).open(QIODevice::WriteOnly);
        Preferences::setCommandLine(
            {QStringLiteral("orvella"), QStringLiteral("-testNoDialogs"), QStringLiteral("true")});

        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QQuickItem *player = shell.find(QStringLiteral("mediaPlayer_3010"));
        QVERIFY(player);
        QVERIFY(!dropOn(shell.window, player, fileData(png))); // not connected
        QVERIFY(connectTo(shell, sim.address()));
        player = shell.find(QStringLiteral("mediaPlayer_3010"));
        QVERIFY(!dropOn(shell.window, player, fileData(txt)));
        QVERIFY(!dropOn(shell.window, player, textData(QStringLiteral("atemsrc:1"))));
        ATEMConnection *atem = shell.model->atem();
        QVERIFY(dropOn(shell.window, player, fileData(png)));
        const int slot = atem->mpStill().value(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(atem->uploadMessage().has_value() && !atem->uploadProgress(), 20000);
        QCOMPARE(*atem->uploadMessage(), QStringLiteral("Bild „Logo“ ist im Media Pool (Platz %1)").arg(slot + 1));
        QVERIFY(!atem->uploadFailed());
        QCOMPARE(text(shell.find(QStringLiteral("uploadStatus"))), *atem->uploadMessage());
        Preferences::clearOverrides();
    }

    // The confirmation shows the chosen picture, turned as its orientation tag says; once
    // it is in the pool the chip shows it small. The other player, whose still this
    // program did not put there, shows none, and neither does the first once another
    // still replaced its own.
    void stillPreviews()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        QTemporaryDir dir;
        // Stored landscape, tagged to be turned a quarter: shown upright.
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 60));
        const QString jpg = dir.filePath(QStringLiteral("Hochkant.jpg"));
        QImageWriter writer(jpg);
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(image));

        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QVERIFY(connectTo(shell, sim.address()));
        ATEMConnection *atem = shell.model->atem();
        QQuickItem *first = shell.find(QStringLiteral("mediaPlayer_3010"));
        QQuickItem *second = shell.find(QStringLiteral("mediaPlayer_3020"));
        QVERIFY(first && second);
        QQuickItem *firstPreview = Shell::findIn<QQuickItem>(first, QStringLiteral("stillPreview"));
        QQuickItem *secondPreview = Shell::findIn<QQuickItem>(second, QStringLiteral("stillPreview"));
        QVERIFY(firstPreview && secondPreview);
        QVERIFY(!firstPreview->isVisible() && !secondPreview->isVisible());

        QVERIFY(dropOn(shell.window, first, fileData(jpg)));
        QObject *confirm = nullptr;
        QTRY_VERIFY((confirm = shell.find<QObject>(QStringLiteral("uploadConfirm"))));
        QTRY_VERIFY(confirm->property("opened").toBool());
        QQuickItem *chosen = shell.find(QStringLiteral("confirmPreviewImage"));
        QVERIFY(chosen);
        QTRY_COMPARE(chosen->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(chosen->property("implicitHeight").toReal(), 2 * chosen->property("implicitWidth").toReal());
        QVERIFY(shell.find(QStringLiteral("confirmPreview"))->isVisible());
        QTest::keyClick(shell.window, Qt::Key_Return);
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(atem->uploadMessage().has_value() && !atem->uploadProgress(), 20000);
        QVERIFY(!atem->uploadFailed());

        const int slot = atem->mpStill().value(0, 0);
        QTRY_VERIFY(firstPreview->isVisible());
        QQuickItem *picture = Shell::findIn<QQuickItem>(first, QStringLiteral("stillPreviewImage"));
        QTRY_COMPARE(picture->property("status").toInt(), 1);
        // The video frame made small, the picture fitted into it.
        QCOMPARE(picture->property("implicitWidth").toReal(), 160.0);
        QCOMPARE(picture->property("implicitHeight").toReal(), 90.0);
        const QUrl source = picture->property("source").toUrl();
        QVERIFY(source.isLocalFile());
        QCOMPARE(QFileInfo(source.toLocalFile()).dir().absolutePath(),
                 QDir(showFolder() + QStringLiteral("/standbild-vorschau")).absolutePath());
        QVERIFY(QFileInfo(source.toLocalFile()).fileName().endsWith(QStringLiteral("-%1.png").arg(slot)));
        QVERIFY(!secondPreview->isVisible());
        if (!qEnvironmentVariableIsEmpty("ORVELLA_SHOT"))
            shell.window->grabWindow().save(qEnvironmentVariable("ORVELLA_SHOT"));

        // Another still in that slot, not through this program's uploader.
        const QByteArray foreign(64 * 4, '\0');
        QVERIFY(atem->uploadStill(foreign, QCryptographicHash::hash(foreign, QCryptographicHash::Md5), slot,
                                  QStringLiteral("Fremd")));
        QTRY_VERIFY_WITH_TIMEOUT(!atem->uploadProgress(), 20000);
        QTRY_VERIFY(!firstPreview->isVisible());
        QVERIFY(!secondPreview->isVisible());
    }

    // "Laden" in a confirmation that was open while the world changed sends nothing and
    // the status line says why; Return answers the confirmation.
    void staleConfirmation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("link down") << "stop"
                                   << "Nicht geladen: Kein Mischer verbunden.";
        QTest::newRow("link dropped and back") << "restart"
                                               << "Nicht geladen: Die Verbindung zum Mischer war unterbrochen. Bitte "
                                                  "das Bild noch einmal auf den Media Player ziehen.";
        QTest::newRow("another switcher") << "other"
                                          << "Nicht geladen: Inzwischen ist ein anderer Mischer verbunden. Bitte das "
                                             "Bild noch einmal auf den Media Player ziehen.";
        QTest::newRow("another upload") << "upload"
                                        << "Nicht geladen: Gerade läuft ein anderer Upload. Danach das Bild noch "
                                           "einmal auf den Media Player ziehen.";
    }
    void staleConfirmation()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        SimProcess sim, other;
        if (!sim.ok() || !other.ok())
            QSKIP("orvella-sim did not start");
        QTemporaryDir dir;
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 200));
        const QString png = dir.filePath(QStringLiteral("Blau.png"));
        QVERIFY(image.save(png));

        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QVERIFY(connectTo(shell, sim.address()));
        ATEMConnection *atem = shell.model->atem();
        QVERIFY(dropOn(shell.window, shell.find(QStringLiteral("mediaPlayer_3010")), fileData(png)));
        QObject *confirm = nullptr;
        QTRY_VERIFY((confirm = shell.find<QObject>(QStringLiteral("uploadConfirm"))));
        QTRY_VERIFY(confirm->property("opened").toBool());
        QVERIFY(shell.settle());

        if (change == u"stop") {
            sim.stop();
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connecting), 10000);
        } else if (change == u"restart") {
            sim.stop();
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connecting), 10000);
            QVERIFY(sim.restart());
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 15000);
        } else if (change == u"other") {
            QVERIFY(connectTo(shell, other.address()));
        } else if (change == u"upload") {
            // A full-size foreign still: it must still be on its way when Return is pressed
            // (a tiny one ended before that on a loaded machine).
            QVERIFY(
                atem->uploadStill(QByteArray(1920 * 1080 * 4, '\0'), QByteArray(16, '\1'), 3, QStringLiteral("Fremd")));
            QVERIFY(atem->uploadProgress().has_value());
        }
        QSignalSpy started(atem, &ATEMConnection::uploadProgressChanged);
        QTest::keyClick(shell.window, Qt::Key_Return);
        QTRY_VERIFY(!confirm->property("visible").toBool());
        if (line.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(atem->uploadMessage().has_value() && !atem->uploadProgress(), 20000);
            QVERIFY(atem->uploadMessage()->contains(QStringLiteral("„Blau“")));
            return;
        }
        QTRY_COMPARE(text(shell.find(QStringLiteral("uploadStatus"))), line);
        QTest::qWait(300);
        if (change != u"upload")
            QCOMPARE(started.count(), 0);
        QVERIFY(!atem->uploadMessage() || !atem->uploadMessage()->contains(QStringLiteral("Blau")));
    }

    // Stills the switcher lost: the media players' note counts them, and its button
    // loads them again; nothing goes out before the click.
    void lostStillsNoteAndReload()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        QTemporaryDir dir;
        QStringList files;
        for (const QString &name : {QStringLiteral("Logo.png"), QStringLiteral("Pause.png")}) {
            QImage image(64, 36, QImage::Format_RGB32);
            image.fill(name == u"Logo.png" ? QColor(20, 90, 160) : QColor(160, 40, 40));
            files << dir.filePath(name);
            QVERIFY(image.save(files.last()));
        }
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(connectTo(shell, sim.address()));
        StillUploader *stills = shell.model->stills();
        stills->setPool(PoolReport{});
        for (int mp = 0; mp < 2; ++mp) {
            stills->uploadImage(files[mp], mp);
            QTRY_VERIFY_WITH_TIMEOUT(stills->uploading(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!stills->uploading(), 20000);
        }
        QQuickItem *note = shell.find(QStringLiteral("missingStills"));
        QVERIFY(note && !note->isVisible());

        // The pool comes back empty, as after a power cut.
        stills->setPool(PoolReport{});
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(text(shell.find(QStringLiteral("missingStillsNote"))),
                 QStringLiteral("2 Standbilder fehlen auf dem Mischer"));
        if (!qEnvironmentVariableIsEmpty("ORVELLA_SHOT"))
            shell.window->grabWindow().save(qEnvironmentVariable("ORVELLA_SHOT"));
        stills->setPool(
            PoolReport{{stills->slotFor(0),
                        {true, stills->memory()
                                   ->stills(StillMemory::key(sim.address(), shell.model->atem()->productName()))
                                   .value(stills->slotFor(0))
                                   .md5}}});
        QTRY_COMPARE(text(shell.find(QStringLiteral("missingStillsNote"))),
                     QStringLiteral("1 Standbild fehlt auf dem Mischer"));

        // MP2 (whose still is the missing one) on an aux output: the button asks first;
        // cancelled, nothing is loaded.
        ATEMConnection *atem = shell.model->atem();
        atem->perform(std::nullopt, SceneTransition::cut, {{0, 3020}});
        QTRY_COMPARE(atem->aux().value(0), quint16(3020));
        shell.click(shell.find(QStringLiteral("reloadStills")));
        QObject *ask = nullptr;
        QTRY_VERIFY((ask = shell.find<QObject>(QStringLiteral("stillReloadAsk"))) && ask->property("opened").toBool());
        QVERIFY(shell.find(QStringLiteral("stillReloadQuestion"))
                    ->property("text")
                    .toString()
                    .startsWith(shell.model->name(3020) + QStringLiteral(" ist gerade auf Sendung (")));
        shell.click(shell.find(QStringLiteral("stillReloadCancel")));
        QTRY_VERIFY(!ask->property("visible").toBool());
        QVERIFY(!stills->reloading() && note->isVisible());
        // Off air again: the button loads at once.
        atem->perform(std::nullopt, SceneTransition::cut, {{0, 1}});
        QTRY_COMPARE(atem->aux().value(0), quint16(1));

        shell.click(shell.find(QStringLiteral("reloadStills")));
        QVERIFY(!ask->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!stills->reloading(), 20000);
        QCOMPARE(text(shell.find(QStringLiteral("uploadStatus"))), QStringLiteral("1 Standbild neu geladen."));
        QVERIFY(!note->isVisible());
    }

    // The cue palette against the simulator's cue server: the address typed and taken,
    // the playlist with its block indented, a cue set through the slot's menu (id and
    // title), the warning once the playlist no longer has it, and clearing.
    void cues()
    {
        SimProcess sim({QStringLiteral("--cues"), QStringLiteral("--cue-port"), QStringLiteral("0")});
        if (!sim.ok() || sim.cues().isEmpty())
            QSKIP("orvella-sim did not start");
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(shell.settle());
        QCOMPARE(text(shell.find(QStringLiteral("rolavoStatus"))).left(22), QStringLiteral("Rolavo läuft nicht ode"));
        auto *field = shell.find(QStringLiteral("rolavoHostField"));
        field->forceActiveFocus();
        QTest::keyClick(shell.window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : sim.cues())
            QTest::keyClick(shell.window, c.toLatin1());
        QTest::keyClick(shell.window, Qt::Key_Return);
        RolavoClient *rolavo = shell.model->rolavo();
        QCOMPARE(rolavo->host(), sim.cues());
        QTRY_VERIFY_WITH_TIMEOUT(rolavo->online() && !rolavo->cues().isEmpty(), 10000);
        QVERIFY(shell.settle());
        QVERIFY(!shell.find(QStringLiteral("rolavoStatus"))->isVisible());
        auto *opener = shell.find(QStringLiteral("cueRow_opener"));
        auto *jingle = shell.find(QStringLiteral("cueRow_news-jingle"));
        QVERIFY(opener && jingle);
        QCOMPARE(opener->childItems().first()->x(), 0.0);
        QCOMPARE(jingle->childItems().first()->x(), 16.0); // a block member
        QCOMPARE(text(Shell::findIn<QQuickItem>(opener, QStringLiteral("cueText"))), QStringLiteral("1. Opener"));

        QQuickItem *slot = in(card(shell, 0), QStringLiteral("cueSlot"));
        rightClick(shell.window, slot);
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = Shell::findIn<QObject>(slot, QStringLiteral("cueMenu")))
                    && menu->property("opened").toBool());
        QVERIFY(menuTexts(menu).contains(QStringLiteral("↳ Jingle")));
        QVERIFY(!menuTexts(menu).contains(QStringLiteral("Leeren")));
        QVERIFY(choose(shell, menu, QStringLiteral("2. Begrüßung")));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoCue, std::optional<QString>(QStringLiteral("welcome")));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoTitle, std::optional<QString>(QStringLiteral("Begrüßung")));
        QVERIFY(shell.settle());
        QCOMPARE(text(in(slot, QStringLiteral("cueText"))), QStringLiteral("2. Begrüßung"));
        QCOMPARE(in(slot, QStringLiteral("cueSymbol"))->property("symbol").toString(), QStringLiteral("waveform"));

        // A cue the playlist does not hold, while online: the stored title and the warning.
        QVERIFY(dropOn(shell.window, slot, textData(QStringLiteral("rolavocue:gone"))));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoTitle, std::nullopt);
        QVERIFY(shell.settle());
        QCOMPARE(text(in(slot, QStringLiteral("cueText"))), QStringLiteral("Cue"));
        QCOMPARE(in(slot, QStringLiteral("cueSymbol"))->property("symbol").toString(),
                 QStringLiteral("exclamationmark.triangle.fill"));

        rightClick(shell.window, slot);
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(choose(shell, menu, QStringLiteral("Leeren")));
        QCOMPARE(shell.model->show()->scenes().at(0).rolavoCue, std::nullopt);
        QVERIFY(in(slot, QStringLiteral("cueHint"))->isVisible());
    }

    // A show that cannot be written: the window says so on both pages until a retry works.
    void saveFailureBanner()
    {
        const QString folder = testHome().path() + QStringLiteral("/data/KALOMIR Orvella");
        const QString path = folder + QStringLiteral("/show.json");
        // The damaged file has to be in place before the Shell is made, so that the show finds it
        // when it starts.
        QDir().mkpath(folder);
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{damage");
        damaged.close();
        QStringList blockers;
        // Occupies the backup names from the present stamp to three beyond it, so for a stamp of
        // 100 the names 100 to 103. As long as they exist the show cannot be saved, and the margin
        // covers the time that passes until the test makes its change.
        for (qint64 s = ShowFile::stamp(); s <= ShowFile::stamp() + 3; ++s) {
            blockers << ShowFile::backupPath(path, s);
            QFile b(blockers.last());
            QVERIFY(b.open(QIODevice::WriteOnly));
            b.write("{older damage");
        }
        Shell shell;
        QVERIFY(shell.show());
        auto *banner = shell.find(QStringLiteral("saveBanner"));
        QVERIFY(!banner->isVisible());
        // The change is what triggers a save, and with it the failure that the banner reports.
        shell.model->show()->addScene();
        QVERIFY(shell.settle());
        QVERIFY(banner->isVisible());
        QCOMPARE(text(shell.find(QStringLiteral("saveBannerText"))), *shell.model->show()->saveError());
        shell.view->setPage(Page::show);
        QVERIFY(shell.settle());
        QVERIFY(banner->isVisible());
        for (const QString &b : blockers)
            QFile::remove(b);
        // Nothing else changes the show from here on, so only the timed retry can clear the
        // banner. Three intervals leave room for a retry that has just gone by.
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 3 * Show::saveRetryMs);
        // Reads the file itself, because a vanished banner alone would not prove that the scenes
        // have been written.
        QCOMPARE(ShowFile::read(path)->scenes.size(), shell.model->show()->scenes().size());
    }

    // Every control, drag source and drop target of the page has a role and a name.
    void accessibleNames()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.model->show()->updateScene([&] {
            ShowScene s = shell.model->show()->scenes().at(0);
            s.program = 2;
            return s;
        }());
        QVERIFY(shell.settle());
        QQuickItem *editor = shell.find(QStringLiteral("editorView"));
        QVERIFY(editor);
        QStringList nameless;
        int checked = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item)) {
                const QAccessible::Role role = a->role();
                const bool interactive = role == QAccessible::Button || role == QAccessible::ButtonMenu
                                         || role == QAccessible::EditableText || role == QAccessible::PageTab
                                         || role == QAccessible::Grouping || role == QAccessible::CheckBox;
                if (interactive) {
                    ++checked;
                    if (a->text(QAccessible::Name).trimmed().isEmpty())
                        nameless << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
                }
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(editor);
        QVERIFY2(checked > 20, qPrintable(QString::number(checked)));
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u", ")));
    }
};

ORVELLA_UI_TEST_MAIN(TestUiEditor)
#include "tst_ui_editor.moc"
