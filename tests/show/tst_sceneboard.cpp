// The scene board: each reader's row values, and that a change signals the rows it
// touches and no others (large shows depend on it).
#include "ATEMConnection.h"
#include "ModelSupport.h"
#include "Preferences.h"
#include "SceneBoard.h"
#include "Show.h"
#include "TestHome.h"

#include <QSignalSpy>

namespace {

void reset()
{
    QDir(showFolder()).removeRecursively();
    Preferences::clearOverrides();
    Preferences::remove(QStringLiteral("connect"));
    Preferences::remove(QStringLiteral("fireScene"));
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
}

ShowScene scene(const char *name, int col, int row, std::optional<quint16> program)
{
    ShowScene s(QString::fromUtf8(name), QStringLiteral("video.fill"), 0, program, {});
    s.col = col;
    s.row = row;
    return s;
}

// The ids a spy saw, with the aspects each change named.
QMap<QUuid, SceneBoard::Aspects> seen(const QSignalSpy &spy)
{
    QMap<QUuid, SceneBoard::Aspects> all;
    for (const QList<QVariant> &args : spy)
        for (const SceneBoard::Change &c : args.at(0).value<QList<SceneBoard::Change>>())
            all[c.id] |= c.what;
    return all;
}

} // namespace

Q_DECLARE_METATYPE(QList<SceneBoard::Change>)

class SceneBoardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpTestHome();
        qRegisterMetaType<QList<SceneBoard::Change>>();
    }
    void init() { reset(); }

    // Numbers follow the grid, an edit signals its own row, a move renumbers only the
    // rows whose number changed.
    void editsTouchTheirRows()
    {
        auto m = makeModel();
        const ShowScene a = scene("A", 1, 0, 1), b = scene("B", 0, 0, 2), c = scene("C", 0, 1, 3);
        m->show()->setScenes({a, b, c});
        const SceneBoard *board = m->board();
        QCOMPARE(board->order(), (QList<QUuid>{b.id, a.id, c.id}));
        QCOMPARE(board->row(b.id)->number, 1);
        QCOMPARE(board->row(c.id)->title, QStringLiteral("C"));
        QCOMPARE(board->sceneNumbered(3)->id, c.id);
        QVERIFY(!board->sceneNumbered(0) && !board->sceneNumbered(4));

        QSignalSpy scenes(board, &SceneBoard::scenesChanged);
        QSignalSpy rows(board, &SceneBoard::rowsChanged);
        ShowScene renamed = *m->show()->scene(a.id);
        renamed.name = QStringLiteral("   ");
        m->show()->updateScene(renamed);
        QCOMPARE(scenes.count(), 1);
        QCOMPARE(rows.count(), 0);
        QCOMPARE(seen(scenes).keys(), QList<QUuid>{a.id});
        QVERIFY(seen(scenes).value(a.id) & SceneBoard::Scene);
        QCOMPARE(board->row(a.id)->title, QStringLiteral("Szene 2"));

        // C moves to the top-left (the scene there makes room): the board's order is the
        // show's, and exactly the rows whose number changed say so.
        scenes.clear();
        QMap<QUuid, int> before;
        for (const QUuid &id : board->order())
            before.insert(id, board->row(id)->number);
        m->show()->place(c.id, 0, 0);
        QList<QUuid> showOrder;
        for (const ShowScene &s : m->show()->showOrder())
            showOrder.append(s.id);
        QCOMPARE(board->order(), showOrder);
        QCOMPARE(board->row(c.id)->number, 1);
        for (const QUuid &id : {a.id, b.id, c.id}) {
            const bool moved = before.value(id) != board->row(id)->number;
            QCOMPARE(bool(seen(scenes).value(id) & SceneBoard::Number), moved);
        }
        QCOMPARE(board->row(a.id)->title, QStringLiteral("Szene %1").arg(board->row(a.id)->number));

        // A fourth scene at the end: no existing number moves.
        scenes.clear();
        ShowScene d = scene("D", 3, 5, 4);
        QList<ShowScene> more = m->show()->scenes();
        more.append(d);
        m->show()->setScenes(more);
        QCOMPARE(board->row(d.id)->number, 4);
        QCOMPARE(seen(scenes).size(), 0);
        QCOMPARE(m->showNumber(d.id), 4);
    }

    // A change on the switcher signals the rows going on and off air, and a fire the
    // old and the new last fire.
    void theSwitcherTouchesTheRowsWhoseMarksMove()
    {
        SimProcess sim;
        QVERIFY(sim.ok());
        auto m = makeModel();
        QList<ShowScene> list;
        for (int i = 0; i < 12; ++i)
            list.append(scene("S", i % 4, i / 4, quint16(1 + i % 6)));
        m->show()->setScenes(list);
        const SceneBoard *board = m->board();
        QVERIFY(!board->row(list.at(0).id)->canFire);
        QSignalSpy rows(board, &SceneBoard::rowsChanged);
        m->atem()->connectTo(sim.address());
        QVERIFY(QTest::qWaitFor([&] { return m->atem()->status().kind == LinkStatus::connected; }, 10000));
        QVERIFY(board->row(list.at(0).id)->canFire);
        QVERIFY(QTest::qWaitFor([&] { return m->atem()->program().has_value(); }, 5000));

        // Every sixth scene shows the same input: list rows 1 and 7 input 2, 2 and 8 input 3.
        QVERIFY(m->fire(list.at(1)));
        QVERIFY(QTest::qWaitFor([&] { return board->row(list.at(1).id)->live; }, 5000));
        rows.clear();
        QVERIFY(m->fire(list.at(2)));
        QVERIFY(QTest::qWaitFor([&] { return board->row(list.at(2).id)->lastFired; }, 5000));
        QTest::qWait(200);
        const auto touched = seen(rows);
        const QSet<QUuid> expected{list.at(1).id, list.at(7).id, list.at(2).id, list.at(8).id};
        for (auto it = touched.cbegin(); it != touched.cend(); ++it)
            QVERIFY2(expected.contains(it.key()) || !(it.value() & (SceneBoard::Live | SceneBoard::LastFired)),
                     "a row whose marks did not move was signalled");
        QVERIFY(touched.value(list.at(1).id) & SceneBoard::Live);
        QVERIFY(touched.value(list.at(2).id) & SceneBoard::LastFired);
        QVERIFY(board->row(list.at(8).id)->live);       // the same input: on air too
        QVERIFY(!board->row(list.at(8).id)->lastFired); // but not the one fired
        QCOMPARE(board->lastFired(), std::optional<QUuid>(list.at(2).id));
        QCOMPARE(m->liveSceneIds().size(), 2);
    }
};

QTEST_MAIN(SceneBoardTest)
#include "tst_sceneboard.moc"
