// The show page's presenters without a window: grid geometry, tile measures, the
// blink clock, the grid's cells and tiles over a scene list, and the status and
// chooser texts over a model.

#include "AppModel.h"
#include "BlinkClock.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "ShowCellModel.h"
#include "ShowGridGeometry.h"
#include "ShowSourceChoices.h"
#include "ShowStatus.h"
#include "TestHome.h"
#include "TileMetrics.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <limits>

namespace {

enum { ColRole = Qt::UserRole + 1, RowRole };

// A scene list as the grid sees it: only places. A null column or row is no place.
class Places : public QStandardItemModel
{
public:
    explicit Places(const QList<std::pair<QVariant, QVariant>> &places)
    {
        setItemRoleNames({{ColRole, "col"}, {RowRole, "row"}});
        for (const auto &[c, r] : places)
            add(c, r);
    }
    void add(const QVariant &col, const QVariant &row)
    {
        auto *item = new QStandardItem;
        item->setData(col, ColRole);
        item->setData(row, RowRole);
        appendRow(item);
    }
    void move(int scene, int col, qint64 row)
    {
        item(scene)->setData(col, ColRole);
        item(scene)->setData(row, RowRole);
    }
};

QList<int> sceneRows(const ShowCellModel &cells)
{
    QList<int> out;
    for (int i = 0; i < cells.rowCount(); ++i)
        out << cells.data(cells.index(i), ShowCellModel::SceneRowRole).toInt();
    return out;
}

std::unique_ptr<AppModel> quietModel()
{
    return std::make_unique<AppModel>(
        new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); }));
}

} // namespace

class TestShowPresenters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The cue client polls; a loopback port where nothing listens.
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    }

    void geometry_data()
    {
        QTest::addColumn<qreal>("W");
        QTest::addColumn<qreal>("H");
        QTest::addColumn<int>("showColumns");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<bool>("arranging");
        QTest::addColumn<int>("K");
        QTest::addColumn<int>("R");
        QTest::addColumn<qreal>("S");
        QTest::addColumn<qreal>("P");
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        // (1000 − 36 − 28) / 3 = 312; min(280.8, (400 − 36 − 14) / 2) = 175.
        QTest::newRow("3 columns 1000×400")
            << 1000.0 << 400.0 << 3 << 2 << false << 3 << 2 << 14.0 << 18.0 << 312.0 << 175.0;
        QTest::newRow("arranging adds a row")
            << 1000.0 << 400.0 << 3 << 2 << true << 3 << 3 << 14.0 << 18.0 << 312.0 << 112.0;
        QTest::newRow("599 wide is compact")
            << 599.0 << 400.0 << 3 << 1 << false << 3 << 1 << 8.0 << 10.0 << 563.0 / 3 << 0.9 * 563.0 / 3;
        QTest::newRow("600 wide is not") << 600.0 << 400.0 << 3 << 1 << false << 3 << 1 << 14.0 << 18.0 << 536.0 / 3
                                         << 0.9 * 536.0 / 3;
        QTest::newRow("0 columns") << 800.0 << 400.0 << 0 << 1 << false << 1 << 1 << 14.0 << 18.0 << 764.0 << 364.0;
        QTest::newRow("1 column") << 800.0 << 400.0 << 1 << 1 << false << 1 << 1 << 14.0 << 18.0 << 764.0 << 364.0;
        QTest::newRow("tiny area floors") << 30.0 << 10.0 << 4 << 3 << false << 4 << 3 << 8.0 << 10.0 << 20.0 << 18.0;
        QTest::newRow("no rows counts one")
            << 1000.0 << 400.0 << 8 << 0 << false << 8 << 1 << 14.0 << 18.0 << 866.0 / 8 << 0.9 * 866.0 / 8;
    }
    void geometry()
    {
        QFETCH(qreal, W);
        QFETCH(qreal, H);
        ShowGridGeometry g;
        QSignalSpy changed(&g, &ShowGridGeometry::geometryChanged);
        g.setWidth(W);
        g.setHeight(H);
        QFETCH(int, showColumns);
        g.setShowColumns(showColumns);
        QFETCH(int, gridRows);
        g.setGridRows(gridRows);
        QFETCH(bool, arranging);
        g.setArranging(arranging);
        QVERIFY(changed.count() > 0);
        QTEST(g.columns(), "K");
        QTEST(g.rows(), "R");
        QTEST(g.spacing(), "S");
        QTEST(g.margin(), "P");
        QTEST(g.cellWidth(), "w");
        QTEST(g.cellHeight(), "h");
        QCOMPARE(g.compact(), W < 600);
        // The block of cells is centred in the area.
        QCOMPARE(g.originX() * 2 + g.blockWidth(), W);
        QCOMPARE(g.originY() * 2 + g.blockHeight(), H);
    }

    void geometryCentresTheBlock()
    {
        ShowGridGeometry g;
        g.setWidth(1000);
        g.setHeight(400);
        g.setShowColumns(3);
        g.setGridRows(2);
        QCOMPARE(g.originX(), 18.0); // the width is used up to the margin
        QCOMPARE(g.originY(), 18.0);
        g.setGridRows(1); // h = min(280.8, 364) = 280.8: the single row sits in the middle
        QCOMPARE(g.cellHeight(), 280.8);
        QCOMPARE(g.originY(), (400 - 280.8) / 2);
    }

    void tileMetrics_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("aux");
        QTest::addColumn<bool>("cue");
        // F G T S | Z P n C s D E F | frame, move badge
        QTest::addColumn<QList<qreal>>("button");
        QTest::addColumn<QList<qreal>>("table");
        QTest::addColumn<QList<qreal>>("both");
        QTest::newRow("300×200, 1 aux") << QSizeF(300, 200) << 1 << false << QList<qreal>{12, 14, 22, 52}
                                        << QList<qreal>{5, 9, 2, 14.4, 10.368, 42, 122 / 2.75, 12.6}
                                        << QList<qreal>{6.5, 23.4};
        // A cue anywhere in the show reserves a row on every tile.
        QTest::newRow("300×200, 1 aux, a cue")
            << QSizeF(300, 200) << 1 << true << QList<qreal>{12, 14, 22, 52}
            << QList<qreal>{5, 9, 3, 14.4, 10.368, 42, 121 / 3.75, 12.6} << QList<qreal>{6.5, 23.4};
        // Every measure at its floor; the row font never goes below a readable 9.
        QTest::newRow("100×60, 4 aux, a cue") << QSizeF(100, 60) << 4 << true << QList<qreal>{6, 8, 10, 16}
                                              << QList<qreal>{4, 6, 6, 9, 8, 27.3, 10, 9} << QList<qreal>{4, 10};
        QTest::newRow("480×300, 4 aux")
            << QSizeF(480, 300) << 4 << false << QList<qreal>{19.2, 21, 33, 78}
            << QList<qreal>{7.5, 14.4, 5, 21.6, 15.552, 63, 179.7 / 5.75, 0.56 * 179.7 / 5.75}
            << QList<qreal>{9.75, 35.1};
    }
    void tileMetrics()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, aux);
        QFETCH(bool, cue);
        QFETCH(QList<qreal>, button);
        QFETCH(QList<qreal>, table);
        QFETCH(QList<qreal>, both);
        TileMetrics m;
        QSignalSpy changed(&m, &TileMetrics::metricsChanged);
        m.setWidth(size.width());
        m.setHeight(size.height());
        m.setAuxCount(aux);
        m.setAnySceneHasCue(cue);
        QCOMPARE(changed.count(), cue ? 4 : 3);
        const auto same = [](const QList<qreal> &got, const QList<qreal> &want) {
            for (int i = 0; i < got.size(); ++i)
                if (!qFuzzyCompare(got[i], want[i]))
                    return QStringLiteral("measure %1: %2, not %3").arg(i).arg(got[i]).arg(want[i]);
            return QString();
        };
        QCOMPARE(same({m.buttonMargin(), m.buttonBadge(), m.buttonTitle(), m.buttonSymbol()}, button), QString());
        QCOMPARE(same({m.rowSpacing(), m.tableMargin(), qreal(m.routeRows()), m.tableTitle(), m.tableBadge(),
                       m.headerHeight(), m.rowHeight(), m.rowFont()},
                      table),
                 QString());
        QCOMPARE(same({m.frameWidth(), m.moveBadge()}, both), QString());
        QCOMPARE(m.previewWidth(), std::min(size.width(), 220.0));
        QCOMPARE(m.previewHeight(), std::min(size.height(), 160.0));
    }

    // Down to the smallest window, a face's text stays readable: the grid gives each
    // cell at least the size its face needs (and scrolls beyond that), the table face's
    // rows hold their font, and all its route rows fit under the header. Large areas
    // keep the plain measures.
    void readableCells_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<int>("aux");
        QTest::addColumn<bool>("cue");
        QTest::addColumn<bool>("table");
        // The grid area of a 760 × 560 window with the banner, and of the least window.
        for (const QSizeF area : {QSizeF(740, 400), QSizeF(420, 170), QSizeF(1260, 600), QSizeF(2280, 1100)})
            for (int columns : {3, 4, 5, 8})
                for (bool table : {true, false})
                    QTest::addRow("%gx%g, %d columns, %s", area.width(), area.height(), columns,
                                  table ? "table" : "buttons")
                        << area << columns << 2 << 4 << true << table;
        QTest::newRow("many outputs") << QSizeF(740, 400) << 5 << 2 << 10 << true << true;
        QTest::newRow("one output, no cue") << QSizeF(740, 400) << 5 << 2 << 1 << false << true;
    }
    void readableCells()
    {
        QFETCH(QSizeF, area);
        QFETCH(int, columns);
        QFETCH(int, gridRows);
        QFETCH(int, aux);
        QFETCH(bool, cue);
        QFETCH(bool, table);
        ShowGridGeometry g;
        g.setWidth(area.width());
        g.setHeight(area.height());
        g.setShowColumns(columns);
        g.setGridRows(gridRows);
        g.setRouteRows(aux + 1 + (cue ? 1 : 0));
        g.setFace(table ? ShowGridGeometry::Table : ShowGridGeometry::Buttons);
        TileMetrics m;
        m.setWidth(g.cellWidth());
        m.setHeight(g.cellHeight());
        m.setAuxCount(aux);
        m.setAnySceneHasCue(cue);

        ShowGridGeometry plain;
        plain.setWidth(area.width());
        plain.setHeight(area.height());
        plain.setShowColumns(columns);
        plain.setGridRows(gridRows);
        QVERIFY(g.cellWidth() >= plain.cellWidth());
        QVERIFY(g.cellHeight() >= plain.cellHeight());
        if (table) {
            QVERIFY(g.cellWidth() >= ShowGridGeometry::leastTableWidth);
            QVERIFY(m.rowFont() >= 9 && m.headFont() >= 9 && m.tableTitle() >= 9);
            // The row's text fits its row, and every row fits the tile.
            QVERIFY2(m.rowHeight() * 0.56 >= m.rowFont() - 1e-9, qPrintable(QString::number(m.rowHeight())));
            const qreal used = 2 * m.tableMargin() + m.headerHeight() + 3 * m.rowSpacing()
                               + (m.routeRows() + 0.75) * m.rowHeight() + m.routeRows() + 1;
            QVERIFY2(used <= g.cellHeight() + 1e-6,
                     qPrintable(QStringLiteral("%1 of %2").arg(used).arg(g.cellHeight())));
        } else {
            QVERIFY(g.cellWidth() >= ShowGridGeometry::leastButtonWidth);
            QVERIFY(g.cellHeight() >= ShowGridGeometry::leastButtonHeight);
        }
        // Where the plain cell is big enough, nothing changes.
        if (plain.cellWidth() >= 200
            && plain.cellHeight() >= TileMetrics::tableHeightFor(plain.cellWidth(), m.routeRows())) {
            QCOMPARE(g.cellWidth(), plain.cellWidth());
            QCOMPARE(g.cellHeight(), plain.cellHeight());
        }
    }

    void blinkPhase_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("bright");
        QTest::newRow("0.0 s") << qint64(0) << true;
        QTest::newRow("0.499 s") << qint64(499) << true;
        QTest::newRow("0.5 s") << qint64(500) << false;
        QTest::newRow("0.999 s") << qint64(999) << false;
        QTest::newRow("1.0 s") << qint64(1000) << true;
        QTest::newRow("1.75 s") << qint64(1750) << false;
        QTest::newRow("before the epoch -0.001 s") << qint64(-1) << false;
        QTest::newRow("before the epoch -0.501 s") << qint64(-501) << true;
        QTest::newRow("a wall-clock time") << qint64(1734350400250) << true;
        QTest::newRow("half a second later") << qint64(1734350400750) << false;
    }
    void blinkPhase()
    {
        QFETCH(qint64, ms);
        QTEST(BlinkClock::brightAt(ms), "bright");
        // Any epoch that starts on a whole second gives the same phase.
        QCOMPARE(BlinkClock::brightAt(ms + 7000), BlinkClock::brightAt(ms));
    }

    // One shared timer that runs only while a clock exists; all clocks flip together
    // and tell it only when the phase changes, not on every look.
    void blinkTimer()
    {
        qint64 now = 250;
        BlinkClock::setClockForTesting([&now] { return now; });
        QVERIFY(!BlinkClock::tickerRunning());
        {
            auto a = std::make_unique<BlinkClock>();
            QVERIFY(BlinkClock::tickerRunning());
            QVERIFY(a->bright());
            QCOMPARE(BlinkClock::nextTickInForTesting(), 251); // just after the change at 500
            now = 600;
            BlinkClock b;
            QVERIFY(!b.bright());
            QSignalSpy flips(a.get(), &BlinkClock::brightChanged);
            BlinkClock::tickForTesting();
            QVERIFY(!a->bright());
            QCOMPARE(BlinkClock::nextTickInForTesting(), 401);
            now = 850;
            BlinkClock::tickForTesting();
            QCOMPARE(flips.count(), 1);
            now = 1100;
            BlinkClock::tickForTesting();
            QVERIFY(a->bright() && b.bright());
            QCOMPARE(flips.count(), 2);
            a.reset();
            QVERIFY(BlinkClock::tickerRunning());
        }
        QVERIFY(!BlinkClock::tickerRunning());
        BlinkClock::setClockForTesting({});
        // The real timer wakes once per change of phase.
        BlinkClock c;
        QSignalSpy flips(&c, &BlinkClock::brightChanged);
        QTRY_VERIFY_WITH_TIMEOUT(flips.count() >= 2, 3000);
    }

    // One cell per column and row; the first scene at a place wins; arrange mode adds
    // an empty row at the end.
    void cells()
    {
        Places places({{0, 0}, {2, 0}, {1, 1}, {1, 1}, {QVariant(), QVariant()}, {5, 0}});
        ShowCellModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        cells.setColumns(3);
        cells.setScenes(&places);
        QCOMPARE(cells.gridRows(), 2);
        QCOMPARE(cells.rows(), 2);
        QCOMPARE(sceneRows(cells), (QList<int>{0, -1, 1, -1, 2, -1}));
        QCOMPARE(cells.data(cells.index(4), ShowCellModel::ColRole).toInt(), 1);
        QCOMPARE(cells.data(cells.index(4), ShowCellModel::RowRole).toInt(), 1);

        QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
        cells.setArranging(true);
        QCOMPARE(cells.rows(), 3);
        QCOMPARE(cells.gridRows(), 2);
        QCOMPARE(sceneRows(cells).mid(6), (QList<int>{-1, -1, -1}));
        QCOMPARE(cells.data(cells.index(8), ShowCellModel::RowRole).toInt(), 2);
        QCOMPARE(inserted.count(), 1);
        cells.setArranging(false);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    // A scene moving changes only the cells it leaves and enters; a new last row
    // grows the list at its end; nothing resets (a drop target's delegate survives).
    void cellsFollowMoves()
    {
        Places places({{0, 0}, {1, 0}});
        ShowCellModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        cells.setColumns(2);
        cells.setArranging(true);
        cells.setScenes(&places);
        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);

        places.move(0, 1, 1); // into the arrange row: a new row of scenes, a new arrange row
        QCOMPARE(sceneRows(cells), (QList<int>{-1, 1, -1, 0, -1, -1}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 4);
        QVERIFY(!changed.isEmpty());
        for (const auto &args : std::as_const(changed))
            QVERIFY(args.at(0).value<QModelIndex>().row() <= 3);
        changed.clear();

        places.move(1, 0, 0); // within the first row: one cell of it changes
        QCOMPARE(sceneRows(cells), (QList<int>{1, -1, -1, 0, -1, -1}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(reset.count(), 0);

        places.removeRow(0);
        QCOMPARE(sceneRows(cells), (QList<int>{0, -1, -1, -1}));
    }

    // A show file may put a scene at a huge row: the grid lays out a bounded number of
    // rows, and that scene is still on screen, in the last row.
    void hugeRow_data()
    {
        QTest::addColumn<qint64>("row");
        QTest::newRow("ten million") << qint64(10'000'000);
        QTest::newRow("largest int") << qint64(std::numeric_limits<int>::max());
    }
    void hugeRow()
    {
        QFETCH(qint64, row);
        Places places({{0, 0}, {1, row}, {2, 40}});
        ShowCellModel cells;
        cells.setColumns(8);
        cells.setScenes(&places);
        const int limit = ShowCellModel::emptyRowLimit;
        QCOMPARE(cells.gridRows(), limit + 2);
        QCOMPARE(cells.count(), 8 * (limit + 2));
        QCOMPARE(cells.displayRowOf(40), limit);
        QCOMPARE(cells.displayRowOf(row), limit + 1);
        QCOMPARE(cells.sceneRowAt(1, row), 1);
        QCOMPARE(sceneRows(cells).at(8 * (limit + 1) + 1), 1);
        QCOMPARE(cells.data(cells.index(8 * (limit + 1) + 1), ShowCellModel::RowRole).toLongLong(), row);
        cells.setArranging(true);
        // No arrange row past the largest row a place can have.
        QCOMPARE(cells.rows(), limit + 2 + (row < std::numeric_limits<int>::max() ? 1 : 0));
        QCOMPARE(cells.cellOfScene(1), 8 * (limit + 1) + 1);
    }

    // A cell carries the roles of the scene shown there (none on an empty place, nor
    // for a scene another one hides); a change of a scene's other roles reaches its cell
    // alone, with those roles, and a move refreshes the cells it leaves and enters.
    void cellsCarryTheirScene()
    {
        enum { NameRole = RowRole + 1 };
        Places places({{0, 0}, {1, 0}, {1, 0}, {QVariant(), QVariant()}, {0, 2}});
        places.setItemRoleNames({{ColRole, "col"}, {RowRole, "row"}, {NameRole, "name"}});
        for (int i = 0; i < places.rowCount(); ++i)
            places.item(i)->setData(QStringLiteral("S%1").arg(i), NameRole);
        ShowCellModel cells;
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        cells.setColumns(2);
        cells.setScenes(&places);
        const int name = cells.roleForScene("name");
        QVERIFY(name >= 0);
        QCOMPARE(cells.roleNames().value(name), QByteArray("name"));
        QCOMPARE(cells.roleNames().keys(QByteArray("col")), QList<int>{ShowCellModel::ColRole}); // the cell's own
        const auto names = [&] {
            QStringList out;
            for (int i = 0; i < cells.rowCount(); ++i)
                out << cells.data(cells.index(i), name).toString();
            return out;
        };
        QCOMPARE(names(), (QStringList{"S0", "S1", "", "", "S4", ""}));
        QCOMPARE(cells.cellOfScene(2), -1);
        QCOMPARE(cells.cellOfScene(3), -1);
        QCOMPARE(cells.cellOfScene(4), 4);
        QCOMPARE(cells.placeOf(4), QPoint(0, 2));
        QCOMPARE(cells.placeOf(6), QPoint(-1, -1));

        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        places.item(4)->setData(QStringLiteral("neu"), NameRole);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 4);
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 4);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{name});
        changed.clear();
        places.item(2)->setData(QStringLiteral("verdeckt"), NameRole); // hidden by scene 1: no cell
        QCOMPARE(changed.count(), 0);

        places.move(4, 1, 1); // row 2 empties: the grid shrinks to 2 rows
        QCOMPARE(names(), (QStringList{"S0", "S1", "", "neu"}));
        QCOMPARE(cells.cellOfScene(4), 3);
        places.removeRow(0);
        QCOMPARE(names(), (QStringList{"", "S1", "", "neu"}));
    }

    // The banner and the strip's texts over a model without a switcher; choices for
    // program and aux rows.
    void statusAndChoices()
    {
        auto model = quietModel();
        model->show()->setAuxCount(2);
        model->show()->setAuxNames({{0, QStringLiteral("Beamer links")}, {1, QStringLiteral(" \t")}});
        ShowStatus status;
        status.setModel(model.get());
        QVERIFY(status.bannerVisible());
        QCOMPARE(status.bannerText(), QStringLiteral("Kein Mischer verbunden – oben rechts auswählen."));
        QCOMPARE(status.programName(), QStringLiteral("–"));
        QCOMPARE(status.previewName(), QStringLiteral("–"));
        QCOMPARE(status.auxTiles().size(), 2);
        QCOMPARE(status.auxTiles()[0].toMap()[QStringLiteral("label")], QStringLiteral("BEAMER LINKS"));
        QCOMPARE(status.auxTiles()[1].toMap()[QStringLiteral("label")], model->defaultAuxName(1).toUpper());
        QCOMPARE(status.auxTiles()[1].toMap()[QStringLiteral("value")], QStringLiteral("–"));
        QCOMPARE(model->auxName(0), QStringLiteral("Beamer links")); // only the strip upper-cases

        QSignalSpy changed(&status, &ShowStatus::auxTilesChanged);
        QSignalSpy counted(&status, &ShowStatus::auxCountChanged);
        QSignalSpy rest(&status, &ShowStatus::statusChanged);
        model->show()->setAuxCount(3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(counted.count(), 1);
        QCOMPARE(rest.count(), 0);
        QCOMPARE(status.auxTiles().size(), 3);

        // The cue tile: while any scene has a cue (the cue client is offline here).
        QVERIFY(!status.cueTileVisible());
        QList<ShowScene> scenes = model->show()->scenes();
        QVERIFY(!scenes.isEmpty());
        scenes[0].rolavoCue = QStringLiteral("c1");
        model->show()->setScenes(scenes);
        QVERIFY(status.cueTileVisible());
        scenes[0].rolavoCue.reset();
        model->show()->setScenes(scenes);
        QVERIFY(!status.cueTileVisible());

        ShowSourceChoices choices;
        choices.setModel(model.get());
        const auto ids = [](const QVariantList &list) {
            QList<int> out;
            for (const QVariant &v : list)
                out << v.toMap()[QStringLiteral("id")].toInt();
            return out;
        };
        QCOMPARE(ids(choices.program()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 3010, 3020}));
        QCOMPARE(ids(choices.aux()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 3010, 3020, 10010, 9001}));
        QCOMPARE(choices.aux()[0].toMap()[QStringLiteral("name")], model->name(1));
        QSignalSpy renamed(&choices, &ShowSourceChoices::choicesChanged);
        model->show()->setSourceName(1, QStringLiteral("Pult"));
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(choices.program()[0].toMap()[QStringLiteral("name")], QStringLiteral("Pult"));
    }

    // Without any switcher known nothing is marked; with the show's last switcher
    // (inputs 1, 2 and media player 1) the fixed list marks the rest, in its label too.
    void choicesMarkMissing()
    {
        auto model = quietModel();
        ShowSourceChoices choices;
        choices.setModel(model.get());
        const auto missing = [](const QVariantList &list) {
            QList<int> out;
            for (const QVariant &v : list)
                if (v.toMap()[QStringLiteral("missing")].toBool())
                    out << v.toMap()[QStringLiteral("id")].toInt();
            return out;
        };
        QCOMPARE(missing(choices.aux()), QList<int>());
        model->show()->setKnownSources({{1, QStringLiteral("Kamera 1"), QStringLiteral("CAM1")},
                                        {2, QStringLiteral("Kamera 2"), QStringLiteral("CAM2")},
                                        {3010, QStringLiteral("Media Player 1"), QStringLiteral("MP1")}});
        QCOMPARE(missing(choices.program()), (QList<int>{3, 4, 5, 6, 7, 8, 3020}));
        // What the switcher has comes first.
        QCOMPARE(choices.program()[2].toMap()[QStringLiteral("id")], 3010);
        QCOMPARE(choices.aux()[3].toMap()[QStringLiteral("id")], 3);
        QCOMPARE(missing(choices.aux()), (QList<int>{3, 4, 5, 6, 7, 8, 3020, 10010, 9001}));
        const QVariantMap first = choices.program()[0].toMap(), seventh = choices.program()[6].toMap();
        QCOMPARE(first[QStringLiteral("label")], first[QStringLiteral("name")]);
        QCOMPARE(seventh[QStringLiteral("label")],
                 seventh[QStringLiteral("name")].toString() + QStringLiteral(" (nicht am Mischer)"));
    }

    // A fire that cannot go out becomes the page's note, which goes by itself.
    void refusedFireNote()
    {
        auto model = quietModel();
        ShowScene s(QStringLiteral("Eins"), QStringLiteral("video.fill"), 0, quint16(1), {});
        s.col = 0, s.row = 0;
        model->show()->setScenes({s});
        ShowStatus status;
        status.setModel(model.get());
        QCOMPARE(status.note(), QString());
        QSignalSpy noted(&status, &ShowStatus::noteChanged);
        model->fire(s);
        QCOMPARE(status.note(), QStringLiteral("Nicht verbunden – Szene 1 nicht geschaltet"));
        QCOMPARE(status.noteTone(), QStringLiteral("error"));
        QCOMPARE(status.stale(), false); // never connected: nothing was seen
        QTRY_COMPARE_WITH_TIMEOUT(status.note(), QString(), 6000);
        QCOMPARE(noted.count(), 2);
    }

    // The strip's count of missing stills: singular, plural, none.
    void missingStillsText()
    {
        QCOMPARE(ShowStatus::missingText(0), QString());
        QCOMPARE(ShowStatus::missingText(1), QStringLiteral("1 Standbild fehlt"));
        QCOMPARE(ShowStatus::missingText(2), QStringLiteral("2 Standbilder fehlen"));
        QCOMPARE(ShowStatus::missingText(21), QStringLiteral("21 Standbilder fehlen"));
        // Never connected: nothing known of any pool, nothing to say or ask.
        auto model = quietModel();
        ShowStatus status;
        status.setModel(model.get());
        QVERIFY(!status.stillsVisible());
        QCOMPARE(status.stillsLine(), QString());
        QCOMPARE(status.reloadQuestion(), QString());
    }
};

int main(int argc, char **argv)
{
    setUpTestHome();
    QGuiApplication app(argc, argv);
    TestShowPresenters tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_show_presenters.moc"
