// The running order's pointer rules, on made-up times: each row is a script of steps
// and what the pointer, GO and the countdown say after each.
#include "RunningOrder.h"

#include <QtTest>

namespace {

// Scenes are letters; a letter with ":N" in an order has N follow seconds.
QUuid scene(QChar letter)
{
    // The letter's code goes into the first UUID field on top of 0x1000, so 'A' (0x41) becomes
    // 0x1041. Ids are the same on every run, and letter() can turn them back into the script's
    // letters.
    return QUuid(0x1000u + letter.unicode(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

QString letter(const std::optional<QUuid> &id)
{
    // An empty id means the pointer is past the last scene. It prints as the same word goText()
    // uses for that outcome, so scripts need just one spelling.
    if (!id)
        return QStringLiteral("end");
    return QChar(ushort(id->data1 - 0x1000u));
}

QString goText(const RunningOrder::Go &go)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // an outcome added later.
    switch (go.outcome) {
    case RunningOrder::Outcome::fire: return letter(go.scene);
    case RunningOrder::Outcome::end: return QStringLiteral("end");
    case RunningOrder::Outcome::bounce: return QStringLiteral("bounce");
    }
    return {};
}

QList<RunningOrder::Entry> order(const QStringList &words)
{
    QList<RunningOrder::Entry> list;
    for (const QString &w : words) {
        // Without a ":N" suffix followSeconds stays nullopt, which is how a row says that a scene
        // starts no countdown.
        RunningOrder::Entry e{scene(w.at(0)), std::nullopt};
        // "B:3" has three characters, and mid(2) skips the letter and the colon to leave "3".
        if (w.size() > 2)
            e.followSeconds = w.mid(2).toInt();
        list.append(e);
    }
    return list;
}

} // namespace

// rules_data() supplies the scripts and rules() interprets them, so a new pointer rule usually
// needs just a new row. A new kind of step also needs a branch in rules().
class TestRunningOrder : public QObject
{
    Q_OBJECT

private slots:
    // Steps, separated by ";":
    //   order A B:3 C    the running order (B with 3 follow seconds)
    //   go T=X           GO at T ms fires X ("end", "bounce")
    //   fired X          a fire of X went out (from anywhere)
    //   air X T          X is on air at T ms
    //   fwd / back       step the pointer; "fwd!" / "back!": it was already at that end
    //   stop / suspend / resume
    //   due T=X          the countdown at T ms: X to fire, "end", or "-" (nothing due)
    //   next=X after=Y   the pointer and the one after it
    //   deadline=T       when the countdown ends ("-": none runs)
    void rules_data()
    {
        QTest::addColumn<QString>("script");
        // GO alone does not move the pointer: after "go 0=A" next is still A, and it becomes B
        // once "fired A" reports the fire.
        QTest::newRow("GO walks the order to its end")
            << "order A B C; next=A after=B; go 0=A; next=A; fired A; next=B after=C; go 1000=B; fired B;"
               "go 2000=C; fired C; next=end after=end; go 3000=end; go 4000=end; next=end";
        QTest::newRow("a key jumps: the scene after the fired one is next")
            << "order A B C D E F; fired E; next=F; go 0=F; fired F; next=end";
        QTest::newRow("a fire of a scene not in the order leaves the pointer")
            << "order A B C; fired A; next=B; fired X; next=B";
        QTest::newRow("a refused GO keeps the pointer (nothing went out)")
            << "order A B; go 0=A; next=A; go 1000=A; fired A; next=B";
        QTest::newRow("a second GO within 0.3 s is the same press")
            << "order A B C; go 0=A; fired A; go 299=bounce; next=B; go 300=B; fired B; next=C";
        // Counted from the bounce at 200, a GO at 300 would be 100 ms later and refused. Counted
        // from the accepted GO at 0, it fires.
        QTest::newRow("a bounced GO does not stretch the window")
            << "order A B C; go 0=A; fired A; go 200=bounce; go 300=B";
        QTest::newRow("a clock going back never swallows GO") << "order A B; go 500=A; go 400=A";
        QTest::newRow("stepping stops at both ends") << "order A B C; back!; next=A; fwd; fwd; next=C; fwd; next=end; "
                                                        "fwd!; back; next=C; back; back; back!; next=A";
        QTest::newRow("stepping fires nothing and GO fires the stepped-to scene")
            << "order A B C; fwd; fwd; go 0=C; fired C; next=end";
        // Until something moves it, the pointer means "the top", whatever scene is there. After
        // fwd it holds on to C itself: keeping index 1 instead would give B in "order C B".
        QTest::newRow("before any fire or step the pointer stays at the top")
            << "order A B C; order C A B; next=C; order B C; next=B; fwd; next=C; order C B; next=C";
        // Next is not worked out again from the last fired scene: A is followed by C in the new
        // order, yet B stays next.
        QTest::newRow("the pointer follows its scene through a reorder")
            << "order A B C; fired A; next=B; order B A C; next=B after=A";
        QTest::newRow("a scene taken out leaves the pointer on the one after it")
            << "order A B C; fired A; next=B; order A C; next=C";
        QTest::newRow("taking out the last scene at the pointer leaves the end")
            << "order A B; fired A; order A; next=end";
        QTest::newRow("a scene added at the end after the last one became next")
            << "order A B; fired B; next=end; order A B C; next=C";
        // The deadline is on-air time plus follow seconds: 1000 + 3 * 1000 = 4000, and that exact
        // millisecond already counts. due() hands out its result once and clears the deadline, so
        // the later poll at 9000 gives nothing.
        QTest::newRow("auto-follow: the countdown starts on air and fires next")
            << "order A:3 B C; fired A; deadline=-; air A 1000; deadline=4000; due 3999=-; due 4000=B; deadline=-;"
               "due 9000=-; fired B; next=C";
        // B's two seconds run from its on air at 2100, not from the moment it fell due at 2000,
        // hence 4100.
        QTest::newRow("auto-follow chains a loop of stills")
            << "order A:2 B:2 C; fired A; air A 0; due 2000=B; fired B; air B 2100; due 4100=C";
        QTest::newRow("auto-follow of the last scene ends at the end")
            << "order A B:1; fired B; air B 0; due 1000=end; deadline=-";
        QTest::newRow("a manual fire stops the countdown")
            << "order A:3 B C; fired A; air A 0; deadline=3000; fired C; deadline=-; due 5000=-; next=end";
        QTest::newRow("GO stops the countdown") << "order A:3 B C; fired A; air A 0; go 500=B; deadline=-; due 5000=-";
        // The second half stops between the fire and its on air, so the late "air A 6000" must not
        // start a countdown.
        QTest::newRow("Escape and a lost link stop it, before and after on air")
            << "order A:3 B; fired A; air A 0; stop; due 5000=-; fired A; stop; air A 6000; deadline=-";
        QTest::newRow("a scene fired again restarts its countdown on air")
            << "order A:3 B; fired A; air A 0; fired A; deadline=-; air A 1000; deadline=4000";
        // A repeated on air for the same fire does not push the deadline back: 100 + 3000 stays
        // 3100 after the report at 200.
        QTest::newRow("another scene's on air does not start it")
            << "order A:3 B; fired A; air B 0; deadline=-; air A 100; deadline=3100; air A 200; deadline=3100";
        // Resuming does not bring back the old countdown, nor one for a scene fired while
        // suspended. It takes a new fire and its on air: 7000 + 3000 = 10000.
        QTest::newRow("no countdown in the editor or arrange mode")
            << "order A:3 B; fired A; air A 0; suspend; deadline=-; due 5000=-; fired A; air A 6000; deadline=-;"
               "resume; due 99000=-; fired A; air A 7000; deadline=10000";
        QTest::newRow("stepping keeps the countdown, which fires the stepped-to scene")
            << "order A:3 B C; fired A; air A 0; fwd; due 3000=C";
        QTest::newRow("an empty order is at its end") << "order; next=end; go 0=end; fwd!; back!";
    }
    void rules()
    {
        QFETCH(QString, script);
        RunningOrder ro;
        for (QString step : script.split(u';')) {
            // Scripts put a space after ";" and may end with one, so pieces are trimmed and empty
            // ones skipped.
            step = step.trimmed();
            if (step.isEmpty())
                continue;
            const QStringList w = step.split(u' ', Qt::SkipEmptyParts);
            const QString what = w.at(0);
            const auto expect = [&](const QString &got, const QString &want) {
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("step „%1“: got %2, want %3").arg(step, got, want)));
            };
            if (what == u"order") {
                ro.setOrder(order(w.mid(1)));
            } else if (what == u"go" || what == u"due") {
                const QStringList tw = w.at(1).split(u'=');
                const qint64 t = tw.at(0).toLongLong();
                if (what == u"go") {
                    expect(goText(ro.go(t)), tw.at(1));
                } else {
                    // No value means nothing is due yet, which differs from a due result whose
                    // outcome is the end.
                    const auto due = ro.due(t);
                    expect(due ? goText(*due) : QStringLiteral("-"), tw.at(1));
                }
            } else if (what == u"fired") {
                ro.fired(scene(w.at(1).at(0)));
            } else if (what == u"air") {
                ro.onAir(scene(w.at(1).at(0)), w.at(2).toLongLong());
            } else if (what.startsWith(u"fwd") || what.startsWith(u"back")) {
                const bool moved = what.startsWith(u"fwd") ? ro.stepForward() : ro.stepBack();
                // The "!" suffix expects the step to return false, meaning the pointer was already
                // at that end.
                expect(moved ? QStringLiteral("moved") : QStringLiteral("stayed"),
                       what.endsWith(u'!') ? QStringLiteral("stayed") : QStringLiteral("moved"));
            } else if (what == u"stop") {
                ro.stop();
            } else if (what == u"suspend" || what == u"resume") {
                ro.setSuspended(what == u"suspend");
            } else {
                // One step can hold several checks, as in "next=B after=C", all read from the same
                // state. A misspelt step word also lands here and fails as unknown rather than
                // being skipped.
                for (const QString &check : w) {
                    const QStringList kv = check.split(u'=');
                    if (kv.at(0) == u"next")
                        expect(letter(ro.next()), kv.at(1));
                    else if (kv.at(0) == u"after")
                        expect(letter(ro.afterNext()), kv.at(1));
                    else if (kv.at(0) == u"deadline")
                        expect(ro.deadline() ? QString::number(*ro.deadline()) : QStringLiteral("-"), kv.at(1));
                    else
                        QFAIL(qPrintable(QStringLiteral("unknown step „%1“").arg(step)));
                }
            }
        }
    }
};

// No application object is created; the script passes its times in as numbers, so no event loop or
// timer is needed.
QTEST_APPLESS_MAIN(TestRunningOrder)
#include "tst_runningorder.moc"
