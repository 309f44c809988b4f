// The fate of a fire on a fake clock: each row is a little script of what the switcher
// and the cue application did when, and what the fire's parts and the as-run lines must
// say in the end.
#include "FireFate.h"

#include <QTest>

namespace {

// Script steps, separated by ";": "<ms> <what> [args]".
//   fire [p<src>] [mix] [a<out>=<src>] [cue=<id>]   a press
//   prg <src> | pvw <src> | aux <out>=<src>          the mirror changes
//   stall | answer                                   acknowledgements stop / resume
//   die                                              the switcher goes silent, all acknowledged
//   lost | back                                      the session ends / a new one is ready
//   cue <id> ok|fail                                 the cue client's answer
//   refuse                                           the link refuses the next perform
//   wait                                             only time passes
struct Harness
{
    FireFate fate{[this](const FireFate::Switching &s) {
        if (std::exchange(refuse, false) || !mirror.connected)
            return false;
        sent.append(describe(s));
        return true;
    }};
    FireFate::Mirror mirror{true, false, 1, 1, {{0, 1}}, {1, 2, 3, 4}};
    qint64 now = 0;
    bool refuse = false;
    bool alive = true; // the switcher speaks (its datagrams are heard)
    QStringList sent;
    QStringList lines;              // "serial switching cue [followUp]"
    QMap<quint64, FireRecord> last; // each fire as it stands
    int failuresShown = 0;          // Changed events that said notTaken

    Harness() { changeMirror(); }

    static QString describe(const FireFate::Switching &s)
    {
        QString t;
        for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
            t += QStringLiteral("a%1=%2 ").arg(it.key()).arg(it.value());
        if (s.program)
            t += (s.transition == SceneTransition::mix ? QStringLiteral("mix ") : QStringLiteral("cut "))
                 + QString::number(*s.program);
        return t.trimmed();
    }

    void drain()
    {
        for (const auto &e : fate.takeEvents()) {
            if (const auto *c = std::get_if<FireFate::Changed>(&e)) {
                if (c->record.switching == FireRecord::Switching::notTaken
                    && last.value(c->record.serial).switching != FireRecord::Switching::notTaken)
                    ++failuresShown;
                last[c->record.serial] = c->record;
            } else if (const auto *l = std::get_if<FireFate::Logged>(&e)) {
                const FireRecord &r = l->record;
                lines.append(QStringLiteral("%1 %2 %3%4")
                                 .arg(r.serial)
                                 .arg(switchingWord(r.switching), cueWord(r.cue),
                                      r.followUp ? QStringLiteral(" followUp") : QString()));
            }
        }
    }

    // Time passes to `t`, the core waking at each deadline it names on the way.
    void advance(qint64 t)
    {
        for (int guard = 0; guard < 1000; ++guard) {
            const auto next = fate.nextDeadline();
            if (!next || *next > t)
                break;
            now = std::max(now, *next);
            hear();
            fate.tick(now);
            drain();
        }
        now = std::max(now, t);
        hear();
        fate.tick(now);
        drain();
    }

    // A live switcher is heard all the time (keep-alives, acknowledgements).
    void hear()
    {
        if (!alive || !mirror.connected || mirror.heardAt == now)
            return;
        mirror.heardAt = now;
        fate.mirror(mirror, now);
        drain();
    }

    void changeMirror()
    {
        if (alive && mirror.connected)
            mirror.heardAt = now;
        fate.mirror(mirror, now);
        drain();
    }

    void run(const QString &script)
    {
        for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
            const QStringList w = step.simplified().split(u' ');
            advance(w.at(0).toLongLong());
            const QString what = w.value(1);
            if (what == u"fire") {
                FireRecord r;
                FireFate::Switching s;
                for (const QString &arg : w.mid(2)) {
                    if (arg == u"mix")
                        s.transition = SceneTransition::mix;
                    else if (arg.startsWith(u"cue="))
                        r.cueId = arg.mid(4);
                    else if (arg.startsWith(u'p'))
                        s.program = quint16(arg.mid(1).toUInt());
                    else if (arg.startsWith(u'a'))
                        s.aux.insert(arg.mid(1).section(u'=', 0, 0).toInt(), quint16(arg.section(u'=', 1).toUInt()));
                }
                fate.fire(r, s, now);
                drain();
                ++now; // its acknowledgement
                hear();
            } else if (what == u"prg") {
                mirror.program = quint16(w.at(2).toUInt());
                changeMirror();
            } else if (what == u"pvw") {
                mirror.preview = quint16(w.at(2).toUInt());
                changeMirror();
            } else if (what == u"aux") {
                mirror.aux.insert(w.at(2).section(u'=', 0, 0).toInt(), quint16(w.at(2).section(u'=', 1).toUInt()));
                changeMirror();
            } else if (what == u"stall" || what == u"answer") {
                mirror.unanswered = what == u"stall";
                alive = !mirror.unanswered;
                changeMirror();
            } else if (what == u"die") {
                alive = false;
            } else if (what == u"lost") {
                mirror.connected = false;
                mirror.unanswered = false;
                alive = false;
                changeMirror();
            } else if (what == u"back") {
                mirror.connected = true;
                alive = true;
                changeMirror();
            } else if (what == u"cue") {
                fate.cueFinished(w.at(2), w.at(3) == u"ok" ? QString() : QStringLiteral("Rolavo nicht erreichbar"),
                                 now);
                drain();
            } else if (what == u"refuse") {
                refuse = true;
            } else if (what != u"wait") {
                qFatal("bad step %s", qPrintable(step));
            }
        }
    }
};

} // namespace

class TestFireFate : public QObject
{
    Q_OBJECT

private slots:
    void fates_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("failuresShown");

        // A cut: confirmed within 1 s of sending, else the switcher answers with another.
        QTest::newRow("cut confirmed") << "0 fire p2; 300 prg 2" << QStringList{"1 confirmed none"} << "cut 2" << 0;
        QTest::newRow("cut just in time") << "0 fire p2; 999 prg 2" << QStringList{"1 confirmed none"} << "cut 2" << 0;
        QTest::newRow("cut not taken at the bound")
            << "0 fire p2; 1000 wait" << QStringList{"1 notTaken none"} << "cut 2" << 1;
        QTest::newRow("already on air") << "0 prg 2; 10 fire p2" << QStringList{"1 confirmed none"} << "cut 2" << 0;
        QTest::newRow("aux routes confirmed")
            << "0 fire a0=3 a1=4; 100 aux 0=3; 200 aux 1=4" << QStringList{"1 confirmed none"} << "a0=3 a1=4" << 0;

        // A stall is waiting, not failure: the take that lands after it is late, and the
        // bound starts again once the switcher answers.
        QTest::newRow("stall, late take")
            << "0 stall; 1000 fire p2; 4000 answer; 4100 prg 2" << QStringList{"1 lateConfirmed none"} << "cut 2" << 0;
        QTest::newRow("stall, then the bound") << "0 stall; 1000 fire p2; 4000 answer; 4999 wait; 5000 wait"
                                               << QStringList{"1 notTaken none"} << "cut 2" << 1;
        QTest::newRow("a short stall, within the bound")
            << "0 fire p2; 100 stall; 400 answer; 500 prg 2" << QStringList{"1 confirmed none"} << "cut 2" << 0;
        QTest::newRow("stall during the fire")
            << "0 fire p2; 400 stall; 8000 answer; 8300 prg 2" << QStringList{"1 lateConfirmed none"} << "cut 2" << 0;
        QTest::newRow("mix after an 8 s stall") << "0 stall; 1 fire p2 mix; 8000 answer; 8100 pvw 2; 9200 prg 2"
                                                << QStringList{"1 lateConfirmed none"} << "mix 2" << 0;

        // Said not taken, then it shows: a second line, while the fire is open.
        QTest::newRow("taken after the failure")
            << "0 fire p2; 1000 wait; 7000 prg 2" << QStringList{"1 notTaken none", "1 takenLate none followUp"}
            << "cut 2" << 1;
        QTest::newRow("too late for the open fire")
            << "0 fire p2; 1000 wait; 30000 prg 2" << QStringList{"1 notTaken none"} << "cut 2" << 1;
        QTest::newRow("the next fire closes it")
            << "0 fire p2; 1000 wait; 2000 fire p3; 2100 prg 2; 2200 prg 3"
            << QStringList{"1 notTaken none", "2 confirmed none"} << "cut 2|cut 3" << 1;

        // A mix: its source on preview within 1 s, then on program within the longest mix.
        QTest::newRow("mix confirmed") << "0 fire p2 mix; 100 pvw 2; 1100 prg 2" << QStringList{"1 confirmed none"}
                                       << "mix 2" << 0;
        QTest::newRow("mix never started")
            << "0 fire p2 mix; 1000 wait" << QStringList{"1 notTaken none"} << "mix 2" << 1;
        QTest::newRow("long mix") << "0 fire p2 mix; 100 pvw 2; 10900 prg 2" << QStringList{"1 confirmed none"}
                                  << "mix 2" << 0;

        // The last press wins: a program change waits for the running mix; a newer one
        // replaces it and says exactly what of the older went out.
        QTest::newRow("burst during a mix")
            << "0 fire p2 mix; 50 pvw 2; 70 fire p3 a0=3; 140 fire p4; 900 prg 2; 950 prg 4"
            << QStringList{"1 replaced none", "2 replaced none", "3 confirmed none"} << "mix 2|a0=3|cut 4" << 0;
        QTest::newRow("cut during a mix, then taken")
            << "0 fire p2 mix; 50 pvw 2; 100 fire p3; 900 prg 2; 950 prg 3"
            << QStringList{"1 replaced none", "2 confirmed none"} << "mix 2|cut 3" << 0;
        QTest::newRow("fires replaced before their answer")
            << "0 fire p2; 10 fire p3; 20 fire p4; 100 prg 4"
            << QStringList{"1 replaced none", "2 replaced none", "3 confirmed none"} << "cut 2|cut 3|cut 4" << 0;

        // The session ends: waiting; the new session's state decides.
        QTest::newRow("lost, back with it")
            << "0 fire p2; 300 lost; 6000 prg 2; 6000 back" << QStringList{"1 lateConfirmed none"} << "cut 2" << 0;
        QTest::newRow("lost, back without it")
            << "0 fire p2; 300 lost; 6000 back; 6999 wait" << QStringList{"1 notTaken none"} << "cut 2" << 1;
        // What reached the switcher before the session ended may still run after it.
        QTest::newRow("lost, back, then the mix runs") << "0 fire p2 mix; 300 lost; 6000 back; 6300 pvw 2; 7500 prg 2"
                                                       << QStringList{"1 lateConfirmed none"} << "mix 2" << 0;
        QTest::newRow("lost for good") << "0 fire p2; 300 lost; 30000 wait" << QStringList{"1 waiting none"} << "cut 2"
                                       << 0;
        // A mirror the switcher has not spoken to since the press proves nothing: a switcher
        // that died right after acknowledging, or a session already dead.
        QTest::newRow("died after its acknowledgement")
            << "0 fire p2; 1 die; 4999 wait; 5000 lost; 6000 back; 6999 wait" << QStringList{"1 notTaken none"}
            << "cut 2" << 1;
        QTest::newRow("stale mirror, dead session")
            << "0 fire p2; 100 prg 2; 200 die; 300 fire p2; 800 stall; 5300 lost; 6000 prg 1; 6000 back"
            << QStringList{"1 confirmed none", "2 notTaken none"} << "cut 2|cut 2" << 1;
        QTest::newRow("held program dropped with the session")
            << "0 fire p2 mix; 50 pvw 2; 100 fire p3; 200 lost" << QStringList{"1 replaced none", "2 notTaken none"}
            << "mix 2" << 1;

        // Nothing goes out.
        QTest::newRow("not connected") << "0 lost; 10 fire p2" << QStringList{"1 notConnected none"} << "" << 0;
        QTest::newRow("too large") << "0 refuse; 0 fire p2" << QStringList{"1 tooLarge none"} << "" << 0;
        QTest::newRow("nothing to switch") << "0 fire cue=x; 200 cue x ok" << QStringList{"1 none started"} << "" << 0;
        QTest::newRow("a cue-only press leaves the switching open")
            << "0 fire p2; 100 fire cue=x; 200 cue x ok; 300 prg 2" << QStringList{"2 none started", "1 confirmed none"}
            << "cut 2" << 0;

        // The cue part has its own outcome; its failure never undoes a confirmed switching.
        QTest::newRow("cue fails, switching confirmed")
            << "0 fire p2 cue=x; 100 prg 2; 300 cue x fail" << QStringList{"1 confirmed notStarted"} << "cut 2" << 0;
        QTest::newRow("cue only while not connected")
            << "0 lost; 10 fire p2 cue=x; 200 cue x ok" << QStringList{"1 notConnected started"} << "" << 0;
        QTest::newRow("cue without an answer")
            << "0 fire cue=x; 12000 wait" << QStringList{"1 none notStarted"} << "" << 0;
        QTest::newRow("waiting cue replaced by a newer one")
            << "0 fire cue=x; 10 fire cue=y; 20 fire cue=z; 300 cue x ok; 600 cue z ok"
            << QStringList{"1 none started", "2 none notStarted", "3 none started"} << "" << 0;
    }
    void fates()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, log);
        QFETCH(QString, sent);
        QFETCH(int, failuresShown);
        Harness h;
        h.run(script);
        h.advance(h.now + 60000); // everything ends
        QCOMPARE(h.lines, log);
        QCOMPARE(h.sent.join(u'|'), sent);
        QCOMPARE(h.failuresShown, failuresShown);
        QVERIFY(!h.fate.nextDeadline());
    }

    // What a replaced fire says went out, and the delay a late take names.
    void details()
    {
        Harness h;
        h.run("0 fire p2 mix; 50 pvw 2; 70 fire p3 a0=3; 140 fire p4");
        QCOMPARE(int(h.last[1].sent), int(FireRecord::Sent::all));
        QCOMPARE(int(h.last[2].sent), int(FireRecord::Sent::auxOnly));
        QCOMPARE(int(h.last[2].switching), int(FireRecord::Switching::replaced));

        Harness late;
        late.run("0 fire p2; 1000 wait; 7000 prg 2");
        const FireRecord r = late.last[1];
        QCOMPARE(int(r.switching), int(FireRecord::Switching::takenLate));
        QCOMPARE(r.delayMs, 7000);
        QCOMPARE(int(r.firstCause), int(FireRecord::Cause::showsOther));
        QCOMPARE(r.firstCauseId, 1);
        QCOMPARE(switchingText(r), QStringLiteral("spät übernommen nach 7,0 s"));

        Harness stalled;
        stalled.run("0 stall; 0 fire p2; 3500 wait");
        QCOMPARE(int(stalled.last[1].switching), int(FireRecord::Switching::waiting));
        QCOMPARE(stalled.last[1].waitingMs / 1000, 3); // the seconds count on
        QVERIFY(stalled.lines.isEmpty());              // nothing is logged while it waits

        Harness back;
        back.run("0 fire p2; 300 lost; 6000 back; 6999 wait");
        QCOMPARE(int(back.last[1].switching), int(FireRecord::Switching::pending)); // answering again
        back.run("7000 wait");
        QCOMPARE(int(back.last[1].switching), int(FireRecord::Switching::notTaken));
        QCOMPARE(int(back.last[1].cause), int(FireRecord::Cause::connectionLost));

        Harness missing;
        missing.run("0 fire p7; 1000 wait");
        QCOMPARE(int(missing.last[1].cause), int(FireRecord::Cause::sourceMissing));
        QCOMPARE(missing.last[1].causeId, 7);
    }
};

QTEST_APPLESS_MAIN(TestFireFate)
#include "tst_firefate.moc"
