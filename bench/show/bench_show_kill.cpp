// Crash safety of the show file at scale: a child process loads the show, saves a new
// one through the model (on the writer thread, as the window does) and is killed with
// SIGKILL at a random moment of that save, over and over. After each kill the show file
// must read and hold exactly the old show or the new one, and the next start must load
// it without making a "defekt-" backup.
//
//   bench_show_kill [KILLS] [--scenes N] [--seed S] [--dir FOLDER]
//
// KILLS defaults to 1000, N (scenes per show) to 10000 (about 2 MB of JSON, where a real
// show is well under 100 kB). FOLDER (default: the temporary folder) picks the disk.
// Every other kill comes at a moment drawn evenly from the whole save (encode, write,
// sync, rename, the end of the child); the others are aimed at the write: the parent
// watches the child's open files until the new show file is open for writing, then
// waits a random part of the time it stays open. Just before each kill the child's open
// files (/proc/PID/fd and fdinfo) tell whether it is writing and how far it got: the
// file offset stays 0 until the write call has put all bytes down, and is the file's
// size while the bytes are synced and the file is linked and renamed into place (on a
// fast disk that takes less than one look at the child, so such kills are rare).
// Exit status 0 when every kill left the old or the new show, 1 otherwise.
#include "AppModel.h"
#include "BonjourBackend.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "ShowFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString showFolderName = QStringLiteral("KALOMIR Orvella");

// Show number `generation`: the same scene ids every time, everything else different, so
// no two generations encode alike and a mix of two would not decode as either.
QList<ShowScene> showScenes(quint32 seed, int generation, int count)
{
    QRandomGenerator ids(seed);
    QRandomGenerator random(seed ^ (quint32(generation) * 2654435761u));
    const int n = count + generation % 7;
    QList<ShowScene> scenes;
    scenes.reserve(n);
    for (int i = 0; i < n; ++i) {
        quint32 raw[4];
        ids.fillRange(raw);
        ShowScene s(QStringLiteral("Szene %1 · Stand %2 – Begrüßung").arg(i + 1).arg(generation),
                    QStringLiteral("mic.fill"), int(random.bounded(12)), quint16(1 + random.bounded(20)),
                    {{0, quint16(1 + random.bounded(8))}, {1, 3010}},
                    random.bounded(2) ? SceneTransition::mix : SceneTransition::cut,
                    QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(raw), 16)));
        if (i % 3 == 0) {
            s.rolavoCue = QStringLiteral("cue-%1-%2").arg(i).arg(generation);
            s.rolavoTitle = QStringLiteral("Einspieler %1").arg(random.generate());
        }
        // Every scene in its own cell: the start-up grid rule keeps them as they are.
        s.col = i % 4;
        s.row = i / 4;
        scenes.append(s);
    }
    return scenes;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Sleeps for the bulk, then spins: on a busy machine a sleeping process may wake up
// milliseconds late, longer than the whole write takes.
void waitMicroseconds(qint64 us)
{
    QElapsedTimer t;
    t.start();
    if (us > 3000) {
        const qint64 sleep = us - 2000;
        timespec left{time_t(sleep / 1000000), long(sleep % 1000000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
        }
    }
    while (t.nsecsElapsed() < us * 1000) {
    }
}

// ------------------------------------------------------------------ the child

// child SEED OLD NEW SCENES: loads the show (which must be generation OLD), then saves
// generation NEW through the model and ends. Prints "loaded", "saving", "saved".
int child(const QStringList &args)
{
    const quint32 seed = args.value(2).toUInt();
    const int old = args.value(3).toInt();
    const int generation = args.value(4).toInt();
    const int count = args.value(5).toInt();
    const QList<ShowScene> next = showScenes(seed, generation, count);

    // The cue client polls a closed loopback port, never anything real.
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    auto *discovery = new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); });
    AppModel model(discovery);
    model.show()->setSaveInBackground(true);
    const bool loaded = model.show()->scenes() == showScenes(seed, old, count);
    std::printf("loaded %s\n", loaded ? "old" : "OTHER");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    std::puts("saving");
    std::fflush(stdout);
    model.show()->setScenes(next);
    model.show()->flushSaves();
    std::printf("saved %.3f\n", ms(clock.nsecsElapsed()));
    std::fflush(stdout);
    return loaded ? 0 : 3;
}

// ------------------------------------------------------------------ the parent

struct OpenWrite
{
    bool found = false;
    qint64 offset = 0; // 0 until the write call returns, then the bytes written
    int fd = -1;
};

// Whether `fd` of process `pid` is a file inside `folder` open for writing, and its
// offset. Plain system calls: this runs in a tight loop while the child writes.
OpenWrite checkFd(qint64 pid, int fd, const QByteArray &folder)
{
    char path[64];
    char target[4096];
    std::snprintf(path, sizeof path, "/proc/%lld/fd/%d", qlonglong(pid), fd);
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n <= folder.size() || std::memcmp(target, folder.constData(), size_t(folder.size())) != 0
        || target[folder.size()] != '/')
        return {};
    std::snprintf(path, sizeof path, "/proc/%lld/fdinfo/%d", qlonglong(pid), fd);
    const int info = ::open(path, O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return {};
    char text[512];
    const ssize_t got = ::read(info, text, sizeof text - 1);
    ::close(info);
    if (got <= 0)
        return {};
    text[got] = 0;
    long long pos = 0;
    unsigned flags = 0;
    if (std::sscanf(text, "pos: %lld flags: %o", &pos, &flags) != 2)
        return {};
    if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR)
        return {};
    return {true, pos, fd};
}

// A file inside `folder` that process `pid` has open for writing; `hint` is checked first.
OpenWrite openForWriting(qint64 pid, const QByteArray &folder, int hint = -1)
{
    if (hint >= 0) {
        if (const OpenWrite open = checkFd(pid, hint, folder); open.found)
            return open;
    }
    char dir[64];
    std::snprintf(dir, sizeof dir, "/proc/%lld/fd", qlonglong(pid));
    DIR *d = ::opendir(dir);
    if (!d)
        return {};
    OpenWrite result;
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        if (const OpenWrite open = checkFd(pid, std::atoi(e->d_name), folder); open.found) {
            result = open;
            break;
        }
    }
    ::closedir(d);
    return result;
}

struct Options
{
    int kills = 1000;
    int scenes = 10000;
    quint32 seed = QRandomGenerator::global()->generate();
    QString dir = QDir::tempPath();
};

class Run
{
public:
    explicit Run(const Options &options) : m_o(options), m_home(m_o.dir + QStringLiteral("/orvella-kill-XXXXXX"))
    {
        m_folder = m_home.path() + QStringLiteral("/data/") + showFolderName;
        m_path = m_folder + QStringLiteral("/show.json");
        m_folderBytes = QFile::encodeName(m_folder);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    int exec()
    {
        if (!m_home.isValid() || !QDir().mkpath(m_folder)) {
            std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(m_o.dir));
            return 2;
        }
        SavedShow first;
        first.scenes = showScenes(m_o.seed, 0, m_o.scenes);
        first.showColumns = 4;
        const QByteArray bytes = *ShowFile::encode(first);
        if (!ShowFile::write(m_path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(m_path));
            return 2;
        }
        std::printf("folder %s\nseed %u, %d scenes, show file %.2f MB\n", qPrintable(m_folder), m_o.seed, m_o.scenes,
                    double(bytes.size()) / 1e6);

        if (!calibrate())
            return 2;

        QElapsedTimer wall;
        wall.start();
        QRandomGenerator random(m_o.seed);
        for (int round = 0; round < m_o.kills; ++round) {
            const bool aimed = round % 2 == 1;
            if (!killRound(round, aimed, qint64(random.bounded(quint32(aimed ? m_writeUs : m_windowUs)))))
                return 2;
            if ((round + 1) % 100 == 0) {
                std::printf("  %d kills: old %d, new %d, failures %d\n", round + 1, m_old, m_new, m_failures);
                std::fflush(stdout);
            }
        }
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        // One more start, not killed: it must find the last show and clean up.
        if (!uncut())
            return 2;
        report(seconds);
        return m_failures == 0 ? 0 : 1;
    }

private:
    QProcess *startChild(int generation, QProcess &p)
    {
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("child"), QString::number(m_o.seed), QString::number(m_onDisk),
                 QString::number(generation), QString::number(m_o.scenes)});
        return p.waitForStarted(10000) ? &p : nullptr;
    }

    static QByteArray line(QProcess &p, int timeoutMs = 60000)
    {
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(timeoutMs))
                return {};
        }
        return p.readLine().trimmed();
    }

    // A few saves that are not killed: how long a save takes from "saving" to the end of
    // the child, which sets the window the kills are spread over.
    bool calibrate()
    {
        QList<double> spans;
        QList<double> writes;
        for (int i = 0; i < 5; ++i) {
            const int generation = ++m_generation;
            QProcess p;
            if (!startChild(generation, p))
                return false;
            if (line(p) != "loaded old") {
                std::fprintf(stderr, "calibration: the child did not load the show\n");
                return false;
            }
            if (line(p) != "saving")
                return false;
            QElapsedTimer t;
            t.start();
            // How long the new file stays open for writing (write, sync, rename).
            qint64 firstOpen = -1;
            qint64 lastOpen = -1;
            int fd = -1;
            // Watched as tightly as an aimed kill watches, until the file is closed again.
            while (t.nsecsElapsed() < qint64(60'000'000'000)) {
                const OpenWrite open = openForWriting(p.processId(), m_folderBytes, fd);
                if (open.found) {
                    fd = open.fd;
                    lastOpen = t.nsecsElapsed();
                    if (firstOpen < 0)
                        firstOpen = lastOpen;
                } else if (firstOpen >= 0 || ::kill(pid_t(p.processId()), 0) != 0) {
                    break;
                }
            }
            if (firstOpen >= 0)
                writes.append(ms(lastOpen - firstOpen));
            const QByteArray saved = line(p);
            p.waitForFinished(60000);
            spans.append(ms(t.nsecsElapsed()));
            m_saveMs.append(saved.mid(6).toDouble());
            if (!verify(generation, generation, nullptr))
                return false;
            m_onDisk = generation;
        }
        std::sort(spans.begin(), spans.end());
        std::sort(m_saveMs.begin(), m_saveMs.end());
        std::sort(writes.begin(), writes.end());
        // Even kills: from the "saving" line to a little past the save's end. Aimed kills:
        // within the time the file is open for writing (seen by watching, so at least
        // the watch's own granularity).
        m_windowUs = std::max(1000.0, m_saveMs[2] * 1.15 * 1000.0);
        m_writeUs = std::max(200.0, writes.value(writes.size() / 2) * 1.3 * 1000.0);
        std::printf("save (encode + write + sync + rename) %.1f ms median in the child, of it the file open for "
                    "writing %.1f ms; \"saving\" to the child's end %.1f ms\n"
                    "kills over 0..%.1f ms of the save or 0..%.1f ms of the open file\n",
                    m_saveMs[2], writes.value(writes.size() / 2), spans[2], m_windowUs / 1000.0, m_writeUs / 1000.0);
        std::fflush(stdout);
        return true;
    }

    bool uncut()
    {
        const int generation = ++m_generation;
        QProcess p;
        if (!startChild(generation, p))
            return false;
        if (line(p) != "loaded old")
            ++m_badStarts;
        p.waitForFinished(60000);
        if (!verify(generation, generation, nullptr))
            ++m_failures;
        return true;
    }

    bool killRound(int round, bool aimed, qint64 delayUs)
    {
        const int generation = ++m_generation;
        QProcess p;
        if (!startChild(generation, p))
            return false;
        const QByteArray loaded = line(p);
        if (loaded != "loaded old") {
            std::printf("round %d: the start loaded %s instead of show %d\n", round, loaded.constData(), m_onDisk);
            ++m_badStarts;
        }
        if (line(p) != "saving") {
            std::fprintf(stderr, "round %d: the child ended early\n", round);
            return false;
        }
        if (aimed) {
            QElapsedTimer t;
            t.start();
            while (!openForWriting(p.processId(), m_folderBytes).found
                   && t.nsecsElapsed() < qint64(m_windowUs) * 2000) {
            }
        }
        waitMicroseconds(delayUs);
        const OpenWrite open = openForWriting(p.processId(), m_folderBytes);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        const bool finished = p.exitStatus() == QProcess::NormalExit;
        const auto next = ShowFile::encode(SavedShow{
            showScenes(m_o.seed, generation, m_o.scenes), {}, {}, 4, std::nullopt, QMap<quint16, QString>{}, 4});

        int outcome = 0;
        if (!verify(m_onDisk, generation, &outcome)) {
            ++m_failures;
            std::printf("round %d: FAILURE, neither show %d nor show %d (kill after %.3f ms)\n", round, m_onDisk,
                        generation, double(delayUs) / 1000.0);
        } else if (outcome == m_onDisk && outcome != generation) {
            ++m_old;
        } else {
            ++m_new;
            m_onDisk = generation;
        }
        if (finished)
            ++m_tooLate;
        // Anything beside show.json is the temporary file of the save just killed (the
        // start of this round's child removed the earlier ones).
        if (QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size() > 1)
            ++m_leftovers;
        if (open.found) {
            ++m_midWrite;
            ++m_midWriteBy[aimed ? 1 : 0];
            const bool bytesDown = next && open.offset == next->size();
            ++(bytesDown ? m_syncing : m_writing);
            if (outcome == generation)
                ++(bytesDown ? m_syncingNew : m_writingNew);
        }
        return true;
    }

    // The file (or, should it not read, its newest "defekt-" backup) holds `a` or `b`.
    bool verify(int a, int b, int *outcome)
    {
        auto holds = [&](const std::optional<SavedShow> &show) -> int {
            if (!show)
                return -1;
            for (int g : {b, a}) {
                if (show->scenes == showScenes(m_o.seed, g, m_o.scenes))
                    return g;
            }
            return -1;
        };
        int found = holds(ShowFile::read(m_path));
        if (found < 0) {
            QStringList backups = QDir(m_folder).entryList({QStringLiteral("*defekt*")}, QDir::Files, QDir::Name);
            if (!backups.isEmpty()) {
                found = holds(ShowFile::read(m_folder + u'/' + backups.last()));
                if (found >= 0)
                    ++m_fromBackup;
            }
        }
        if (outcome)
            *outcome = found;
        return found >= 0;
    }

    void report(double seconds)
    {
        const QStringList left = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const int defekt = int(QDir(m_folder).entryList({QStringLiteral("*defekt*")}, QDir::Files).size());
        std::printf("\nkills %d in %.1f s (%.1f ms a round)\n", m_o.kills, seconds, seconds * 1000.0 / m_o.kills);
        std::printf("  landed inside the write (the new file open for writing): %d (even kills %d of %d, aimed at the "
                    "write %d of %d)\n",
                    m_midWrite, m_midWriteBy[0], (m_o.kills + 1) / 2, m_midWriteBy[1], m_o.kills / 2);
        std::printf("    in the write call (offset 0): %d, afterwards new show: %d\n", m_writing, m_writingNew);
        std::printf("    bytes down, in sync, link or rename: %d, afterwards new show: %d\n", m_syncing, m_syncingNew);
        std::printf("  child had already ended: %d\n", m_tooLate);
        std::printf("  old show afterwards: %d, new show: %d, from a backup: %d\n", m_old, m_new, m_fromBackup);
        std::printf("  starts that did not load the show on disk: %d, \"defekt-\" backups: %d\n", m_badStarts, defekt);
        std::printf("  kills that left the finished temporary file beside show.json: %d\n", m_leftovers);
        std::printf("  files in the show folder after one more start: %s\n",
                    qPrintable(left.join(QStringLiteral(", "))));
        // A start that did not see the show on disk, or a backup of a damaged file, means a
        // kill left something a start could not read.
        m_failures += m_badStarts + defekt;
        std::printf("failures (neither the old nor the new show, or a start that could not read it): %d\n", m_failures);
    }

    Options m_o;
    QTemporaryDir m_home;
    QString m_folder;
    QByteArray m_folderBytes;
    QString m_path;
    QProcessEnvironment m_env;
    int m_generation = 0;
    int m_onDisk = 0;
    double m_windowUs = 0;
    QList<double> m_saveMs;
    int m_old = 0, m_new = 0, m_failures = 0, m_fromBackup = 0, m_badStarts = 0;
    int m_midWrite = 0, m_writing = 0, m_syncing = 0, m_writingNew = 0, m_syncingNew = 0, m_tooLate = 0;
    int m_midWriteBy[2] = {};
    int m_leftovers = 0;
    double m_writeUs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == u"child")
        return child(args);

    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--scenes")
            o.scenes = args.value(++i).toInt();
        else if (a == u"--seed")
            o.seed = args.value(++i).toUInt();
        else if (a == u"--dir")
            o.dir = args.value(++i);
        else if (a.toInt() > 0)
            o.kills = a.toInt();
        else {
            std::fprintf(stderr, "usage: bench_show_kill [KILLS] [--scenes N] [--seed S] [--dir FOLDER]\n");
            return 2;
        }
    }
    if (o.scenes < 1) {
        std::fprintf(stderr, "--scenes needs a positive number\n");
        return 2;
    }
    return Run(o).exec();
}
