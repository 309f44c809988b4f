// Stage timings of the still conversion (Google Benchmark). The side-by-side comparison
// with an ffmpeg pipeline is compare_ffmpeg.sh.

#include "StillImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A canvas that looks like a fitted photo: opaque picture, transparent bars.
QByteArray canvas(int w, int h)
{
    // The zero fill is what makes the bars transparent, since the loop below writes only the
    // picture columns. Widening to qsizetype first keeps the size product out of int arithmetic.
    QByteArray c(qsizetype(w) * h * 4, '\0');
    // A fixed seed gives the same pixels on each call, so timings of separate runs compare like
    // with like.
    QRandomGenerator rng(7);
    // For w = 1920 the bar is 240, so columns 240 to 1679 are opaque: a 1440x1080 picture, 4:3.
    const int bar = w / 8;
    for (int y = 0; y < h; ++y)
        for (int x = bar; x < w - bar; ++x) {
            uchar *p = reinterpret_cast<uchar *>(c.data()) + (qsizetype(y) * w + x) * 4;
            p[0] = uchar(x * 255 / w + rng.bounded(8));
            p[1] = uchar(y * 255 / h + rng.bounded(8));
            p[2] = uchar(rng.bounded(256));
            p[3] = 255;
        }
    return c;
}

void encoder(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const QByteArray rgba = canvas(w, h);
    for (auto _ : state) {
        state.PauseTiming(); // the canvas is encoded in place, as the conversion does
        QByteArray work = rgba;
        // The assignment above only shares the buffer. Detaching makes the deep copy while the
        // clock is stopped; otherwise the first write during encoding would make it inside the
        // timed part.
        work.detach();
        state.ResumeTiming();
        // Moved so that no second reference stays here, which would force another copy on writing.
        const StillImage::Converted still = StillImage::encode(std::move(work), w, h);
        benchmark::DoNotOptimize(still.hash.constData());
    }
    // Throughput counts the RGBA input, 8,294,400 bytes per pass at 1920x1080, whereas digestAlone
    // counts the bytes of the finished still.
    state.SetBytesProcessed(state.iterations() * rgba.size());
}
// Each Args pair arrives as range(0) and range(1). Rates follow the wall clock, while the CPU
// column sums all threads of the process, so CPU above real time means work ran in parallel.
BENCHMARK(encoder)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The digest alone over a still of the same size: what the encoder with its digest is
// measured against.
void digestAlone(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    // Built before the loop, so only the hashing is timed.
    const QByteArray still = StillImage::yuv(canvas(w, h), w, h);
    for (auto _ : state) {
        const QByteArray md5 = QCryptographicHash::hash(still, QCryptographicHash::Md5);
        benchmark::DoNotOptimize(md5.constData());
    }
    state.SetBytesProcessed(state.iterations() * still.size());
}
BENCHMARK(digestAlone)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Times StillImage::yuv alone. The canvas is const and reused by each pass, so no paused copy is
// needed as in encoder.
void encoderWithoutDigest(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const QByteArray rgba = canvas(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(StillImage::yuv(rgba, w, h).constData());
}
BENCHMARK(encoderWithoutDigest)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

QImage photo(int w, int h)
{
    QImage im(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < h; ++y) {
        // Fetched per row because a QImage may pad its scan lines.
        auto *line = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, int(rng.bounded(256u)));
    }
    return im;
}

// Drawing an already decoded 12-megapixel picture into the canvas.
void renderFromDecoded(benchmark::State &state)
{
    const QImage src = photo(4000, 3000);
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(StillImage::render(src, w, h).constData());
}
BENCHMARK(renderFromDecoded)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The whole conversion of a 12-megapixel JPEG file.
void convertJpeg(benchmark::State &state)
{
    // Static because the library may call this function several times; the directory and its JPEG
    // then serve all sizes and are removed at exit.
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    if (!QFile::exists(file)) {
        QImageWriter writer(file);
        writer.setQuality(90);
        writer.write(photo(4000, 3000));
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(StillImage::convert(file, w, h).hash.constData());
}
BENCHMARK(convertJpeg)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run: Qt finds its image format plugins through the
    // application's library paths.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
