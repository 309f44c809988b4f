// The show file is written on every change (each keystroke in a name field), so saving
// a large show must stay well inside a frame; and the grid rule runs after every add.
//   bench_show [--benchmark_filter=...]   (TMPDIR picks the disk the show is saved to;
//   a save ends with fdatasync, so on a slow disk that dominates the wall time)
#include "AppModel.h"
#include "BonjourBackend.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "ShowFile.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// 500 scenes as an operator would build them: names, icons, program, two aux routes,
// every third with a cue.
QList<ShowScene> bigShow(int n = 500)
{
    QList<ShowScene> scenes;
    for (int i = 0; i < n; ++i) {
        ShowScene s(QStringLiteral("Szene %1 – Begrüßung und Einspieler").arg(i + 1), QStringLiteral("mic.fill"), i % 7,
                    quint16(1 + i % 8), {{0, quint16(1 + i % 4)}, {1, 3010}},
                    i % 2 ? SceneTransition::mix : SceneTransition::cut);
        if (i % 3 == 0) {
            s.rolavoCue = QStringLiteral("cue-%1").arg(i);
            s.rolavoTitle = QStringLiteral("Einspieler %1").arg(i);
        }
        s.col = i % 4;
        s.row = i / 4;
        scenes.append(s);
    }
    return scenes;
}

AppModel &model()
{
    static AppModel *m = [] {
        Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
        auto *discovery = new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); });
        auto *model = new AppModel(discovery);
        model->show()->setScenes(bigShow());
        return model;
    }();
    return *m;
}

void BM_Save500(benchmark::State &state)
{
    AppModel &m = model();
    for (auto _ : state)
        m.show()->save();
    state.counters["bytes"] = double(QFileInfo(m.show()->fileURL()).size());
}
BENCHMARK(BM_Save500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encode500(benchmark::State &state)
{
    SavedShow show;
    show.scenes = bigShow();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowFile::encode(show));
}
BENCHMARK(BM_Encode500)->Unit(benchmark::kMillisecond);

void BM_Decode500(benchmark::State &state)
{
    SavedShow show;
    show.scenes = bigShow();
    const QByteArray bytes = *ShowFile::encode(show);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowFile::decode(bytes));
}
BENCHMARK(BM_Decode500)->Unit(benchmark::kMillisecond);

// The common case: every scene has its cell already; the model compares and keeps.
void BM_NormalizeCells500_settled(benchmark::State &state)
{
    AppModel &m = model();
    m.show()->setScenes(bigShow());
    for (auto _ : state)
        m.show()->normalizeCells();
}
BENCHMARK(BM_NormalizeCells500_settled)->Unit(benchmark::kMicrosecond);

// The rule alone on a scrambled grid: shuffled cells, duplicates, some without a cell.
void BM_NormalizeCells500_scrambled(benchmark::State &state)
{
    QList<ShowScene> scenes = bigShow();
    QRandomGenerator random(7);
    for (ShowScene &s : scenes) {
        const int pick = int(random.bounded(10));
        if (pick == 0) {
            s.col.reset();
            s.row.reset();
        } else {
            s.col = int(random.bounded(6));
            s.row = int(random.bounded(125));
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Show::normalizedCells(scenes, 4));
}
BENCHMARK(BM_NormalizeCells500_scrambled)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the benchmark never touches a real show or preference.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
