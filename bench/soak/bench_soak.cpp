// The endurance run: the window as the program builds it (offscreen), its desk, link,
// cue client, show and still uploader, against orvella-sim under every fault at once,
// checked all the time:
//
//   bench_soak --minutes N [options]        (--help lists them)
//
// Faults: loss, duplication and reordering on the switcher's link; the simulator killed
// and started again on the same port every few minutes (state and media pool reset;
// now and then it stays away for a while); the cue stand-in, a process of its own,
// turned slow, garbage-speaking, hanging or dripping for a while, in turn.
// Work: a random scene of a 20-scene show fired every 1-3 s through the show page's
// scene model (the path a key press takes); a still now and then, some started just
// before a restart; a show edit every few seconds, saved by the background writer.
// Checks:
// - a fire made while the link is connected to the running simulator, which stays so
//   for the next second (and until the fire's deadline), lands: the simulator's program
//   and aux routes equal the scene's within 1 s (a mix: its duration plus 1 s). What the
//   simulator holds is followed from its command trace, which it writes as the commands
//   arrive; a scene's cue start reaches the stand-in within 1 s unless the stand-in was
//   faulty in the 3.5 s before (a request's own time limit is 3 s).
// - what the as-run log told of each fire's switching (its last line) is what the
//   simulator did between that press and the next (at most 30 s): a confirmed, late or
//   late-taken fire had its program and aux routes taken in that window (or held them
//   already at the press, or got them from a restart's built-in state) and shown at some
//   moment of it; one not taken was never shown; one replaced before anything of its
//   program went out, not connected or too large never had its program taken. A fire
//   still waiting, or replaced after all of it went out, claims nothing the trace could
//   refute and is counted apart.
// - after each restart the link is connected and its mirror complete within 7 s.
// - every still ends with the simulator's "md5 ok" for it or with a failure message;
//   none hangs, none claims success the simulator did not see.
// - the show file is a valid show at every sample (5 s).
// - the link's mirror equals the simulator's state whenever things are quiet.
// - resident memory, open descriptors and threads: the smallest value of each minute
//   (transient buffers and pool threads do not count; what leaks stays).
// One line a minute, a last line with the totals; exit status 1 when any check failed.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "FireWatch.h"
#include "MixerDiscovery.h"
#include "OrvellaApp.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "RolavoClient.h"
#include "SceneListModel.h"
#include "Show.h"
#include "ShowFile.h"
#include "StillUploader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

using Ms = qint64;

// The defaults fit a run of an hour. main() overwrites them with what was given on the command
// line or with periods shortened to the run's length, and Soak takes a copy, so nothing changes
// them once the run has begun. Periods are in seconds here and become milliseconds in
// planFaults().
struct Options
{
    int minutes = 60;
    int restartEvery = 300; // s
    int awayEvery = 4;      // every Nth restart stays away
    int awaySeconds = 30;
    int cueFaultEvery = 120; // s
    int cueFaultSeconds = 20;
    int stillEvery = 150; // s
    double loss = 0.05, dup = 0.02, reorder = 0.05;
    int mixMs = 400;
    quint32 seed = 0;
    bool verbose = false;
    bool scaled = false; // the periods were shortened to fit a short run
};

// The simulator's built-in state after every start.
const QList<quint16> simInputs{1, 2, 3, 4, 1000, 2001, 2002, 3010, 3020, 10010};
// Replica::reset() goes back to these values after each start of the simulator, so they have to
// agree with what orvella-sim really starts with. If they differ, judgeMirror() can report a
// mismatch that has nothing to do with the link.
constexpr quint16 simProgram = 1, simPreview = 2;
// The number of entries counts as well as the values: it is the number of aux outputs the link
// must have reported in mirrorComplete(), and fire() leaves out routes to outputs beyond it.
const QList<quint16> simAux{10010, 1, 2, 1000};
const QStringList cueIds{QStringLiteral("opener"), QStringLiteral("welcome"), QStringLiteral("news-jingle"),
                         QStringLiteral("lower-third"), QStringLiteral("closer")};

// Binding to port 0 lets the system choose a free port. The socket closes on return, which leaves
// the number free for the child process. Soak asks once and keeps the number, so a restarted
// simulator comes back at the address the link already knows.
quint16 freePort(bool udp)
{
    if (udp) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// ---------------------------------------------------------------- process figures

qint64 statusField(const char *key)
{
    // A line looks like "VmRSS:   123456 kB"; the key is cut off, the rest trimmed, and the first
    // word gives 123456. The key includes its colon so that it cannot match a longer field name.
    // The result is -1 when the file cannot be opened or has no such field.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openFds()
{
    int n = 0;
    // Reading the directory needs a descriptor of its own, which shows up in the listing and is
    // taken off again after the loop. The result is 0 when the directory cannot be opened.
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(d);
        --n; // the directory being read
    }
    return n;
}

// ---------------------------------------------------------------- one simulator process

// An orvella-sim process; its output lines go to the handlers stamped with the run's
// clock at the moment they are read.
class Child : public QObject
{
public:
    // Both handlers must be set before start(): they are called without a test for an empty
    // function. The instance number tells a handler which process wrote the line, so that late
    // output of a killed process can be told from that of its successor.
    std::function<void(int instance, const QByteArray &)> onOut, onErr;

    void start(const QStringList &args)
    {
        stop();
        ++m_instance;
        m_out.clear();
        m_err.clear();
        m_process = std::make_unique<QProcess>();
        const int instance = m_instance;
        QProcess *p = m_process.get();
        QObject::connect(p, &QProcess::readyReadStandardOutput, this, [this, p, instance] {
            split(m_out, p->readAllStandardOutput(), [&](const QByteArray &l) { onOut(instance, l); });
        });
        QObject::connect(p, &QProcess::readyReadStandardError, this, [this, p, instance] {
            split(m_err, p->readAllStandardError(), [&](const QByteArray &l) { onErr(instance, l); });
        });
        p->start(QStringLiteral(ORVELLA_SIM_PATH), args);
    }
    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(3000);
        // What it wrote before it died still counts (a still that arrived).
        const int instance = m_instance;
        split(m_out, m_process->readAllStandardOutput(), [&](const QByteArray &l) { onOut(instance, l); });
        split(m_err, m_process->readAllStandardError(), [&](const QByteArray &l) { onErr(instance, l); });
        m_process->disconnect();
        m_process.release()->deleteLater();
    }
    // Hands on what the process has written so far now, not on a later turn of the event
    // loop.
    void drain()
    {
        if (running())
            m_process->waitForReadyRead(0);
    }
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    int instance() const { return m_instance; }

private:
    // Hands over whole lines and keeps an unfinished rest for the next read, because a pipe can
    // deliver a line in pieces. With "ab" in the buffer and "c\nde" arriving, the handler gets
    // "abc" and "de" stays behind.
    static void split(QByteArray &buffer, const QByteArray &more, const std::function<void(const QByteArray &)> &line)
    {
        buffer += more;
        qsizetype from = 0;
        for (qsizetype nl = buffer.indexOf('\n'); nl >= 0; nl = buffer.indexOf('\n', from)) {
            line(buffer.mid(from, nl - from));
            from = nl + 1;
        }
        buffer.remove(0, from);
    }

    std::unique_ptr<QProcess> m_process;
    int m_instance = 0;
    QByteArray m_out, m_err;
};

// ---------------------------------------------------------------- the simulator's state

// What the simulator holds, rebuilt from its command trace: program, preview, aux and a
// running mix, with every change kept for a while as a timeline.
class Replica
{
public:
    struct Snapshot
    {
        Ms t = 0;
        quint16 program = 0;
        QList<quint16> aux;
    };
    // A switching command the simulator took (a known source, a known output).
    struct Command
    {
        Ms t = 0;
        QByteArray code;
        int aux = -1; // CAuS only
        quint16 source = 0;
    };

    explicit Replica(int mixMs) : m_mixMs(mixMs) {}

    void reset(Ms t)
    {
        m_program = simProgram;
        m_preview = simPreview;
        m_aux = simAux;
        m_mixing = false;
        m_lastChange = t;
        // The process started, then said it is up: one restart.
        if (!m_resets.empty() && t - m_resets.back() < 2000)
            m_resets.pop_back();
        m_resets.push_back(t);
        while (m_resets.size() > 1 && m_resets.front() < t - 120000)
            m_resets.pop_front();
        push(t);
    }
    // The process was killed: what it held stays as it was, a running mix never ends.
    void stop(Ms t)
    {
        advance(t);
        m_mixing = false;
    }
    void advance(Ms t)
    {
        if (m_mixing && m_mixEnd <= t) {
            std::swap(m_program, m_preview);
            m_mixing = false;
            push(m_mixEnd);
        }
    }
    // One traced command: "<code> <hex bytes>".
    void command(Ms t, const QByteArray &code, const QByteArray &body)
    {
        advance(t);
        auto u16 = [&body](int at) { return quint16((quint8(body[at]) << 8) | quint8(body[at + 1])); };
        if ((code == "CPgI" || code == "CPvI") && body.size() >= 4 && body[0] == 0) {
            const quint16 source = u16(2);
            if (!simInputs.contains(source))
                return;
            (code == "CPgI" ? m_program : m_preview) = source;
            took({t, code, -1, source});
        } else if (code == "DAut" && body.size() >= 4 && body[0] == 0 && !m_mixing) {
            took({t, code, -1, m_preview});
            m_mixing = true;
            m_mixEnd = t + m_mixMs;
            if (m_mixMs == 0)
                advance(t);
            return;
        } else if (code == "CAuS" && body.size() >= 4 && (quint8(body[0]) & 1)) {
            const int aux = quint8(body[1]);
            const quint16 source = u16(2);
            if (aux >= m_aux.size() || !simInputs.contains(source))
                return;
            m_aux[aux] = source;
            took({t, code, aux, source});
        } else {
            return;
        }
        push(t);
    }

    // Whether the state matched at some moment of [from, to].
    bool matched(Ms from, Ms to, std::optional<quint16> program, const QMap<int, quint16> &aux) const
    {
        // An absent program means that the scene leaves it alone, so any program fits. Aux outputs
        // the scene does not name are not compared either.
        auto fits = [&](const Snapshot &s) {
            if (program && s.program != *program)
                return false;
            for (auto it = aux.cbegin(); it != aux.cend(); ++it)
                if (it.key() >= s.aux.size() || s.aux.at(it.key()) != it.value())
                    return false;
            return true;
        };
        // Each snapshot covers the time up to the next one, and the last has no end. A state that
        // was already there when the fire was made therefore counts, and so does one that a later
        // fire has since replaced. For a fire at 10000 with deadline 11000, a match from 10300 to
        // 10900 is enough.
        for (qsizetype i = 0; i < qsizetype(m_timeline.size()); ++i) {
            const Snapshot &s = m_timeline[size_t(i)];
            const Ms until = i + 1 < qsizetype(m_timeline.size()) ? m_timeline[size_t(i + 1)].t : INT64_MAX;
            if (until < from || s.t > to)
                continue;
            if (fits(s))
                return true;
        }
        return false;
    }

    // The state at moment t (the first one kept when t is older).
    const Snapshot &at(Ms t) const
    {
        size_t i = 0;
        while (i + 1 < m_timeline.size() && m_timeline[i + 1].t <= t)
            ++i;
        return m_timeline[i];
    }
    const std::deque<Command> &commands() const { return m_commands; }
    // When the simulator started with its built-in state.
    const std::deque<Ms> &resets() const { return m_resets; }

    bool mixing() const { return m_mixing; }
    quint16 program() const { return m_program; }
    const QList<quint16> &aux() const { return m_aux; }
    Ms lastChange() const { return m_lastChange; }

private:
    void push(Ms t)
    {
        m_lastChange = t;
        m_timeline.push_back({t, m_program, m_aux});
        // Keeps two minutes of history. The second entry is the one tested because the first holds
        // until the second begins: dropping it any sooner would lose the state at the start of the
        // kept span.
        while (m_timeline.size() > 2 && m_timeline[1].t < t - 120000)
            m_timeline.pop_front();
    }

    void took(const Command &c)
    {
        m_commands.push_back(c);
        while (!m_commands.empty() && m_commands.front().t < c.t - 120000)
            m_commands.pop_front();
    }

    int m_mixMs;
    quint16 m_program = simProgram, m_preview = simPreview;
    QList<quint16> m_aux = simAux;
    bool m_mixing = false;
    Ms m_mixEnd = 0;
    Ms m_lastChange = 0;
    std::deque<Snapshot> m_timeline;
    std::deque<Command> m_commands;
    std::deque<Ms> m_resets;
};

// ---------------------------------------------------------------- the show

QList<ShowScene> soakShow()
{
    const QList<quint16> programs{1, 2, 3, 4, 1000, 2001, 2002, 3010, 3020};
    // The seed is fixed, so the show does not depend on --seed; that option governs what the run
    // does with the show.
    std::mt19937 rng(20);
    QList<ShowScene> list;
    for (int i = 0; i < 20; ++i) {
        ShowScene s(QStringLiteral("Szene %1").arg(i + 1), QStringLiteral("video.fill"), i % 7);
        // With i = 9 and i = 19 the scene has no program and always tries two aux routes, so it
        // still has something to switch. If both draws pick the same output, the second replaces
        // the first and one route is left.
        if (i % 10 != 9) // two scenes route aux only
            s.program = programs[rng() % programs.size()];
        // Scene 20 (i = 19) is a mix without a program, the case in which fire() adds no mix time
        // to the deadline.
        s.transition = i % 3 == 1 ? SceneTransition::mix : SceneTransition::cut;
        const int routes = i % 10 == 9 ? 2 : int(rng() % 3);
        for (int r = 0; r < routes; ++r)
            s.aux.insert(int(rng() % 4), simInputs[rng() % simInputs.size()]);
        // Hits i = 2, 6, 10, 14 and 18, where i / 4 is 0 to 4, so each of the five cues belongs to
        // one scene.
        if (i % 4 == 2)
            s.rolavoCue = cueIds[(i / 4) % cueIds.size()];
        // Five columns and four rows: i = 7 lands in column 2 of row 1. main() sets the show to
        // the same five columns.
        s.col = i % 5;
        s.row = i / 5;
        list.append(s);
    }
    return list;
}

// A still of its own for every upload: flat areas (the encoder's runs) and a band of
// detail.
bool writePicture(const QString &path, quint32 seed)
{
    // The caller draws a fresh seed for each still, so the pictures differ from one upload to the
    // next.
    std::mt19937 rng(seed);
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(rng() % 360), 160, 200));
    QPainter p(&image);
    for (int i = 0; i < 12; ++i)
        p.fillRect(int(rng() % 1200), int(rng() % 650), 40 + int(rng() % 300), 30 + int(rng() % 200),
                   QColor::fromHsv(int(rng() % 360), int(rng() % 256), int(rng() % 256)));
    // Random red and blue values from pixel to pixel leave hardly any runs of equal colour, so
    // these 60 rows are the part that does not compress by run length.
    for (int y = 300; y < 360; ++y)
        for (int x = 0; x < 1280; ++x)
            image.setPixel(x, y, qRgb(int(rng() % 256), (x + y) % 256, int(rng() % 256)));
    p.end();
    return image.save(path, "PNG");
}

// ---------------------------------------------------------------- the run

// A fire as the desk numbered it, and its last as-run line.
struct Told
{
    Ms t = 0, end = -1; // the press; the next press
    QString scene;
    bool linkOn = false; // the link talked to the running simulator at the press
    std::optional<FireRecord> record;
};

class Soak : public QObject
{
public:
    Soak(const Options &o, AppModel *model, const QString &showPath, const QString &pictures)
        : m_o(o), m_model(model), m_showPath(showPath), m_pictures(pictures), m_rng(o.seed), m_replica(o.mixMs)
    {
        m_scenes.setModel(model);
        m_clock.start();
        m_switcherPort = freePort(true);
        m_cuePort = freePort(false);
        model->rolavo()->setHostForNow(QStringLiteral("127.0.0.1:%1").arg(m_cuePort));
        planFaults();

        m_sim.onOut = [this](int instance, const QByteArray &line) { simOut(instance, line); };
        m_sim.onErr = [this](int instance, const QByteArray &line) { simTrace(instance, line); };
        m_cues.onOut = [this](int, const QByteArray &line) { cueOut(line); };
        m_cues.onErr = [](int, const QByteArray &) {};

        ATEMConnection *atem = model->atem();
        if (o.verbose) // called on the link's worker thread
            atem->setLog([this](const QString &line) {
                if (!line.startsWith(QStringLiteral("send #")))
                    std::printf("soak: %s link: %s\n", qPrintable(clockText(now())), qPrintable(line));
            });
        QObject::connect(atem, &ATEMConnection::statusChanged, this, [this] { linkStatus(); });
        QObject::connect(model->stills(), &StillUploader::changed, this, [this] { stillChanged(); });
        QObject::connect(model, &AppModel::fireSettled, this, [this](const FireRecord &r) {
            ++m_settled[switchingText(r)];
            if (m_o.verbose)
                std::printf("soak: %s as-run #%llu %s: %s%s\n", qPrintable(clockText(now())), qulonglong(r.serial),
                            qPrintable(r.sceneName), qPrintable(switchingText(r)), r.followUp ? " (follow-up)" : "");
            // The last line is the fire's outcome.
            if (auto it = m_told.find(r.serial); it != m_told.end())
                it->second.record = r;
            else if (r.serial > m_lastSerial) // settled during its own press
                m_early = r;
        });
    }

    int run()
    {
        startSim();
        startCues({});
        m_model->connectTo(QStringLiteral("127.0.0.1:%1").arg(m_switcherPort));

        m_tick.setInterval(100);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start();
        m_lastTick = now();
        scheduleFire();
        scheduleEdit();

        QEventLoop loop;
        // The function refers to the local loop, so it may only be called while run() is still
        // active. tick() stops its own timer before it calls it.
        m_quit = [&loop] { loop.quit(); };
        loop.exec();
        return finish();
    }

private:
    Ms now() const { return m_clock.elapsed(); }
    Ms runMs() const { return Ms(m_o.minutes) * 60000; }
    // Both ends are included. All choices draw from the one generator that was seeded in the
    // constructor.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    void fail(const QString &what)
    {
        ++m_failures;
        std::printf("soak: FAIL at %s: %s\n", qPrintable(clockText(now())), qPrintable(what));
        std::fflush(stdout);
    }
    QString clockText(Ms t) const
    {
        if (m_o.verbose)
            return QStringLiteral("%1:%2.%3")
                .arg(t / 60000)
                .arg((t / 1000) % 60, 2, 10, QChar(u'0'))
                .arg(t % 1000, 3, 10, QChar(u'0'));
        return QStringLiteral("%1:%2").arg(t / 60000).arg((t / 1000) % 60, 2, 10, QChar(u'0'));
    }

    // ------------------------------------------------------------ fault plan

    struct Planned
    {
        Ms at;
        std::function<void()> action;
    };

    void planFaults()
    {
        const Ms end = runMs();
        // Restarts: a kill, then the simulator back after half a second, or after the
        // away time on every awayEvery-th one.
        int k = 0;
        for (Ms at = Ms(m_o.restartEvery) * 1000;; at += Ms(m_o.restartEvery) * 1000) {
            ++k;
            const bool away = m_o.awayEvery > 0 && k % m_o.awayEvery == 0;
            const Ms gone = away ? Ms(m_o.awaySeconds) * 1000 : 500;
            if (at + gone + 15000 > end)
                break;
            m_plan.push_back({at, [this, gone] { killSim(gone); }});
            // Every other restart finds a still on its way.
            if (k % 2 == 1)
                m_plan.push_back({at - 1500, [this] { startStill(true); }});
        }
        // The cue stand-in's faults, in turn.
        const QList<QStringList> faults{{QStringLiteral("--cue-slow"), QStringLiteral("2500")},
                                        {QStringLiteral("--cue-garbage")},
                                        {QStringLiteral("--cue-hang")},
                                        {QStringLiteral("--cue-drip")},
                                        {QStringLiteral("--cue-play-404")},
                                        {QStringLiteral("--cue-nonarray")}};
        int f = 0;
        for (Ms at = Ms(m_o.cueFaultEvery) * 500; at + Ms(m_o.cueFaultSeconds) * 1000 + 5000 < end;
             at += Ms(m_o.cueFaultEvery) * 1000) {
            const QStringList fault = faults[f++ % faults.size()];
            m_plan.push_back({at, [this, fault] { startCues(fault); }});
            m_plan.push_back({at + Ms(m_o.cueFaultSeconds) * 1000, [this] { startCues({}); }});
        }
        for (Ms at = m_o.scaled ? 10000 : 30000; at + 20000 < end; at += Ms(m_o.stillEvery) * 1000)
            m_plan.push_back({at, [this] { startStill(false); }});
        std::stable_sort(m_plan.begin(), m_plan.end(), [](const Planned &a, const Planned &b) { return a.at < b.at; });
    }

    // ------------------------------------------------------------ the simulator

    void startSim()
    {
        // Stays negative until the simulator announces itself in simOut(). Until then
        // linkOnCurrentSim() is false, and no fire is held to its switching.
        m_simUp = -1;
        m_simKilledAt = -1;
        m_sim.start({QStringLiteral("--port"), QString::number(m_switcherPort), QStringLiteral("--loss"),
                     QString::number(m_o.loss), QStringLiteral("--dup"), QString::number(m_o.dup),
                     QStringLiteral("--reorder"), QString::number(m_o.reorder), QStringLiteral("--mix-ms"),
                     QString::number(m_o.mixMs), QStringLiteral("--seed"), QString::number(m_rng()),
                     QStringLiteral("--trace")});
        // Clears what the killed simulator held. simOut() resets once more when the new one is
        // really up, with the exact time.
        m_replica.reset(now());
    }

    void killSim(Ms gone)
    {
        m_sim.stop();
        m_replica.stop(now());
        m_simKilledAt = now();
        m_simUp = -1;
        ++m_restarts;
        m_reconnectFrom = -1;
        QTimer::singleShot(int(gone), this, [this] { startSim(); });
    }

    // Takes the simulator's normal output: the line that says it is up, and the lines that confirm
    // stills.
    void simOut(int instance, const QByteArray &line)
    {
        if (line.startsWith("switcher: ")) {
            // An announcement from an earlier instance would set the time of the start wrongly.
            // The still lines below have no such test, because a still that arrived just before
            // the kill did arrive.
            if (instance != m_sim.instance())
                return;
            m_simUp = now();
            m_replica.reset(m_simUp);
            // The first start of the run is not a return, so no reconnect time is measured for it.
            if (m_restarts > 0) {
                m_reconnectFrom = m_simUp;
                m_reconnectLate = false;
            }
            return;
        }
        // still: slot N "NAME" SIZE bytes md5 ok
        if (line.startsWith("still: ") && line.endsWith(" md5 ok")) {
            // Takes what lies between the first and the last quotation mark. The line above with
            // NAME soak-003 puts soak-003 into m_arrived, which judgeUploads() looks up by the
            // name of the upload.
            const qsizetype a = line.indexOf('"'), b = line.lastIndexOf('"');
            if (a >= 0 && b > a)
                m_arrived.insert(QString::fromUtf8(line.mid(a + 1, b - a - 1)));
        }
    }

    // Feeds the replica. Commands of a killed simulator are dropped, since the replica already
    // stands for its successor.
    void simTrace(int instance, const QByteArray &line)
    {
        if (instance != m_sim.instance())
            return;
        // "127.0.0.1:PORT: CODE hex hex ..."
        const qsizetype colon = line.indexOf(": ");
        // The colon inside address and port has no space after it, so the first ": " is the one
        // before the command. Indented lines are not commands.
        if (colon < 0 || line.startsWith(' '))
            return;
        const QByteArray rest = line.mid(colon + 2);
        const QByteArray code = rest.left(4);
        if (code != "CPgI" && code != "CPvI" && code != "DAut" && code != "CAuS")
            return;
        if (m_o.verbose)
            std::printf("soak: %s sim got %s\n", qPrintable(clockText(now())), rest.constData());
        // The hex digits start after the four letters and a space; fromHex() skips the spaces
        // between them. "CPgI 00 00 00 02" becomes four bytes, and the replica reads source 2 from
        // the last two. The time is that of reading, a little after the simulator acted.
        m_replica.command(now(), code, QByteArray::fromHex(rest.mid(5)));
    }

    // ------------------------------------------------------------ the cue stand-in

    // An empty fault starts the stand-in well.
    void startCues(const QStringList &fault)
    {
        m_cues.stop();
        m_cues.start(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cues"),
                                 QStringLiteral("--cue-port"), QString::number(m_cuePort), QStringLiteral("--cue-log")}
                     + fault);
        if (fault.isEmpty()) {
            // A second value below 0 marks a fault that is still going on. A fault from 60 s to 80
            // s is first {60000, -1} and then {60000, 80000}.
            if (!m_cueFaultIntervals.empty() && m_cueFaultIntervals.back().second < 0)
                m_cueFaultIntervals.back().second = now();
            m_cueHealthySince = now();
            // Recovery is only measured after a fault, not for the first start at the beginning of
            // the run.
            m_cueRecoverFrom = m_cueFaults > 0 ? now() : -1;
        } else {
            ++m_cueFaults;
            m_cueHealthySince = -1;
            m_cueRecoverFrom = -1;
            m_cueFaultIntervals.push_back({now(), -1});
        }
    }

    void cueOut(const QByteArray &line)
    {
        // cue-request: /api/play/<id> <status>
        static const QByteArray prefix = "cue-request: /api/play/";
        if (line.startsWith(prefix))
            m_plays.push_back(
                {now(), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(prefix.size()).split(' ').first())),
                 false});
    }

    bool cueHealthyThrough(Ms from, Ms to) const
    {
        if (m_cueHealthySince < 0 || m_cueHealthySince > from)
            return false;
        for (const auto &[a, b] : m_cueFaultIntervals)
            if (a <= to && (b < 0 || b >= from))
                return false;
        return true;
    }

    // ------------------------------------------------------------ the link

    void linkStatus()
    {
        const bool connected = m_model->atem()->status().kind == LinkStatus::connected;
        if (connected && m_linkUpSince < 0)
            m_linkUpSince = now();
        else if (!connected && m_linkUpSince >= 0) {
            m_linkUpSince = -1;
            m_linkDrops.push_back(now());
            while (m_linkDrops.size() > 64)
                m_linkDrops.pop_front();
        }
    }

    // Being connected is not enough: the link first has to learn the state piece by piece, so
    // program, aux routes, sources, video mode and still list must all be there.
    bool mirrorComplete() const
    {
        const ATEMConnection *a = m_model->atem();
        return a->status().kind == LinkStatus::connected && a->program() && a->aux().size() >= simAux.size()
               && a->sources().size() >= simInputs.size() && a->videoMode() && !a->mpStill().isEmpty();
    }

    // The link talks to the simulator now running, not to one killed since.
    bool linkOnCurrentSim() const { return m_linkUpSince >= 0 && m_simUp >= 0 && m_linkUpSince >= m_simUp; }

    // ------------------------------------------------------------ work

    void scheduleFire()
    {
        // Each fire arranges the next one, with a new random pause. The chain ends 3 s before the
        // end of the run, so that the last fires can still be judged.
        QTimer::singleShot(uniform(1000, 3000), this, [this] {
            if (now() < runMs() - 3000) {
                fire();
                scheduleFire();
            }
        });
    }

    void fire()
    {
        const int row = uniform(0, m_scenes.count() - 1);
        const std::optional<ShowScene> scene = m_scenes.sceneAt(row);
        if (!scene)
            return;
        // What the simulator traced before the press belongs before it.
        m_sim.drain();
        Fire f;
        f.t = now();
        f.program = scene->program;
        for (auto it = scene->aux.cbegin(); it != scene->aux.cend(); ++it)
            if (it.key() < simAux.size())
                f.aux.insert(it.key(), it.value());
        f.switches = scene->switches();
        f.deadline = f.t + 1000 + (scene->transition == SceneTransition::mix && scene->program ? m_o.mixMs : 0);
        f.cue = scene->rolavoCue.value_or(QString());
        f.linkOn = linkOnCurrentSim();
        f.instance = m_sim.instance();
        ++m_fires;
        if (m_o.verbose)
            std::printf("soak: %s fire row %d%s (link %s, on current sim %d)\n", qPrintable(clockText(f.t)), row,
                        scene->transition == SceneTransition::mix ? " mix" : "",
                        qPrintable(m_model->atem()->status().describe()), int(f.linkOn));
        m_scenes.fire(row);
        m_lastFire = f.t;
        m_pending.push_back(f);
        const FireRecord *r = m_model->fireWatch()->last();
        if (r && r->serial != m_lastSerial) {
            m_lastSerial = r->serial;
            // This press ends the window of the one before.
            if (!m_told.empty() && m_told.rbegin()->second.end < 0)
                m_told.rbegin()->second.end = f.t;
            Told told;
            told.t = f.t;
            told.scene = r->sceneName;
            told.linkOn = f.linkOn;
            if (m_early && m_early->serial == r->serial)
                told.record = m_early;
            m_early.reset();
            m_told.emplace(r->serial, told);
        }
    }

    void scheduleEdit()
    {
        QTimer::singleShot(uniform(2000, 5000), this, [this] {
            if (now() < runMs() - 2000) {
                edit();
                scheduleEdit();
            }
        });
    }

    void edit()
    {
        static const QStringList icons{QStringLiteral("video.fill"), QStringLiteral("laptopcomputer"),
                                       QStringLiteral("person.wave.2.fill"), QStringLiteral("tv.fill")};
        const int row = uniform(0, m_scenes.count() - 1);
        switch (uniform(0, 2)) {
        case 0: m_scenes.setName(row, QStringLiteral("Szene %1 · Fassung %2").arg(row + 1).arg(++m_edits)); break;
        case 1:
            m_scenes.setColor(row, uniform(0, 9));
            ++m_edits;
            break;
        default: m_scenes.setIcon(row, icons[uniform(0, int(icons.size()) - 1)]); ++m_edits;
        }
    }

    void startStill(bool beforeRestart)
    {
        StillUploader *stills = m_model->stills();
        // One upload at a time: a still that falls due while another is running, or while the
        // uploader cannot take one, is counted as skipped and not made up for later.
        if (m_upload || !stills->canUpload()) {
            ++m_stillsSkipped;
            return;
        }
        Upload u;
        u.name = QStringLiteral("soak-%1").arg(++m_stillNumber, 3, 10, QChar(u'0'));
        const QString path = m_pictures + u'/' + u.name + QStringLiteral(".png");
        if (!writePicture(path, m_rng())) {
            fail(QStringLiteral("could not write the test picture %1").arg(path));
            return;
        }
        u.t = now();
        u.beforeRestart = beforeRestart;
        // Set before the upload starts, because stillChanged() does nothing without it and the
        // uploader may report while uploadImage() is still running. The call after it picks up a
        // state reached without a further signal.
        m_upload = u;
        stills->uploadImage(path, 0);
        stillChanged();
    }

    // Follows one upload from waiting through transfer to its end. The end is the first time the
    // uploader is idle after a transfer was seen, or idle with an error; idle without either means
    // that it has not begun.
    void stillChanged()
    {
        if (!m_upload)
            return;
        StillUploader *stills = m_model->stills();
        if (stills->uploading()) {
            m_upload->started = true;
            return;
        }
        if (m_upload->started || stills->error()) {
            m_upload->ended = now();
            m_upload->failed = stills->failed();
            m_upload->message = stills->message();
            // The result is copied at once, since the uploader's own state will change with the
            // next still. Clearing m_upload makes room for that one while this one waits to be
            // judged.
            m_ending.push_back(*m_upload);
            m_upload.reset();
        }
    }

    // An upload's end is judged a second later: the simulator's line may still be on
    // its way through the pipe.
    void judgeUploads()
    {
        StillUploader *stills = m_model->stills();
        if (m_upload) {
            const Ms age = now() - m_upload->t;
            if (!m_upload->started && age > 60000) {
                fail(QStringLiteral("still %1: no transfer and no message %2 s after the drop (link %3)")
                         .arg(m_upload->name)
                         .arg(age / 1000)
                         .arg(m_model->atem()->statusText()));
                m_upload.reset();
                ++m_uploadsHung;
            } else if (m_upload->started && age > 180000) {
                fail(QStringLiteral("still %1: still running after %2 s (%3)")
                         .arg(m_upload->name)
                         .arg(age / 1000)
                         .arg(stills->message()));
                m_upload.reset();
                ++m_uploadsHung;
            }
        }
        while (!m_ending.empty() && now() - m_ending.front().ended > 1000) {
            const Upload u = m_ending.front();
            m_ending.pop_front();
            const bool arrived = m_arrived.contains(u.name);
            if (u.failed && !u.message.trimmed().isEmpty()) {
                ++m_uploadsFailed;
                std::printf("soak: %s still %s failed cleanly after %.1f s%s: %s\n", qPrintable(clockText(now())),
                            qPrintable(u.name), double(u.ended - u.t) / 1000.0, u.beforeRestart ? " (restart)" : "",
                            qPrintable(u.message));
            } else if (!u.failed && arrived && !u.message.trimmed().isEmpty()) {
                ++m_uploadsOk;
                m_uploadSeconds.append(double(u.ended - u.t) / 1000.0);
            } else {
                ++m_uploadsBad;
                fail(QStringLiteral("still %1 ended %3 but the simulator %4 (message \"%2\")")
                         .arg(u.name, u.message, u.failed ? QStringLiteral("failed") : QStringLiteral("as done"),
                              arrived ? QStringLiteral("has it") : QStringLiteral("never had it")));
            }
            std::fflush(stdout);
        }
    }

    // ------------------------------------------------------------ checks

    void judgeFires()
    {
        const Ms t = now();
        // The end of a mix must be in the timeline before fires are judged, and no command may
        // have come since to bring it there.
        m_replica.advance(t);
        // The extra 500 ms lets output and status changes from just before the deadline come in.
        // Fires are judged in the order they were made, so one with a short deadline may wait
        // behind a mix.
        while (!m_pending.empty() && t > m_pending.front().deadline + 500) {
            const Fire f = m_pending.front();
            m_pending.pop_front();
            const Ms stay = std::max(f.t + 1000, f.deadline);
            bool dropped = false;
            // A drop during the life of a fire takes it out of the switching check: the link could
            // not be expected to deliver. The same goes for a simulator that was replaced or is
            // away.
            for (Ms d : m_linkDrops)
                dropped = dropped || (d >= f.t && d <= stay);
            const bool simGone = f.instance != m_sim.instance() || m_simUp < 0;
            const bool switchChecked = f.switches && f.linkOn && !dropped && !simGone;
            const bool cueChecked = !f.cue.isEmpty() && cueHealthyThrough(f.t - 3500, f.t + 1000);
            if (!switchChecked && !cueChecked)
                continue;
            bool landed = true;
            if (switchChecked && !m_replica.matched(f.t, f.deadline, f.program, f.aux)) {
                landed = false;
                QStringList want;
                if (f.program)
                    want << QStringLiteral("program %1").arg(*f.program);
                for (auto it = f.aux.cbegin(); it != f.aux.cend(); ++it)
                    want << QStringLiteral("aux %1 = %2").arg(it.key()).arg(it.value());
                QStringList have;
                for (quint16 a : m_replica.aux())
                    have << QString::number(a);
                fail(QStringLiteral("fire at %1 did not land within %2 ms: wanted %3; simulator now program %4, aux %5")
                         .arg(clockText(f.t))
                         .arg(f.deadline - f.t)
                         .arg(want.join(QStringLiteral(", ")))
                         .arg(m_replica.program())
                         .arg(have.join(u' ')));
            }
            if (cueChecked) {
                ++m_cueChecked;
                bool reached = false;
                for (Play &p : m_plays) {
                    if (!p.claimed && p.id == f.cue && p.t >= f.t && p.t <= f.t + 1000) {
                        // A claimed request cannot vouch for a second fire of the same cue.
                        p.claimed = reached = true;
                        break;
                    }
                }
                if (reached) {
                    ++m_cueReached;
                } else {
                    landed = false;
                    fail(QStringLiteral("fire at %1: the start of cue %2 did not reach the stand-in within 1 s")
                             .arg(clockText(f.t), f.cue));
                }
            }
            ++m_checked;
            // Counts as landed only when each half that was checked came out right.
            if (landed)
                ++m_landed;
        }
        // Far longer than the time a fire waits for its verdict at the default mix duration, so
        // the list stays short without losing a request that is still needed.
        while (!m_plays.empty() && m_plays.front().t < t - 30000)
            m_plays.pop_front();
    }

    // ------------------------------------------------------------ what the log told

    // Each fire's last as-run line against what the simulator's trace shows between its
    // press and the next press (at most the 30 s it stays open). Judged once that window
    // is over and the line is there; a line held back by its cue gets a minute.
    void judgeTold(bool atEnd)
    {
        const Ms t = now();
        while (!m_told.empty()) {
            const auto it = m_told.begin();
            const Told &told = it->second;
            Ms end = told.end;
            if (end < 0 && t >= told.t + FireFate::openMs)
                end = told.t + FireFate::openMs;
            if (end < 0 && atEnd)
                end = t;
            if (end < 0)
                return;
            end = std::min(end, told.t + FireFate::openMs);
            if (!told.record) {
                if (!atEnd && t < end + 60000)
                    return;
                ++m_toldNoClaim;
                ++m_toldUnlogged;
                if (!atEnd)
                    fail(QStringLiteral("fire #%1 %2 at %3: no as-run line a minute after its window")
                             .arg(it->first)
                             .arg(told.scene, clockText(told.t)));
            } else if (!atEnd && t < end + 500) {
                return;
            } else {
                compareTold(it->first, told, end);
            }
            m_told.erase(it);
        }
    }

    void compareTold(quint64 serial, const Told &told, Ms end)
    {
        using S = FireRecord::Switching;
        const FireRecord &r = *told.record;
        const Ms from = told.t;
        const auto inWindow = [&](Ms at, bool endIncluded) {
            return at >= from && (endIncluded ? at <= end : at < end);
        };
        // What the simulator took of this switching in the window.
        const auto tookProgram = [&](bool executed, bool endIncluded) {
            for (const Replica::Command &c : m_replica.commands())
                if (inWindow(c.t, endIncluded) && c.source == *r.program
                    && (c.code == "CPgI" || (executed ? c.code == "DAut" : c.code == "CPvI")))
                    return true;
            return false;
        };
        const auto tookAux = [&](int aux, quint16 source) {
            for (const Replica::Command &c : m_replica.commands())
                if (inWindow(c.t, true) && c.code == "CAuS" && c.aux == aux && c.source == source)
                    return true;
            return false;
        };
        bool restartIn = false;
        for (Ms at : m_replica.resets())
            restartIn = restartIn || inWindow(at, true);

        // A program change this fire sent (or may have sent) can still arrive after its window.
        const bool mayHaveSent = r.program
                                 && (r.switching == S::pending || r.switching == S::waiting
                                     || r.switching == S::confirmed || r.switching == S::lateConfirmed
                                     || r.switching == S::takenLate || r.switching == S::notTaken
                                     || (r.switching == S::replaced && r.sent == FireRecord::Sent::all));
        if (mayHaveSent) {
            m_sentPrograms.push_back({*r.program, end});
            while (m_sentPrograms.size() > 8)
                m_sentPrograms.pop_front();
        }

        QString disagreement;
        bool byRestart = false;
        switch (r.switching) {
        case S::none: return;
        case S::pending:
        case S::waiting:
            ++m_toldNoClaim;
            ++m_toldWaiting;
            return;
        case S::confirmed:
        case S::lateConfirmed:
        case S::takenLate: {
            // Each part went through in the window, or the simulator held it already at the
            // press; and the whole was shown at some moment.
            const Replica::Snapshot &atPress = m_replica.at(from);
            QStringList missing;
            if (r.program && !tookProgram(true, true) && atPress.program != *r.program) {
                if (restartIn && simProgram == *r.program)
                    byRestart = true;
                else
                    missing << QStringLiteral("no program %1 taken").arg(*r.program);
            }
            for (auto it = r.aux.cbegin(); it != r.aux.cend(); ++it) {
                if (tookAux(it.key(), it.value()) || atPress.aux.value(it.key()) == it.value())
                    continue;
                if (restartIn && simAux.value(it.key()) == it.value())
                    byRestart = true;
                else
                    missing << QStringLiteral("no aux %1 = %2 taken").arg(it.key()).arg(it.value());
            }
            if (!m_replica.matched(from, end, r.program, r.aux))
                missing << QStringLiteral("never showed it");
            disagreement = missing.join(QStringLiteral(", "));
            break;
        }
        case S::notTaken: {
            // Not taken for a lost connection claims only that the switcher, back again,
            // did not show it: what it showed before it went (a restart) does not count.
            Ms since = from;
            if (r.cause == FireRecord::Cause::connectionLost)
                for (Ms at : m_replica.resets())
                    if (inWindow(at, true))
                        since = std::max(since, at);
            if (m_replica.matched(since, end, r.program, r.aux))
                disagreement = since == from ? QStringLiteral("showed it")
                                             : QStringLiteral("showed it after the restart");
            break;
        }
        case S::replaced:
            if (r.sent == FireRecord::Sent::all) {
                // The commands went out; whether a restarting switcher got them, nobody knows.
                ++m_toldNoClaim;
                ++m_toldReplacedSent;
                return;
            }
            [[fallthrough]];
        case S::notConnected:
        case S::tooLarge:
            // Its program change never went out: the next press's own is after the window,
            // and one an earlier fire sent the same may still arrive in it, resent.
            if (r.program) {
                for (const Replica::Command &c : m_replica.commands()) {
                    if (!inWindow(c.t, false) || c.source != *r.program || (c.code != "CPgI" && c.code != "CPvI"))
                        continue;
                    bool earlier = false;
                    for (const SentProgram &e : m_sentPrograms)
                        earlier = earlier || (e.program == c.source && c.t <= e.until + resendSpan);
                    if (!earlier) {
                        disagreement = QStringLiteral("took program %1").arg(*r.program);
                        break;
                    }
                }
            }
            break;
        }
        ++m_toldCompared;
        ++m_toldCompares[switchingWord(r.switching)];
        if (byRestart && disagreement.isEmpty())
            ++m_toldByRestart;
        if (disagreement.isEmpty())
            return;
        QStringList want;
        if (r.program)
            want << QStringLiteral("program %1").arg(*r.program);
        for (auto it = r.aux.cbegin(); it != r.aux.cend(); ++it)
            want << QStringLiteral("aux %1 = %2").arg(it.key()).arg(it.value());
        QStringList seen;
        const Replica::Snapshot &atPress = m_replica.at(from);
        QStringList pressAux;
        for (quint16 a : atPress.aux)
            pressAux << QString::number(a);
        seen << QStringLiteral("at the press program %1, aux %2").arg(atPress.program).arg(pressAux.join(u' '));
        for (const Replica::Command &c : m_replica.commands())
            if (inWindow(c.t, true))
                seen << QStringLiteral("%1 %2%3 at +%4 ms")
                            .arg(QString::fromLatin1(c.code))
                            .arg(c.aux >= 0 ? QStringLiteral("%1=").arg(c.aux) : QString())
                            .arg(c.source)
                            .arg(c.t - from);
        for (Ms at : m_replica.resets())
            if (inWindow(at, true) || (at < from && at > from - 10000))
                seen << QStringLiteral("restart at %1%2 ms").arg(at < from ? "" : "+").arg(at - from);
        if (!told.linkOn)
            seen << QStringLiteral("at the press the link's session was not with the running simulator");
        const QString line = QStringLiteral(
                                 "fire #%1 %2 at %3 (%4; window %5 ms): told \"%6\" (%7, sent %8); trace: %9; %10")
                                 .arg(serial)
                                 .arg(told.scene, clockText(from), want.join(QStringLiteral(", ")))
                                 .arg(end - from)
                                 .arg(switchingText(r), switchingWord(r.switching))
                                 .arg(r.sent == FireRecord::Sent::all       ? QStringLiteral("all")
                                      : r.sent == FireRecord::Sent::auxOnly ? QStringLiteral("aux only")
                                                                            : QStringLiteral("nothing"))
                                 .arg(disagreement, seen.join(QStringLiteral("; ")));
        m_toldDisagreements << line;
        fail(line);
    }

    // Measures from the simulator's announcement, not from the kill, so the time it stays away
    // does not count against the link. The result is as coarse as the 100 ms tick.
    void judgeReconnect()
    {
        if (m_reconnectFrom < 0)
            return;
        const Ms waited = now() - m_reconnectFrom;
        if (linkOnCurrentSim() && mirrorComplete()) {
            m_reconnectMax = std::max(m_reconnectMax, waited);
            m_reconnects.append(double(waited) / 1000.0);
            m_reconnectFrom = -1;
            return;
        }
        // Reported once per return. The wait goes on afterwards, so a late reconnect still enters
        // the maximum with its true length.
        if (waited > 7000 && !m_reconnectLate) {
            m_reconnectLate = true;
            fail(QStringLiteral("no complete link 7 s after the simulator came back (%1)")
                     .arg(m_model->atem()->statusText()));
        }
    }

    void judgeCueRecovery()
    {
        if (m_cueRecoverFrom < 0)
            return;
        if (m_model->rolavo()->online()) {
            m_cueRecoverFrom = -1;
            return;
        }
        // After this the wait is given up, so one slow recovery gives one failure and not one with
        // each tick.
        if (now() - m_cueRecoverFrom > 6000) {
            fail(QStringLiteral("the cue client is not online 6 s after the stand-in was well again"));
            m_cueRecoverFrom = -1;
        }
    }

    // Quiet moments: the link's mirror must show what the simulator holds.
    void judgeMirror()
    {
        const Ms t = now();
        // Quiet means a link that has been up for 3 s, no fire or change in the last 2.5 s and no
        // mix under way. Fires come 1 to 3 s apart, so many samples end here.
        if (!linkOnCurrentSim() || t - m_linkUpSince < 3000 || t - m_lastFire < 2500 || m_replica.mixing()
            || t - m_replica.lastChange() < 2500)
            return;
        const ATEMConnection *a = m_model->atem();
        bool same = a->program() == m_replica.program();
        for (int i = 0; i < m_replica.aux().size(); ++i)
            same = same && a->aux().value(i) == m_replica.aux().at(i);
        if (same) {
            m_mirrorMismatchSince = -1;
            return;
        }
        // The last change may still be on its way (a lost datagram is sent again after
        // half a second); a mirror that stays wrong is a fault.
        if (m_mirrorMismatchSince < 0) {
            m_mirrorMismatchSince = t;
        } else if (t - m_mirrorMismatchSince > 3000) {
            fail(QStringLiteral("the link shows program %1 while the simulator has %2")
                     .arg(a->program() ? QString::number(*a->program()) : QStringLiteral("none"))
                     .arg(m_replica.program()));
            m_mirrorMismatchSince = -1;
            ++m_mirrorFaults;
        }
    }

    // Reads the file while the background writer may be at work, so a file left half written would
    // be noticed here.
    void judgeShowFile()
    {
        const std::optional<SavedShow> saved = ShowFile::read(m_showPath);
        if (!saved)
            fail(QStringLiteral("the show file is not a valid show"));
        else if (saved->scenes.size() != 20)
            fail(QStringLiteral("the show file holds %1 scenes instead of 20").arg(saved->scenes.size()));
        ++m_showSamples;
    }

    // ------------------------------------------------------------ the clock

    void tick()
    {
        const Ms t = now();
        m_stallMax = std::max(m_stallMax, t - m_lastTick - 100);
        m_minuteStall = std::max(m_minuteStall, t - m_lastTick - 100);
        m_lastTick = t;

        while (m_planned < m_plan.size() && m_plan[m_planned].at <= t)
            m_plan[m_planned++].action();

        judgeFires();
        judgeTold(false);
        judgeReconnect();
        judgeCueRecovery();
        judgeUploads();
        if (t / 1000 != m_lastSecond) {
            m_lastSecond = t / 1000;
            sampleProcess();
            if (m_lastSecond % 5 == 0) {
                judgeMirror();
                judgeShowFile();
            }
        }
        if (t >= Ms(m_minute + 1) * 60000) {
            ++m_minute;
            minuteLine();
            if (m_minute >= m_o.minutes) {
                m_tick.stop();
                m_quit();
            }
        }
    }

    void sampleProcess()
    {
        const qint64 rss = statusField("VmRSS:");
        const qint64 threads = statusField("Threads:");
        const int fds = openFds();
        // -1 stands for no sample yet in this minute; minuteLine() sets it back after each line.
        m_minRss = m_minRss < 0 ? rss : std::min(m_minRss, rss);
        m_minThreads = m_minThreads < 0 ? threads : std::min(m_minThreads, threads);
        m_minFds = m_minFds < 0 ? fds : std::min(m_minFds, qint64(fds));
    }

    void minuteLine()
    {
        m_rssSamples.append(double(m_minRss) / 1024.0);
        m_fdSamples.append(int(m_minFds));
        m_threadSamples.append(int(m_minThreads));
        QString reconnect = m_reconnects.isEmpty()
                                ? QStringLiteral("-")
                                : QStringLiteral("%1 s").arg(double(m_reconnectMax) / 1000.0, 0, 'f', 1);
        std::printf("soak: min %d: %d fires (%d checked, %d landed; cues %d/%d), %d restarts, reconnect max %s, "
                    "uploads %d ok / %d failed cleanly, %d edits, RSS %.1f MiB, fds %lld, threads %lld, "
                    "main loop stall max %lld ms, failures %d\n",
                    m_minute, m_fires, m_checked, m_landed, m_cueReached, m_cueChecked, m_restarts,
                    qPrintable(reconnect), m_uploadsOk, m_uploadsFailed, m_edits, double(m_minRss) / 1024.0,
                    qlonglong(m_minFds), qlonglong(m_minThreads), qlonglong(m_minuteStall), m_failures);
        std::fflush(stdout);
        m_minRss = m_minThreads = m_minFds = -1;
        m_minuteStall = 0;
    }

    int finish()
    {
        // What is still in flight at the end is judged, not dropped.
        const Ms until = now() + 3000;
        while (now() < until && (!m_pending.empty() || !m_ending.empty())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            judgeFires();
            judgeUploads();
        }
        m_sim.drain();
        m_replica.advance(now());
        judgeTold(true);
        if (m_upload && m_upload->started) {
            // Cut off by the end of the run: neither a failure nor a success.
            std::printf("soak: still %s was still running at the end\n", qPrintable(m_upload->name));
        }
        m_model->show()->flushSaves();
        judgeShowFile();
        if (const auto saved = ShowFile::read(m_showPath); saved && saved->scenes != m_model->show()->scenes())
            fail(QStringLiteral("the show file differs from the show after the last save"));
        if (m_reconnectFrom >= 0)
            fail(QStringLiteral("the link had not come back when the run ended"));
        m_sim.stop();
        m_cues.stop();

        // Growth after the warm-up: a least-squares line through the minute samples.
        const int warm = m_o.minutes >= 20 ? 10 : std::max(1, m_o.minutes / 2);
        double slope = 0;
        const qsizetype n = m_rssSamples.size() - warm;
        if (n >= 2) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const double x = double(i), y = m_rssSamples[warm + i];
                sx += x, sy += y, sxx += x * x, sxy += x * y;
            }
            slope = (double(n) * sxy - sx * sy) / (double(n) * sxx - sx * sx) * 60.0;
        }
        const int from = int(std::min<qsizetype>(warm, m_fdSamples.size() - 1));
        const int fdA = m_fdSamples.value(from), fdB = m_fdSamples.value(m_fdSamples.size() - 1);
        const int thA = m_threadSamples.value(from), thB = m_threadSamples.value(m_threadSamples.size() - 1);
        // The growth targets need a run long enough to tell growth from noise.
        if (m_o.minutes >= 30) {
            if (slope > 2.0)
                fail(QStringLiteral("resident memory grows by %1 MiB/h after the warm-up").arg(slope, 0, 'f', 2));
            if (fdB > fdA + 2)
                fail(QStringLiteral("open descriptors grew from %1 to %2").arg(fdA).arg(fdB));
            if (thB > thA + 2)
                fail(QStringLiteral("threads grew from %1 to %2").arg(thA).arg(thB));
        }
        if (m_fires > 0 && m_checked == 0)
            fail(QStringLiteral("no fire could be checked"));
        if (m_restarts == 0)
            fail(QStringLiteral("the simulator was never restarted"));

        QStringList outcomes;
        for (const auto &[outcome, count] : m_settled)
            outcomes << QStringLiteral("%1 %2").arg(outcome).arg(count);
        std::printf("soak: %d fires made (%s); %d stills skipped (link busy or away), %d cue faults, "
                    "main loop stall max %lld ms, %d mirror faults\n",
                    m_fires, qPrintable(outcomes.join(QStringLiteral(", "))), m_stillsSkipped, m_cueFaults,
                    qlonglong(m_stallMax), m_mirrorFaults);
        std::printf("soak: %d min, %d fires, %d landed, %d restarts, reconnect max %.1f s, uploads %d ok / %d failed "
                    "cleanly, RSS %+.1f MiB/h after warm-up, fds %d→%d, threads %d→%d\n",
                    m_o.minutes, m_checked, m_landed, m_restarts, double(m_reconnectMax) / 1000.0, m_uploadsOk,
                    m_uploadsFailed, slope, fdA, fdB, thA, thB);
        QStringList compared;
        for (const auto &[word, count] : m_toldCompares)
            compared << QStringLiteral("%1 %2").arg(word).arg(count);
        std::printf("soak: as-run log against the trace: %d fires compared (%s; %d shown through a restart), "
                    "%d disagreed, %d made no claim (%d waiting, %d replaced after all went out, %d without a "
                    "line at the end)\n",
                    m_toldCompared, qPrintable(compared.join(QStringLiteral(", "))), m_toldByRestart,
                    int(m_toldDisagreements.size()), m_toldNoClaim, m_toldWaiting, m_toldReplacedSent, m_toldUnlogged);
        for (const QString &line : m_toldDisagreements)
            std::printf("soak: disagreed: %s\n", qPrintable(line));
        std::fflush(stdout);
        return m_failures == 0 ? 0 : 1;
    }

    // ------------------------------------------------------------ state

    struct Fire
    {
        // The deadline is the last moment at which the scene must have shown; judgeFires() takes
        // the fire up 500 ms later.
        Ms t = 0, deadline = 0;
        std::optional<quint16> program;
        QMap<int, quint16> aux;
        bool switches = false;
        QString cue;
        bool linkOn = false;
        int instance = 0;
    };
    struct Play
    {
        Ms t;
        QString id;
        bool claimed;
    };
    struct Upload
    {
        QString name;
        Ms t = 0, ended = 0;
        bool beforeRestart = false, started = false, failed = false;
        QString message;
    };

    Options m_o;
    AppModel *m_model;
    QString m_showPath, m_pictures;
    std::mt19937 m_rng;
    QElapsedTimer m_clock;
    SceneListModel m_scenes;
    Replica m_replica;
    Child m_sim, m_cues;
    quint16 m_switcherPort = 0, m_cuePort = 0;
    std::vector<Planned> m_plan;
    size_t m_planned = 0;
    QTimer m_tick;
    std::function<void()> m_quit;

    Ms m_simUp = -1, m_simKilledAt = -1, m_linkUpSince = -1, m_lastFire = -100000;
    std::deque<Ms> m_linkDrops;
    Ms m_reconnectFrom = -1, m_reconnectMax = 0;
    bool m_reconnectLate = false;
    QList<double> m_reconnects;
    Ms m_cueHealthySince = -1, m_cueRecoverFrom = -1;
    std::vector<std::pair<Ms, Ms>> m_cueFaultIntervals;
    std::deque<Play> m_plays;
    std::deque<Fire> m_pending;
    std::optional<Upload> m_upload;
    std::deque<Upload> m_ending;
    QSet<QString> m_arrived;
    QList<double> m_uploadSeconds;
    std::map<QString, int> m_settled;
    std::map<quint64, Told> m_told;
    quint64 m_lastSerial = 0;
    std::optional<FireRecord> m_early;
    // Program changes of judged fires: source, and the end of the fire's window.
    struct SentProgram
    {
        quint16 program;
        Ms until;
    };
    std::deque<SentProgram> m_sentPrograms;
    // How long the link may still resend a command (ten tries, a quarter second apart).
    static constexpr Ms resendSpan = 3000;
    std::map<QString, int> m_toldCompares;
    QStringList m_toldDisagreements;
    int m_toldCompared = 0, m_toldNoClaim = 0, m_toldWaiting = 0, m_toldReplacedSent = 0, m_toldUnlogged = 0;
    int m_toldByRestart = 0;
    Ms m_mirrorMismatchSince = -1;

    int m_fires = 0, m_checked = 0, m_landed = 0, m_cueChecked = 0, m_cueReached = 0, m_restarts = 0;
    int m_cueFaults = 0, m_edits = 0, m_stillNumber = 0, m_stillsSkipped = 0;
    int m_uploadsOk = 0, m_uploadsFailed = 0, m_uploadsBad = 0, m_uploadsHung = 0;
    int m_failures = 0, m_mirrorFaults = 0, m_showSamples = 0, m_minute = 0;
    // m_lastSecond starts at -1 so that second 0 is sampled too.
    Ms m_lastTick = 0, m_stallMax = 0, m_minuteStall = 0, m_lastSecond = -1;
    qint64 m_minRss = -1, m_minThreads = -1, m_minFds = -1;
    QList<double> m_rssSamples;
    QList<int> m_fdSamples, m_threadSamples;
};

} // namespace

int main(int argc, char **argv)
{
    // No display needed; the window draws in software.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir home;
    for (const auto &[name, sub] : {std::pair{"HOME", ""},
                                    {"XDG_CONFIG_HOME", "/config"},
                                    {"XDG_DATA_HOME", "/data"},
                                    {"XDG_CACHE_HOME", "/cache"},
                                    {"XDG_RUNTIME_DIR", ""}})
        qputenv(name, (home.path() + QString::fromLatin1(sub)).toUtf8());
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Endurance run of the window against orvella-sim under faults."));
    parser.addHelpOption();
    auto number = [&parser](const char *name, const char *text, const char *fallback) {
        parser.addOption(
            {QString::fromLatin1(name), QString::fromLatin1(text), QStringLiteral("N"), QString::fromLatin1(fallback)});
    };
    number("minutes", "Length of the run in minutes (default 60).", "60");
    number("restart-every",
           "Seconds between restarts of the simulator (default 300; runs shorter than three "
           "periods use a third of the run, at least 20 s).",
           "0");
    number("away-every", "Every Nth restart the simulator stays away (default 4; 2 in shortened runs).", "0");
    number("away-seconds", "How long it stays away then (default 30; at most half a shortened period).", "0");
    number("cue-fault-every", "Seconds between faults of the cue stand-in (default 120; a third of a short run).", "0");
    number("cue-fault-seconds", "How long a cue fault lasts (default 20; at most a third of its period).", "0");
    number("still-every", "Seconds between stills, besides those sent just before a restart (default 150).", "0");
    number("loss", "Share of the link's datagrams lost (default 0.05).", "0.05");
    number("dup", "Share duplicated (default 0.02).", "0.02");
    number("reorder", "Share reordered (default 0.05).", "0.05");
    number("mix-ms", "The simulator's mix duration (default 400).", "400");
    number("seed", "Seed of the run's choices (default: random).", "0");
    parser.addOption(
        {QStringLiteral("verbose"),
         QStringLiteral("Print every fire, its as-run lines and every switching command the simulator got.")});
    parser.process(app);

    Options o;
    auto intOf = [&parser](const char *name, int lo, int hi, int *out) {
        bool ok = false;
        const int v = parser.value(QString::fromLatin1(name)).toInt(&ok);
        if (!ok || v < lo || v > hi) {
            std::fprintf(stderr, "bench_soak: --%s must be from %d to %d\n", name, lo, hi);
            std::exit(2);
        }
        if (v != 0 || lo == 0)
            *out = v;
    };
    auto rateOf = [&parser](const char *name, double *out) {
        bool ok = false;
        const double v = parser.value(QString::fromLatin1(name)).toDouble(&ok);
        if (!ok || v < 0 || v > 0.5) {
            std::fprintf(stderr, "bench_soak: --%s must be from 0 to 0.5\n", name);
            std::exit(2);
        }
        *out = v;
    };
    intOf("minutes", 1, 24 * 60, &o.minutes);
    const int run = o.minutes * 60;
    int restart = 0, awayEvery = 0, away = 0, cueEvery = 0, cueSeconds = 0, still = 0;
    intOf("restart-every", 0, 86400, &restart);
    intOf("away-every", 0, 1000, &awayEvery);
    intOf("away-seconds", 0, 3600, &away);
    intOf("cue-fault-every", 0, 86400, &cueEvery);
    intOf("cue-fault-seconds", 0, 3600, &cueSeconds);
    intOf("still-every", 0, 86400, &still);
    intOf("mix-ms", 0, 5000, &o.mixMs);
    rateOf("loss", &o.loss);
    rateOf("dup", &o.dup);
    rateOf("reorder", &o.reorder);
    const qint64 seed = parser.value(QStringLiteral("seed")).toLongLong();
    o.seed = seed > 0 ? quint32(seed) : std::random_device{}();
    o.verbose = parser.isSet(QStringLiteral("verbose"));
    // A short run keeps every fault: the periods shrink to fit (and the first line says so).
    o.scaled = restart == 0 && run < 3 * o.restartEvery;
    if (restart > 0)
        o.restartEvery = restart;
    else if (o.scaled)
        o.restartEvery = std::max(20, run / 3);
    if (awayEvery > 0)
        o.awayEvery = awayEvery;
    else if (o.scaled)
        o.awayEvery = 2;
    if (away > 0)
        o.awaySeconds = away;
    else if (o.scaled)
        o.awaySeconds = std::min(o.awaySeconds, o.restartEvery / 2);
    if (cueEvery > 0)
        o.cueFaultEvery = cueEvery;
    else if (o.scaled)
        o.cueFaultEvery = std::max(30, run / 3);
    o.cueFaultSeconds = cueSeconds > 0 ? cueSeconds : std::min(o.cueFaultSeconds, o.cueFaultEvery / 3);
    if (still > 0)
        o.stillEvery = still;
    else if (o.scaled)
        o.stillEvery = std::max(30, run / 3);

    std::printf("soak: %d min against orvella-sim: loss %g, dup %g, reorder %g, mix %d ms; restart every %d s%s, "
                "every %s stays away %d s; cue faults every %d s for %d s; a still every %d s and before every "
                "other restart; seed %u\n",
                o.minutes, o.loss, o.dup, o.reorder, o.mixMs, o.restartEvery,
                o.scaled ? " (shortened to fit the run)" : "",
                qPrintable(o.awayEvery == 1   ? QStringLiteral("one")
                           : o.awayEvery == 2 ? QStringLiteral("2nd")
                           : o.awayEvery == 3 ? QStringLiteral("3rd")
                                              : QStringLiteral("%1th").arg(o.awayEvery)),
                o.awaySeconds, o.cueFaultEvery, o.cueFaultSeconds, o.stillEvery, o.seed);
    std::fflush(stdout);

    // Never the operator's cue application: the run's own stand-in takes over at once.
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    OrvellaApp::prepareLook();
    OrvellaApp orvella([](QObject *parent) {
        auto *model = new AppModel(
            new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); }), parent);
        model->show()->setSaveInBackground(true);
        return model;
    });
    OrvellaApp::setShared(&orvella);
    AppModel *model = orvella.model();
    model->show()->setAuxCount(4);
    model->show()->setShowColumns(5);
    model->show()->setScenes(soakShow());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(OrvellaApp::mainUrl());
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "bench_soak: the window could not be built\n");
        return 2;
    }
    window->resize(1280, 800);
    window->show();
    orvella.view()->setPage(Page::show);

    const QString pictures = home.path() + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    const QString showPath = model->show()->fileURL();
    Soak soak(o, model, showPath, pictures);
    return soak.run();
}
