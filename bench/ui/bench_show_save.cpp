// The save of one edit in a large show, as the window saves (on the background writer):
// what it costs the main thread and how long the writer takes to put it on disk.
//
//   bench_show_save [edits] [--scenes N]       (defaults 200 edits, 2000 scenes)
//
// The show (N scenes in 8 columns, named, two aux routes each, every fifth with a cue)
// is read from the file at start, as the program reads it, over a home of its own with
// Bonjour off and no switcher. Each edit waits for the one before to be on disk, so no
// save is skipped for a newer one. Prints, each as p50, p99 and the worst:
// - save on the main thread: Show::save() alone, the snapshot of the show and its
//   hand-off to the writer (what every edit's save costs the main thread);
// - the whole edit on the main thread: a letter typed into scene 1's name through the
//   list model, as the name field does (the undo step, the new list, the board and the
//   lists following it, the save), and the events it leaves queued;
// - the writer per save: from the hand-off to the file written (encoding, comparing
//   with the file on disk, writing, fdatasync, rename), and its thread's CPU time;
// - encoding alone, on this thread, to see the writer's share that is not the disk.
// TMPDIR picks the disk: on a slow one fdatasync dominates the writer's wall time.

#include "AppModel.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "SceneListModel.h"
#include "ShowFile.h"
#include "ShowWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

QString spread(const std::vector<double> &ms)
{
    return QStringLiteral("p50 %1 ms, p99 %2 ms, max %3 ms")
        .arg(percentile(ms, 0.5), 0, 'f', 3)
        .arg(percentile(ms, 0.99), 0, 'f', 3)
        .arg(percentile(ms, 1.0), 0, 'f', 3);
}

// The same shape as the start-up benchmark's generated show.
SavedShow generatedShow(int count)
{
    SavedShow show;
    for (int i = 0; i < count; ++i) {
        const int n = i + 1;
        ShowScene s(QStringLiteral("Szene %1 – Vortrag Nummer %1").arg(n), QStringLiteral("person.wave.2.fill"), i % 8,
                    quint16(1 + i % 8), {{0, quint16(1 + (i + 1) % 8)}, {1, quint16(1 + (i + 2) % 8)}},
                    i % 2 ? SceneTransition::cut : SceneTransition::mix);
        if (n % 5 == 0) {
            s.rolavoCue = QStringLiteral("cue%1").arg(n);
            s.rolavoTitle = QStringLiteral("Einspieler %1").arg(n);
        }
        s.col = i % 8;
        s.row = i / 8;
        show.scenes.append(s);
    }
    show.auxNames = {{0, QStringLiteral("Beamer")}, {1, QStringLiteral("Stream")}};
    show.auxCount = 2;
    show.showColumns = 8;
    return show;
}

} // namespace

int main(int argc, char **argv)
{
    int edits = 200;
    int sceneCount = 2000;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--scenes") == 0 && i + 1 < argc)
            sceneCount = std::max(1, atoi(argv[++i]));
        else
            edits = std::max(2, atoi(argv[i]));
    }
    QTemporaryDir home;
    for (const auto &[name, sub] : {std::pair{"HOME", ""},
                                    {"XDG_CONFIG_HOME", "/config"},
                                    {"XDG_DATA_HOME", "/data"},
                                    {"XDG_CACHE_HOME", "/cache"},
                                    {"XDG_RUNTIME_DIR", ""}})
        qputenv(name, (home.path() + QString::fromLatin1(sub)).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const SavedShow show = generatedShow(sceneCount);
    const QString dir = home.path() + QStringLiteral("/data/KALOMIR Orvella");
    QDir().mkpath(dir);
    if (!ShowFile::write(dir + QStringLiteral("/show.json"), *ShowFile::encode(show))) {
        std::fprintf(stderr, "cannot write the show\n");
        return 1;
    }

    QGuiApplication app(argc, argv);
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
    AppModel model(new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); }));
    model.show()->setSaveInBackground(true); // as the window does
    if (model.show()->scenes().size() != sceneCount) {
        std::fprintf(stderr, "the show was not read: %lld scenes\n", qlonglong(model.show()->scenes().size()));
        return 1;
    }
    SceneListModel list;
    list.setModel(&model);
    QCoreApplication::processEvents();

    auto *writer = model.show()->findChild<ShowWriter *>();
    if (!writer) {
        std::fprintf(stderr, "no background writer\n");
        return 1;
    }
    // Stamped on the writer's thread as each write ends.
    std::atomic<qint64> writtenNs{0}, writerCpu{0};
    std::atomic<int> writes{0}, failed{0};
    QObject::connect(
        writer, &ShowWriter::finished, writer,
        [&](ShowFile::Guarded result) {
            writtenNs = nowNs();
            writerCpu = threadCpuNs();
            if (result != ShowFile::Guarded::Written)
                ++failed;
            ++writes;
        },
        Qt::DirectConnection);

    std::vector<double> saveMain, editMain, writerWall, writerCpuMs;
    // Waits for the save just handed over and notes the writer's times for it.
    qint64 lastWriterCpu = -1;
    const auto written = [&](qint64 handedNs, int before) {
        writer->flush();
        if (writes.load() != before + 1)
            return false;
        writerWall.push_back(double(writtenNs.load() - handedNs) / 1e6);
        if (lastWriterCpu >= 0)
            writerCpuMs.push_back(double(writerCpu.load() - lastWriterCpu) / 1e6);
        lastWriterCpu = writerCpu.load();
        QCoreApplication::processEvents(); // the writer's answer to the show
        return true;
    };

    for (int i = 0; i < edits; ++i) {
        int before = writes.load();
        qint64 c = threadCpuNs();
        model.show()->save();
        saveMain.push_back(double(threadCpuNs() - c) / 1e6);
        if (!written(nowNs(), before)) {
            std::fprintf(stderr, "a save was not written\n");
            return 1;
        }

        before = writes.load();
        const QString name = model.show()->scenes().at(0).name + QChar(u'a' + i % 26);
        c = threadCpuNs();
        list.setName(0, name);
        const qint64 handed = nowNs();
        QCoreApplication::processEvents(); // what the edit left queued on this thread
        editMain.push_back(double(threadCpuNs() - c) / 1e6);
        if (!written(handed, before)) {
            std::fprintf(stderr, "an edit was not written\n");
            return 1;
        }
    }
    std::vector<double> encode;
    const SavedShow now = model.show()->saved();
    for (int i = 0; i < std::min(edits, 50); ++i) {
        const qint64 c = threadCpuNs();
        const auto bytes = ShowFile::encode(now);
        encode.push_back(double(threadCpuNs() - c) / 1e6);
        if (!bytes)
            return 1;
    }
    model.show()->flushSaves();
    const auto onDisk = ShowFile::read(model.show()->fileURL());
    const bool typed = onDisk && onDisk->scenes.value(0).name == model.show()->scenes().at(0).name;

    std::printf("save of one edit, %d scenes, %lld bytes on disk, %d edits%s\n", sceneCount,
                qlonglong(QFileInfo(model.show()->fileURL()).size()), edits,
                typed && !failed ? "" : ", NOT ALL WRITTEN");
    std::printf("save on the main thread (snapshot and hand-off): %s\n", qPrintable(spread(saveMain)));
    std::printf("the whole edit on the main thread (a letter typed into a name, with its save): %s\n",
                qPrintable(spread(editMain)));
    std::printf("writer per save, hand-off to written: %s\n", qPrintable(spread(writerWall)));
    std::printf("writer per save, its thread's CPU: %s\n", qPrintable(spread(writerCpuMs)));
    std::printf("  of it, encoding the show alone: %s\n", qPrintable(spread(encode)));
    return typed && !failed ? 0 : 1;
}
