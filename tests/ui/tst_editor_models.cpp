// The editor's view models and presenters without a window: drag payloads, the fixed
// rules, the layout formulas, the slot's refusal, and the row-level signals the lists
// give for each kind of edit.

#include "AuxListModel.h"
#include "CueInfo.h"
#include "DragPayload.h"
#include "EditorLayout.h"
#include "EditorRules.h"
#include "ModelSupport.h"
#include "Palette.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "RunningOrderModel.h"
#include "SceneListModel.h"
#include "SlotDrop.h"
#include "SourceListModel.h"
#include "TestHome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads through the list's own data(), so a comparison sees what a view would see and not what the
// show holds.
QStringList names(const SceneListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), SceneListModel::NameRole).toString();
    return out;
}

// A show of the given scene names, saved, and a fresh model and list over it.
struct Fixture
{
    explicit Fixture(const QStringList &sceneNames)
    {
        // Before makeModel(), so the model finds no show left by an earlier test. The preferences
        // set in initTestCase are not touched here.
        QDir(testHome().path() + QStringLiteral("/data/KALOMIR Orvella")).removeRecursively();
        model = makeModel();
        QList<ShowScene> scenes;
        for (const QString &n : sceneNames)
            scenes.append(ShowScene(n));
        // Gives the scenes their cells in a grid four wide, in list order: with five names the
        // fifth lands in column 0 of row 1. The tests that move or add a cell count on this.
        model->show()->setScenes(Show::normalizedCells(scenes, 4));
        list.setModel(model.get());
        // Checks the list against the rules for item models at each signal it gives, and reports a
        // breach as a failure of the running test. It is attached after the scenes are in, so it
        // watches the edits alone.
        tester = std::make_unique<QAbstractItemModelTester>(&list,
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Members go in reverse order: the tester first, then the list it watches, then the model the
    // list reads. Keep the model on top.
    std::unique_ptr<AppModel> model;
    SceneListModel list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The rows and roles a dataChanged spy saw, in order.
QList<std::pair<int, QList<int>>> touched(const QSignalSpy &spy)
{
    // Arguments 0 and 2 of dataChanged are the top left index and the roles. The bottom right is
    // not read, so a signal over several rows is listed by its first.
    QList<std::pair<int, QList<int>>> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(0).value<QModelIndex>().row(), args.at(2).value<QList<int>>()});
    return out;
}

// Every row and role of `list` and `order` as models made afresh over the same show
// give them: nothing an edit touched was left unsignalled and stale.
void compareWithFresh(const SceneListModel &list, const RunningOrderModel &order, AppModel *model)
{
    // Models made now work out each row from the show as it stands, while the held ones have only
    // what the signals brought them. A difference is therefore an edit that was not passed on.
    SceneListModel freshList;
    freshList.setModel(model);
    RunningOrderModel freshOrder;
    freshOrder.setModel(model);
    const std::pair<const QAbstractListModel *, const QAbstractListModel *> pairs[] = {{&list, &freshList},
                                                                                       {&order, &freshOrder}};
    for (const auto &[held, fresh] : pairs) {
        // Compared first, because a mismatch returns from this function before the loop asks for a
        // row that one side lacks. It returns from here alone: the test is marked as failed, but
        // the caller goes on.
        QCOMPARE(held->rowCount(), fresh->rowCount());
        // Taken from the model and not written out, so a role added later is compared without a
        // change here.
        const auto roles = fresh->roleNames().keys();
        for (int i = 0; i < fresh->rowCount(); ++i)
            for (int role : roles)
                QVERIFY2(
                    held->data(held->index(i), role) == fresh->data(fresh->index(i), role),
                    qPrintable(
                        QStringLiteral("row %1, %2").arg(i).arg(QString::fromLatin1(fresh->roleNames().value(role)))));
    }
}

// What a rename signals, in this order; the lists are compared as they are, so the order counts.
// The number and the key label are among them although a rename leaves both as they were.
const QList<int> renameRoles{SceneListModel::NameRole, SceneListModel::TitleRole, SceneListModel::NumberRole,
                             SceneListModel::KeyLabelRole};

} // namespace

// Qt Test runs each private slot as a test, with initTestCase once before them, and a slot ending
// in _data fills the table for the slot it is named after. The tests share only the home and its
// preferences: those that need a show build a Fixture of their own.
class TestEditorModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to come before the preference is set, so that the value lands in the test's home and
        // not in the user's settings.
        setUpTestHome();
        // With nothing listening there the cue client stays offline, which the checks on cues
        // without a list rest on.
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    }

    void sourcePayloads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id"); // -1: refused
        QTest::newRow("plain") << "atemsrc:3010" << 3010;
        QTest::newRow("zero") << "atemsrc:0" << 0;
        QTest::newRow("largest") << "atemsrc:65535" << 65535;
        // One past what 16 bits hold. Cut down to quint16 it would become 0, which is a source of
        // its own, so the range must be checked before the conversion.
        QTest::newRow("too large") << "atemsrc:65536" << -1;
        QTest::newRow("empty") << "atemsrc:" << -1;
        QTest::newRow("letters") << "atemsrc:abc" << -1;
        // QString's own number parsing takes a leading sign and blanks around the digits, so this
        // row and the next hold the payload to digits alone.
        QTest::newRow("sign") << "atemsrc:+5" << -1;
        QTest::newRow("blank") << "atemsrc: 5" << -1;
        QTest::newRow("trailing") << "atemsrc:5x" << -1;
        // The value is 5 and well in range; it is the way the number is written that gets it
        // refused.
        QTest::newRow("many digits") << "atemsrc:0000000000000000005" << -1;
        QTest::newRow("case") << "ATEMSRC:5" << -1;
        QTest::newRow("cue") << "rolavocue:5" << -1;
    }
    void sourcePayloads()
    {
        QFETCH(QString, text);
        QFETCH(int, id);
        const QVariant parsed = DragPayload::sourceOf(text);
        // A null variant would read as 0 with toInt(), the same as source 0, so it is turned into
        // -1 first.
        QCOMPARE(parsed.isNull() ? -1 : parsed.toInt(), id);
        // The way back, for accepted ids only: what sourceText writes, parseSource must read as
        // the same number.
        if (id >= 0)
            QCOMPARE(DragPayload::parseSource(DragPayload::sourceText(id)), std::optional<quint16>(id));
    }

    void scenePayloads()
    {
        const QUuid id = QUuid::createUuid();
        const QString text = DragPayload::scene(id);
        QVERIFY(text.startsWith(u"scene:"));
        // After the six characters of the prefix comes the id without braces and in capitals.
        QCOMPARE(text.mid(6), id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(DragPayload::parseScene(text), std::optional<QUuid>(id));
        // Each text is wrong in one respect: no id, no UUID, braces, a capital in the prefix,
        // another payload's prefix. QUuid itself reads the braced form, so that refusal has to
        // come from the payload's parser.
        for (const QString &bad : {QStringLiteral("scene:"), QStringLiteral("scene:nonsense"),
                                   QStringLiteral("scene:{") + id.toString(QUuid::WithoutBraces) + u'}',
                                   QStringLiteral("Scene:") + id.toString(QUuid::WithoutBraces),
                                   QStringLiteral("atemsrc:") + id.toString(QUuid::WithoutBraces)})
            QVERIFY2(!DragPayload::parseScene(bad), qPrintable(bad));
        // A cue id is free text: all that follows the prefix is kept, blank and slash included.
        QCOMPARE(DragPayload::cueOf(QStringLiteral("rolavocue:a b/c")).toString(), QStringLiteral("a b/c"));
        QVERIFY(DragPayload::cueOf(QStringLiteral("atemsrc:1")).isNull());
    }

    void rules()
    {
        QCOMPARE(EditorRules::colorName(0), QStringLiteral("Blau"));
        // Past the seven colours the index wraps: 9 mod 7 = 2, the third colour. The tint in
        // sceneEdits shows the same.
        QCOMPARE(EditorRules::colorName(9), QStringLiteral("Türkis"));
        QCOMPARE(EditorRules::colorName(-1), QStringLiteral("Grau"));
        QCOMPARE(EditorRules::colors().size(), 7);
        // Only 3020 gives the second player. A source that is no player, such as 3030, falls back
        // to index 0.
        QCOMPARE(EditorRules::mediaPlayerIndex(3020), 1);
        QCOMPARE(EditorRules::mediaPlayerIndex(3010), 0);
        QCOMPARE(EditorRules::mediaPlayerIndex(3030), 0);
        QCOMPARE(EditorRules::cueSymbol(QStringLiteral("audio"), false), QStringLiteral("waveform"));
        // The warning outranks the kind of cue, and a kind that is not known gets the film symbol.
        QCOMPARE(EditorRules::cueSymbol(QStringLiteral("audio"), true),
                 QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(EditorRules::cueSymbol(QStringLiteral("hologram"), false), QStringLiteral("film"));
        QCOMPARE(EditorRules::cueText(3, QStringLiteral("Intro")), QStringLiteral("3. Intro"));
        QCOMPARE(EditorRules::cueText(QVariant(), QStringLiteral("Intro")), QStringLiteral("Intro"));
        // Blanks alone become a null variant and not an empty text, so that a caller can tell
        // "nothing entered" from a name.
        QCOMPARE(EditorRules::trimmedOrNull(QStringLiteral(" \t ")), QVariant());
        QCOMPARE(EditorRules::trimmedOrNull(QStringLiteral(" Bühne\t")), QVariant(QStringLiteral("Bühne")));
        // Only the file's name goes into the question, with its inner dot and ending but without
        // the folder.
        QCOMPARE(EditorRules::confirmTitle(QUrl::fromLocalFile(QStringLiteral("/tmp/a b/Logo.v2.png")),
                                           QStringLiteral("Media Player 1")),
                 QStringLiteral("„Logo.v2.png“ in Media Player 1 laden?"));
        // The still is counted from 0 in the call and from 1 in the text: 7 is shown as 8.
        QCOMPARE(EditorRules::confirmText(7, QStringLiteral("MP"), QSize(1920, 1080)),
                 QStringLiteral("Das Bild ersetzt Standbild 8 im Media Pool des Mischers (das Bild, das MP "
                                "gerade zeigt). Es wird auf 1920×1080 skaliert."));
    }

    // The paths are made up, so the answer has to come from the name's ending, in capitals or not,
    // and not from the file's content.
    void imageFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::newRow("png") << "/x/logo.png" << true;
        QTest::newRow("upper-case jpeg") << "/x/FOTO.JPG" << true;
        QTest::newRow("tiff") << "/x/scan.tif" << true;
        QTest::newRow("webp") << "/x/a.webp" << true;
        QTest::newRow("text") << "/x/notes.txt" << false;
        QTest::newRow("no extension") << "/x/logo" << false;
        QTest::newRow("unknown") << "/x/logo.zzzq" << false;
        QTest::newRow("pdf") << "/x/slides.pdf" << false;
    }
    void imageFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QCOMPARE(EditorRules::isImageFile(QUrl::fromLocalFile(name)), image);
    }

    void layout_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("palette");
        QTest::addColumn<qreal>("card");
        // The palette is 0.3·W held between 160 and 240: 126 is raised to 160. The card gets what
        // is left, 420 − 160 − 40 = 220, raised to its lowest value of 240.
        QTest::newRow("narrow") << 420.0 << 160.0 << 240.0; // 0.3·W < 160
        QTest::newRow("middle") << 700.0 << 210.0 << 320.0;
        // Both at their upper bound: 0.3 · 2000 = 600 is cut to 240, and the 1720 left over to
        // 320.
        QTest::newRow("wide") << 2000.0 << 240.0 << 320.0;
        QTest::newRow("between") << 560.0 << 168.0 << 320.0; // 560 − 168 − 40 = 352 → 320
        // 0.3 · 500 = 150 is raised to 160, and 500 − 160 − 40 = 300 lies between the card's
        // bounds, so it is taken as it is.
        QTest::newRow("card floor") << 500.0 << 160.0 << 300.0;
    }
    void layout()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, palette);
        QFETCH(qreal, card);
        QCOMPARE(EditorLayout::paletteWidthFor(width), palette);
        QCOMPARE(EditorLayout::minCardWidthFor(width), card);
    }

    void cardColumns()
    {
        // Inside 20 of padding, n cards of at least C with 16 between them.
        QCOMPARE(EditorLayout::columnsFor(40 + 320, 320), 1);
        // Two cards need 2 · 320 + 16 = 656 inside the padding, so 696 is the first width that
        // holds them; one less gives a single column again.
        QCOMPARE(EditorLayout::columnsFor(40 + 2 * 320 + 16, 320), 2);
        QCOMPARE(EditorLayout::columnsFor(40 + 2 * 320 + 15, 320), 1);
        // Too narrow for even one card of the minimum width, yet the count stays at 1, so nothing
        // divides by zero columns.
        QCOMPARE(EditorLayout::columnsFor(100, 320), 1);
        // The 100 left over is shared out: 796 − 40 − 16 = 740, halved to 370.
        QCOMPARE(EditorLayout::cardWidthFor(40 + 2 * 320 + 16 + 100, 2), 370.0);
        EditorLayout layout;
        QSignalSpy changed(&layout, &EditorLayout::changed);
        layout.setWidth(1200);
        // The grid is what the palette (240 at this width) and the separator leave: 959. Two
        // columns fit, as (959 − 40 + 16) / 336 is about 2.8.
        layout.setGridWidth(1200 - 240 - 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(layout.columns(), 2);
        // Setting the same width again must stay silent.
        layout.setWidth(1200);
        QCOMPARE(changed.count(), 2);
    }

    // The card row as the window lays it out: the page's width at a zoom, the palette and
    // its 1-wide separator beside the cards. Every card of a full row must end inside the
    // padding when the cards are placed one after another, as a row is (at 2282 and 2300
    // at 100 %, widths of a third of a unit once summed to a hair more than the space and
    // the sixth card wrapped), and one more column must not fit.
    void cardRowFits_data()
    {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("zoom");
        for (qreal w : {420.0, 760.0, 1100.0, 1280.0, 1919.0, 2282.0, 2300.0, 2301.0, 2400.0, 3840.0})
            for (qreal z : {0.6, 0.9, 1.0, 1.1, 1.25, 1.6})
                QTest::addRow("%g at %g", w, z) << w << z;
    }
    void cardRowFits()
    {
        QFETCH(qreal, window);
        QFETCH(qreal, zoom);
        EditorLayout layout;
        // The zoom scales the page, so the layout works in units of window / zoom: 1280 at 1.6 is
        // laid out as 800.
        layout.setWidth(window / zoom);
        layout.setGridWidth(window / zoom - layout.paletteWidth() - 1);
        const int n = layout.columns();
        const qreal card = layout.cardWidth();
        const qreal inner = layout.gridWidth() - 2 * layout.padding();
        qreal x = 0;
        // Adds card and gap one by one, as a row places them, so rounding errors build up here as
        // they do on screen. The comparison has no tolerance on purpose: a hair too much is enough
        // to wrap the last card.
        for (int i = 0; i < n; ++i) {
            QVERIFY2(
                x + card <= inner,
                qPrintable(QStringLiteral("card %1 ends at %2 of %3").arg(i + 1).arg(x + card, 0, 'g', 17).arg(inner)));
            x += card + layout.spacing();
        }
        // A single column may be narrower than the minimum. 420 at 1.6 is 262.5 wide, and the
        // palette, separator and padding leave 61.5 for the card.
        QVERIFY(card >= layout.minCardWidth() || n == 1);
        // One more column would need n + 1 cards and n gaps. At 2300 and 100 % the space is 2019
        // and n is 6: 7 · 320 + 6 · 16 = 2336 does not fit.
        QVERIFY((n + 1) * layout.minCardWidth() + n * layout.spacing() > inner);
    }

    // Refused on program: the text shows for 2.0 s after the first refusal, whatever
    // follows; malformed payloads are refused without it.
    void slotRefusal()
    {
        SlotDrop slot;
        slot.setProgramOnly(true);
        QCOMPARE(slot.take(QStringLiteral("atemsrc:3010")), QVariant(3010));
        // Malformed texts come back null just as a refused source does; only rejected() tells the
        // two apart.
        QVERIFY(slot.take(QStringLiteral("atemsrc:")).isNull());
        QVERIFY(slot.take(QStringLiteral("atemsrc:99999")).isNull());
        QVERIFY(!slot.rejected());
        // Started before the refusal, so the time measured is not shorter than the time the text
        // was shown.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(slot.take(QStringLiteral("atemsrc:10010")).isNull());
        QVERIFY(slot.rejected());
        // Puts the second refusal about 500 ms after the first. A reset of its own would fall due
        // near 2500 ms, and the last check comes at about 2700 ms, after it.
        QTest::qWait(500);
        QVERIFY(slot.take(QStringLiteral("atemsrc:9001")).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!slot.rejected(), 5000);
        // The 50 ms are slack for a timer that fires a little early.
        QVERIFY(clock.elapsed() >= SlotDrop::rejectMs - 50);
        // The second refusal's own reset comes later and leaves it off.
        QTest::qWait(700);
        QVERIFY(!slot.rejected());
        // Without programOnly the slot takes an output as its source, which the program slot
        // refused above.
        SlotDrop aux;
        QCOMPARE(aux.take(QStringLiteral("atemsrc:10010")), QVariant(10010));
    }

    // Each operation comes out as the one structural signal it is, and an edit as
    // dataChanged of its row only.
    void sceneSignals()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        QCOMPARE(names(f.list), QStringList({"A", "B", "C", "D"}));
        // The spies are made after the fixture has filled the list, so they count the edits below
        // and nothing else.
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&f.list, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&f.list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);

        f.list.setName(1, QStringLiteral("Bühne"));
        QCOMPARE(names(f.list), QStringList({"A", "Bühne", "C", "D"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(SceneListModel::NameRole));
        QCOMPARE(f.model->show()->scenes().at(1).name, QStringLiteral("Bühne"));

        // Moved down the list, A takes the place of C and ends up behind it: from index 0 to index
        // 2. The call names the target whose place is taken.
        f.list.moveBefore(uuidText(f.model->show()->scenes().at(0).id), uuidText(f.model->show()->scenes().at(2).id));
        QCOMPARE(names(f.list), QStringList({"Bühne", "C", "A", "D"}));
        QCOMPARE(moved.count(), 1);

        f.list.duplicate(1);
        QCOMPARE(names(f.list), QStringList({"Bühne", "C", "C Kopie", "A", "D"}));
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row. The copy of row 1 goes in right after
        // it, at 2.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);

        f.list.remove(0);
        QCOMPARE(names(f.list), QStringList({"C", "C Kopie", "A", "D"}));
        QCOMPARE(removed.count(), 1);

        // A goes from row 3 to row 2 and changes places with D.
        f.list.moveBy(3, -1);
        QCOMPARE(names(f.list), QStringList({"C", "C Kopie", "D", "A"}));
        QCOMPARE(moved.count(), 2);

        f.list.addScene();
        QCOMPARE(f.list.count(), 5);
        QCOMPARE(inserted.count(), 2);
        // A reset would make a view build all its rows anew and lose its state, so none of the
        // edits above may fall back on one.
        QCOMPARE(reset.count(), 0);
        // Every row still matches the model's scene.
        for (int i = 0; i < f.list.rowCount(); ++i)
            QCOMPARE(f.list.data(f.list.index(i), SceneListModel::SceneIdRole).toString(),
                     uuidText(f.model->show()->scenes().at(i).id));
    }

    // An edit of one scene in its place is signalled from that row alone; undo and redo,
    // which put the whole list back, and an edit of another scene after them, signal
    // exactly the rows they changed too, and every row stays what a fresh model shows.
    void inPlaceEditsAndUndo()
    {
        Fixture f(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
        RunningOrderModel order;
        order.setModel(f.model.get());
        Show *show = f.model->show();
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        QSignalSpy orderChanged(&order, &QAbstractItemModel::dataChanged);
        QSignalSpy orderReset(&order, &QAbstractItemModel::modelReset);
        QSignalSpy structure(&f.list, &QAbstractItemModel::layoutChanged);
        // Runs one edit and checks all it should cause: one signal with the rename roles from the
        // list, one from the running order, the title shown there, and no stale row. The spies are
        // cleared first, so each step counts from zero.
        const auto step = [&](const std::function<void()> &edit, int row, const QString &title) {
            changed.clear();
            orderChanged.clear();
            edit();
            QCOMPARE(touched(changed), (QList<std::pair<int, QList<int>>>{{row, renameRoles}}));
            QCOMPARE(orderChanged.count(), 1);
            // The running order has the scene at the same row as the list, because the fixture
            // laid out the cells in list order.
            QCOMPARE(orderChanged.at(0).at(0).value<QModelIndex>().row(), row);
            QCOMPARE(order.data(order.index(row), RunningOrderModel::TitleRole).toString(), title);
            compareWithFresh(f.list, order, f.model.get());
        };

        // Renames within one visit to a field form one undo step. Both names below belong to this
        // visit, so the single undo goes from "Bühne 2" straight back to "B".
        show->newFieldVisit();
        step([&] { f.list.setName(1, QStringLiteral("Bühne")); }, 1, QStringLiteral("Bühne"));
        step([&] { f.list.setName(1, QStringLiteral("Bühne 2")); }, 1, QStringLiteral("Bühne 2"));
        step([&] { show->undo(); }, 1, QStringLiteral("B"));
        show->newFieldVisit();
        // Only blanks: the title is the number's.
        step([&] { f.list.setName(3, QStringLiteral("  ")); }, 3, QStringLiteral("Szene 4"));
        step([&] { show->undo(); }, 3, QStringLiteral("D"));
        step([&] { show->redo(); }, 3, QStringLiteral("Szene 4"));
        // Without a new visit this rename could join the step before it, and the two undos below
        // would not find two steps.
        show->newFieldVisit();
        step([&] { f.list.setName(0, QStringLiteral("Saal")); }, 0, QStringLiteral("Saal"));
        QCOMPARE(show->undoText(), QStringLiteral("Name ändern"));
        // One undo takes back "Saal", the next the redone blank name, and with that all five names
        // are the first ones again.
        show->undo();
        show->undo();
        QCOMPARE(names(f.list), QStringList({"A", "B", "C", "D", "E"}));
        QCOMPARE(orderReset.count(), 0);
        QCOMPARE(structure.count(), 0);

        // An edit that moves the scene to another cell moves it in the show order: the
        // numbers and the running order are worked out anew.
        ShowScene first = show->scenes().at(0);
        // Cell 1/1 lies behind E, which is at column 0 of row 1, so A becomes the last in the show
        // order.
        first.col = 1;
        first.row = 1;
        changed.clear();
        show->updateScene(first);
        QCOMPARE(f.model->board()->row(first.id)->number, 5);
        QCOMPARE(order.data(order.index(4), RunningOrderModel::SceneIdRole).toString(), uuidText(first.id));
        // All five numbers change: A goes from 1 to 5, and B, C, D and E each move up by one.
        QCOMPARE(changed.count(), 5);
        compareWithFresh(f.list, order, f.model.get());
    }

    // A change of the list the readers have not heard of yet (its signal held back) is
    // not lost when an edit of one scene follows: that edit takes the whole comparison.
    void inPlaceEditAfterAnUnheardChange()
    {
        Fixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        RunningOrderModel order;
        order.setModel(f.model.get());
        Show *show = f.model->show();
        QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&f.list, &QAbstractItemModel::rowsInserted);

        // The same scenes, one renamed: the shape alone would not give it away.
        QList<ShowScene> renamed = show->scenes();
        // Ids, count and order stay the same, so only a comparison of the contents can find this
        // change.
        renamed[0].name = QStringLiteral("Foyer");
        {
            // Holds back the show's signals until the end of the block, so the new list is stored
            // while the model and the lists still have the old one.
            const QSignalBlocker quiet(show);
            show->setScenes(renamed);
        }
        f.list.setName(2, QStringLiteral("Bar"));
        // Two signals in row order, the unheard rename at 0 and the edit itself at 2. Row 1 did
        // not change and must not be covered by a range.
        QCOMPARE(touched(changed), (QList<std::pair<int, QList<int>>>{{0, renameRoles}, {2, renameRoles}}));
        QCOMPARE(f.model->board()->row(renamed.at(0).id)->title, QStringLiteral("Foyer"));
        compareWithFresh(f.list, order, f.model.get());

        // A scene added unheard: the next edit brings its row in.
        QList<ShowScene> more = show->scenes();
        ShowScene added(QStringLiteral("Neu"));
        // The three scenes fill columns 0 to 2 of the first row, so this is the next free cell and
        // the new scene comes last in the show order as well.
        added.col = 3;
        added.row = 0;
        more.append(added);
        {
            const QSignalBlocker quiet(show);
            show->setScenes(more);
        }
        f.list.setName(1, QStringLiteral("Bühne"));
        // The rename of row 1 brings the held-back scene as an insertion and not as a reset.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(names(f.list), QStringList({"Foyer", "Bühne", "Bar", "Neu"}));
        QCOMPARE(order.count(), 4);
        compareWithFresh(f.list, order, f.model.get());
    }

    void sceneEdits()
    {
        Fixture f({QStringLiteral("A")});
        f.list.setProgram(0, 3010);
        f.list.setAux(0, 2, 1);
        f.list.setTransition(0, QStringLiteral("mix"));
        f.list.setColor(0, 9);
        f.list.setIcon(0, QStringLiteral("mic.fill"));
        // A copy: it does not follow later edits, which is why it is read again further down.
        ShowScene s = f.model->show()->scenes().at(0);
        QCOMPARE(s.program, std::optional<quint16>(3010));
        QCOMPARE(s.aux, (QMap<int, quint16>{{2, 1}}));
        QCOMPARE(s.transition, SceneTransition::mix);
        QCOMPARE(s.color, 9);
        // The scene keeps the 9 as it was given; only the tint wraps it, 9 mod 7 = 2.
        QCOMPARE(f.list.data(f.list.index(0), SceneListModel::TintRole).value<QColor>(), Palette::color(2));
        // A null variant clears. For the aux it takes the whole entry out of the map, since a
        // stored 0 would mean source 0.
        f.list.setProgram(0, QVariant());
        f.list.setAux(0, 2, QVariant());
        f.list.setTransition(0, QStringLiteral("wipe")); // not a transition: unchanged
        s = f.model->show()->scenes().at(0);
        QCOMPARE(s.program, std::nullopt);
        QVERIFY(s.aux.isEmpty());
        QCOMPARE(s.transition, SceneTransition::mix);
        // A cue not in the (offline) client's list keeps no title; clearing drops both.
        f.list.setCue(0, QStringLiteral("c7"));
        QCOMPARE(f.model->show()->scenes().at(0).rolavoCue, std::optional<QString>(QStringLiteral("c7")));
        QCOMPARE(f.model->show()->scenes().at(0).rolavoTitle, std::nullopt);
        QVERIFY(f.list.anySceneHasCue());
        f.list.clearCue(0);
        QCOMPARE(f.model->show()->scenes().at(0).rolavoCue, std::nullopt);
        QVERIFY(!f.list.anySceneHasCue());
        // Rows out of range and unknown ids change nothing.
        f.list.setName(5, QStringLiteral("x"));
        QVERIFY(!f.list.moveBefore(QStringLiteral("nonsense"), uuidText(s.id)));
    }

    void titles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::newRow("name") << "Intro" << 0 << "Intro";
        QTest::newRow("empty") << "" << 2 << "Szene 3";
        // The no-break space and the em space count as blanks too. The number is counted from 0,
        // so 0 gives "Szene 1".
        QTest::newRow("blanks") << QStringLiteral(" \t\u00a0\u2003") << 0 << "Szene 1";
        // QString::trimmed() would strip the line break as well, so it cannot serve as the test
        // for blanks here.
        QTest::newRow("line break is text") << "\n" << 0 << "\n";
    }
    void titles()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, title);
        QCOMPARE(SceneListModel::titleFor(name, number), title);
        // Index 8 is the last with a digit of its own; from there on a dot stands in for the key.
        QCOMPARE(SceneListModel::keyLabelFor(8), QStringLiteral("9"));
        QCOMPARE(SceneListModel::keyLabelFor(9), QStringLiteral("·"));
    }

    // Without a switcher: the default sources by section; a rename signals its row.
    void sourceSections()
    {
        Fixture f({QStringLiteral("A")});
        auto ids = [](const SourceListModel &m) {
            QList<int> out;
            for (int i = 0; i < m.rowCount(); ++i)
                out << m.data(m.index(i), SourceListModel::SourceIdRole).toInt();
            return out;
        };
        SourceListModel inputs, outputs, players, further, program;
        // Pointers, because item models cannot be copied into the list.
        for (auto [m, s] :
             {std::pair{&inputs, SourceListModel::Inputs}, std::pair{&outputs, SourceListModel::Outputs},
              std::pair{&players, SourceListModel::MediaPlayers}, std::pair{&further, SourceListModel::Further},
              std::pair{&program, SourceListModel::ProgramAllowed}}) {
            m->setSection(s);
            m->setModel(f.model.get());
        }
        QCOMPARE(ids(inputs), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(ids(outputs), QList<int>({10010, 10011, 9001}));
        QCOMPARE(ids(players), QList<int>({3010, 3020}));
        QCOMPARE(ids(further), QList<int>({0, 1000, 2001, 2002, 6000}));
        // Program takes 8 inputs, 2 players and 5 further sources, 15 in all; the three outputs
        // are left out.
        QCOMPARE(ids(program).size(), 15);
        QVERIFY(!ids(program).contains(10010));
        QCOMPARE(players.data(players.index(1), SourceListModel::MediaPlayerRole).toInt(), 1);

        QSignalSpy changed(&inputs, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&inputs, &QAbstractItemModel::modelReset);
        f.model->show()->setSourceName(3, QStringLiteral("Beamer PC"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        // Source 3 is the third input, at row 2. The one signal must name that row and leave the
        // other seven alone.
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(inputs.data(inputs.index(2), SourceListModel::NameRole).toString(), QStringLiteral("Beamer PC"));
        QCOMPARE(inputs.data(inputs.index(2), SourceListModel::IconRole).toString(), QStringLiteral("laptopcomputer"));
        QVERIFY(inputs.data(inputs.index(2), SourceListModel::OwnNameRole).toBool());
        // The long name stays the default one, so the input can still be told by its number after
        // a rename.
        QCOMPARE(inputs.data(inputs.index(2), SourceListModel::LongNameRole).toString(), QStringLiteral("Eingang 3"));
    }

    void auxRows()
    {
        Fixture f({QStringLiteral("A")});
        AuxListModel aux;
        aux.setModel(f.model.get());
        QAbstractItemModelTester tester(&aux, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Without a switcher the list starts with four outputs under their default names.
        QCOMPARE(aux.count(), 4);
        QCOMPARE(aux.data(aux.index(3), AuxListModel::NameRole).toString(), QStringLiteral("Webcam Out"));
        QSignalSpy changed(&aux, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&aux, &QAbstractItemModel::rowsInserted);
        aux.rename(1, QStringLiteral("Beamer"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model->show()->auxNames().value(1), QStringLiteral("Beamer"));
        aux.rename(1, QString()); // stored as an empty name: the default shows again
        // The fallback "none" tells a stored empty name from a missing entry: had the entry been
        // removed, "none" would come back.
        QCOMPARE(f.model->show()->auxNames().value(1, QStringLiteral("none")), QString());
        QCOMPARE(aux.data(aux.index(1), AuxListModel::NameRole).toString(), QStringLiteral("HDMI Out 2"));
        f.model->show()->setAuxCount(6);
        // Going from 4 to 6 adds both rows in one insertion.
        QCOMPARE(inserted.count(), 1);
        // Past the outputs with names of their own the default is made from the number, counted
        // from 1.
        QCOMPARE(aux.data(aux.index(5), AuxListModel::NameRole).toString(), QStringLiteral("Ausgang 6"));
        // No outputs at all is a valid state, and the tester above checks the removal of all six
        // rows.
        f.model->show()->setAuxCount(0);
        QCOMPARE(aux.count(), 0);
    }

    void cueInfoOffline()
    {
        Fixture f({QStringLiteral("A")});
        CueInfo info;
        info.setClient(f.model->rolavo());
        QVERIFY(!info.hasCue());
        info.setCueId(QStringLiteral("c1"));
        QVERIFY(info.hasCue());
        // With neither a list nor a stored title there is only the plain word to show. Once a
        // stored title is set, it takes over.
        QCOMPARE(info.text(), QStringLiteral("Cue"));
        info.setStoredTitle(QStringLiteral("Intro"));
        QCOMPARE(info.text(), QStringLiteral("Intro"));
        // Offline: no warning for a cue the (empty) list does not hold.
        QVERIFY(!info.missing());
        QCOMPARE(info.toolTip(), QStringLiteral("Startet mit der Szene"));
    }
};

// Runs on a QCoreApplication, so no display or platform plugin is needed; the models and rules
// tested here work without a window.
QTEST_GUILESS_MAIN(TestEditorModels)
#include "tst_editor_models.moc"
