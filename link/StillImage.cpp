#include "StillImage.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// The encoder's rounding must follow the written formulas to the bit; a fused multiply-add
// rounds once where the formulas round twice, which moves values that sit on a half.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace StillImage {
namespace {

// Qt's built-in default (128 MB in Qt 6.4) would refuse an 8000 x 6000 PNG (192 MB as
// RGB32, 384 MB as RGBA64 when it has 16 bits per channel).
// 1 GB with the pixel cap below admits every camera picture and still stops images whose
// header asks for tens of gigabytes before any memory is taken.
constexpr int kAllocationLimitMb = 1024;
constexpr qint64 kMaxPixels = qint64(128) << 20; // ~134 megapixels
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// ---------------------------------------------------------------------------------------
// Work split over the cores. A private pool: the helpers never wait on anything, so a
// conversion running on the global pool cannot starve itself.

Q_GLOBAL_STATIC(QThreadPool, helperPool)

QThreadPool *helpers()
{
    static std::once_flag sized;
    std::call_once(sized, [] {
        helperPool()->setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4) - 1));
        helperPool()->setExpiryTimeout(2000);
    });
    return helperPool();
}

// Runs fn(begin, end) over [0, count) in contiguous parts, one inline and the rest on the
// helper pool; returns when all are done. Small counts run inline.
template <typename Fn>
void splitRange(qsizetype count, qsizetype minPerPart, Fn &&fn)
{
    const int cores = std::max(1, std::min(QThread::idealThreadCount(), 4));
    const qsizetype parts = std::clamp<qsizetype>(count / std::max<qsizetype>(minPerPart, 1), 1, cores);
    if (parts <= 1) {
        fn(qsizetype(0), count);
        return;
    }
    std::vector<QFuture<void>> running;
    running.reserve(size_t(parts - 1));
    for (qsizetype p = 1; p < parts; ++p) {
        const qsizetype b = count * p / parts, e = count * (p + 1) / parts;
        running.push_back(QtConcurrent::run(helpers(), [&fn, b, e] { fn(b, e); }));
    }
    fn(qsizetype(0), count / parts);
    for (auto &f : running)
        f.waitForFinished();
}

// ---------------------------------------------------------------------------------------
// Memory
//
// A camera picture and a 4K canvas are tens of megabytes that are written once. In 4 KiB
// pages the kernel's first-touch faults cost about as much as the resampling; where the
// system gives large pages on request, these buffers ask for them before anything is
// written. Only the 2 MiB-aligned inside of a buffer can be backed that way.
constexpr qint64 kLargePagePixels = 1 << 20;

void adviseLargePages(void *data, size_t size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // only advice
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

// ---------------------------------------------------------------------------------------
// Colour

// ITU-R BT.709: sRGB primaries and white point, its own transfer curve. Qt names no such
// curve, so it is given as a table (encoded value -> linear light), which QColorSpace
// accepts; if that ever fails the canvas falls back to sRGB.
const QColorSpace &bt709()
{
    static const QColorSpace space = [] {
        QList<uint16_t> table(4096);
        for (qsizetype i = 0; i < table.size(); ++i) {
            const double v = double(i) / double(table.size() - 1);
            const double linear = v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
            table[i] = uint16_t(std::lround(std::clamp(linear, 0.0, 1.0) * 65535.0));
        }
        QColorSpace cs(QColorSpace::Primaries::SRgb, table);
        if (!cs.isValid())
            cs = QColorSpace(QColorSpace::SRgb);
        cs.setDescription(QStringLiteral("ITU-R BT.709"));
        return cs;
    }();
    return space;
}

// Pictures without a usable profile are taken as sRGB, as cameras and the web write them.
QColorSpace sourceSpace(const QImage &image)
{
    const QColorSpace cs = image.colorSpace();
    return cs.isValid() ? cs : QColorSpace(QColorSpace::SRgb);
}

// ---------------------------------------------------------------------------------------
// Decoding

// A JPEG cut short still decodes (the decoder pads it with grey and only warns), so the
// marker structure is walked first: a complete file reaches its end-of-image marker;
// one that ends without it is decoded strictly (below).
// Bytes after that marker (some phones append a video there) are not looked at.
// A progressive JPEG can repeat scans without end, each one a full pass over the
// picture, which keeps the decoder busy for minutes on a small file; real files have a
// few dozen scans at most.
constexpr int kMaxJpegScans = 500;

class JpegEndFinder
{
public:
    // Feeds the next bytes of the file; returns false once the answer is known.
    bool feed(const uchar *p, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n && !m_found && !m_broken) {
            switch (m_state) {
            case Soi0:
                m_broken = p[i++] != 0xFF;
                m_state = Soi1;
                break;
            case Soi1:
                m_broken = p[i++] != 0xD8;
                m_state = SeekMarker;
                break;
            case SeekMarker: // between segments; stray bytes are skipped like the decoder does
            case Entropy: {  // inside a scan
                const void *ff = std::memchr(p + i, 0xFF, size_t(n - i));
                if (!ff) {
                    i = n;
                    break;
                }
                i = static_cast<const uchar *>(ff) - p + 1;
                m_state = m_state == Entropy ? EntropyFF : MarkerCode;
                break;
            }
            case EntropyFF: {
                const uchar m = p[i];
                if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) { // stuffed zero, restart marker
                    ++i;
                    m_state = Entropy;
                } else if (m == 0xFF) {
                    ++i;
                } else {
                    m_state = MarkerCode; // the scan ended at a real marker
                }
                break;
            }
            case MarkerCode: {
                const uchar m = p[i++];
                if (m == 0xFF)
                    break; // fill byte
                if (m == 0xD9)
                    m_found = true;
                else if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8))
                    m_state = SeekMarker; // no length follows
                else {
                    m_marker = m;
                    m_state = Length0;
                    if (m == 0xDA && ++m_scans > kMaxJpegScans)
                        m_broken = true;
                }
                break;
            }
            case Length0:
                m_skip = qint64(p[i++]) << 8;
                m_state = Length1;
                break;
            case Length1:
                m_skip |= p[i++];
                m_broken = m_skip < 2;
                m_skip -= 2;
                m_state = Skip;
                break;
            case Skip: break;
            }
            if (m_state == Skip && !m_broken) {
                const qint64 k = std::min<qint64>(m_skip, n - i);
                i += k;
                m_skip -= k;
                if (m_skip == 0)
                    m_state = m_marker == 0xDA ? Entropy : SeekMarker;
            }
        }
        return !m_found && !m_broken;
    }
    bool complete() const { return m_found; }
    bool broken() const { return m_broken; }

private:
    enum State { Soi0, Soi1, SeekMarker, MarkerCode, Length0, Length1, Skip, Entropy, EntropyFF };
    State m_state = Soi0;
    uchar m_marker = 0;
    qint64 m_skip = 0;
    int m_scans = 0;
    bool m_found = false;
    bool m_broken = false;
};

enum class JpegEnd { complete, missing, broken };

JpegEnd jpegEnd(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return JpegEnd::broken;
    JpegEndFinder finder;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n <= 0 || !finder.feed(reinterpret_cast<const uchar *>(chunk.constData()), n))
            break;
    }
    if (finder.complete())
        return JpegEnd::complete;
    return finder.broken() ? JpegEnd::broken : JpegEnd::missing;
}

// A JPEG much larger than the picture is decoded at M/8 of its size (the decoder scales
// in the DCT, far cheaper than decoding everything and scaling afterwards). The DCT
// reduction lets some of the finest detail through as a block-periodic pattern, so it
// stops short of the final size and leaves the last reduction (at least 1.3x) to the
// resampler, which filters that pattern out. The reader rescales to the asked size
// itself unless the asked size is exactly what the decoder produces, so only sizes that
// come out exact are asked for.
constexpr double kJpegHeadroom = 1.3;

QSize jpegDecodeSize(QSize full, double scale)
{
    const int first = std::max(1, int(std::ceil(8.0 * scale * kJpegHeadroom - 1e-9)));
    for (int m = first; m < 8; ++m) {
        const QSize out((full.width() * m + 7) / 8, (full.height() * m + 7) / 8);
        const double f = std::min(double(full.width()) / out.width(), double(full.height()) / out.height());
        if (std::clamp(int(std::ceil(8 / f)), 1, 8) == m)
            return out;
    }
    return {};
}

// A JPEG that lacks only its end marker, after complete scan data, is taken when the
// decoder reads every scan without a warning; a file whose data ends early makes the
// decoder warn ("premature end of data segment") and is refused. The decoder reports
// through Qt's message handler, so one handler, installed once and chained to the one
// before it, collects the warnings of the thread that is decoding such a file.
thread_local bool t_jpegCapturing = false;
thread_local bool t_jpegWarned = false;
QtMessageHandler g_previousHandler = nullptr;

void captureJpegWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_jpegCapturing && type == QtWarningMsg) {
        t_jpegWarned = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Reads the image; with `strict`, fails on any warning the decoder gives meanwhile.
bool readImage(QImageReader &reader, QImage *image, bool strict)
{
    if (!strict)
        return reader.read(image);
    static std::once_flag installed;
    std::call_once(installed, [] { g_previousHandler = qInstallMessageHandler(captureJpegWarnings); });
    t_jpegCapturing = true;
    t_jpegWarned = false;
    const bool ok = reader.read(image);
    t_jpegCapturing = false;
    return ok && !t_jpegWarned;
}

struct Decoded
{
    QImage image;
    QSize stored; // size of the picture in the file; the fit is computed from this
};

Decoded decode(const QString &path, int width, int height)
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });

    // Only regular files: a FIFO or device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxFileBytes)
        throw Failure();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure();
    QImageReader reader(&file); // the format comes from the content, never the name
    reader.setAutoTransform(false);
    if (!reader.canRead() || !readsFormat(reader.format()))
        throw Failure();

    QSize stored = reader.size();
    if (stored.isValid() && (stored.isEmpty() || qint64(stored.width()) * stored.height() > kMaxPixels))
        throw Failure();
    // A phone stores a portrait photo as landscape pixels with an orientation tag; the
    // pixels are decoded as stored and turned afterwards, as every photo viewer does.
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool quarter = turn & QImageIOHandler::TransformationRotate90;
    if (quarter)
        std::swap(width, height); // the target as seen by the stored pixels

    bool strict = false;
    QSize decodeSize = stored;
    if (reader.format() == "jpeg") {
        // A broken marker structure (or a scan bomb) is refused at once; a file that
        // only lacks its end marker must decode without a warning.
        const JpegEnd end = jpegEnd(path);
        if (end == JpegEnd::broken)
            throw Failure();
        strict = end == JpegEnd::missing;
        if (stored.isValid() && width > 0 && height > 0 && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            const double s = std::min(double(width) / stored.width(), double(height) / stored.height());
            const QSize scaled = jpegDecodeSize(stored, s);
            if (scaled.isValid()) {
                reader.setScaledSize(scaled);
                decodeSize = scaled;
            }
        }
    }

    // A colour JPEG decodes into RGB32 and the decoder fills an image of the right size
    // and format that it is handed, so that one can be backed by large pages first.
    QImage image;
    if (reader.format() == "jpeg" && decodeSize.isValid()
        && qint64(decodeSize.width()) * decodeSize.height() >= kLargePagePixels) {
        image = QImage(decodeSize, QImage::Format_RGB32);
        if (!image.isNull())
            adviseLargePages(image.bits(), size_t(image.sizeInBytes()));
    }
    if (!readImage(reader, &image, strict) || image.isNull())
        throw Failure();
    if (qint64(image.width()) * image.height() > kMaxPixels)
        throw Failure();
    if (turn != QImageIOHandler::TransformationNone) {
        // Mirror and flip first, then the quarter turn clockwise (the tag's meaning).
        if (turn == QImageIOHandler::TransformationRotate270) {
            image = image.transformed(QTransform().rotate(270));
        } else {
            image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                              turn & QImageIOHandler::TransformationFlip);
            if (quarter)
                image = image.transformed(QTransform().rotate(90));
        }
        if (image.isNull())
            throw Failure();
        if (quarter && stored.isValid())
            stored.transpose();
    }
    return {std::move(image), stored.isValid() ? stored : image.size()};
}

// ---------------------------------------------------------------------------------------
// Resampling
//
// A separable filter from the source pixels straight into the canvas. Reductions widen
// the kernel to the reduction factor, so detail finer than an output pixel is averaged
// away rather than folded into coarse patterns (moiré); enlargements interpolate with the
// kernel at its natural width. Source pixels beyond the picture repeat the edge, and each
// output pixel is weighted by how much of it the picture rectangle covers, which gives
// fractional edges a partial alpha.

// One pixel's four channels as a vector; the compiler maps it onto the machine's SIMD
// registers where there are any.
typedef float Px __attribute__((vector_size(16)));
typedef int PxInt __attribute__((vector_size(16)));

// The cubic family of B and C. Enlargements and the 1:1 case use Catmull-Rom (B = 0,
// C = 1/2), which interpolates: it is 1 at 0 and 0 at every other whole number, so a
// picture that already has the switcher's size passes through unchanged and an edge
// stays crisp. Reductions use the widened B = C = 1/3 cubic, which suppresses the
// frequencies near the output's limit (a fine checkerboard becomes an even grey, not
// a moiré) at the price of a little softness.
double cubic(double x, double B, double C)
{
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
    return 0.0;
}
double kernel(double x, bool reduction)
{
    return reduction ? cubic(x, 1.0 / 3.0, 1.0 / 3.0) : cubic(x, 0.0, 0.5);
}
constexpr double kKernelRadius = 2.0;

// Taps of one axis: output pixel o (0-based from `first`) reads source pixels
// start[o] .. start[o] + count - 1 with the weights weights[o * count + k].
struct Axis
{
    int first = 0; // first canvas pixel touched
    int outCount = 0;
    int count = 0; // taps per output pixel
    std::vector<int> start;
    std::vector<float> weights;
};

// The picture spans [origin, origin + length) in canvas pixels and has `src` source pixels.
Axis makeAxis(int src, double origin, double length, int canvas)
{
    Axis a;
    a.first = std::max(0, int(std::floor(origin)));
    const int end = std::min(canvas, int(std::ceil(origin + length)));
    a.outCount = std::max(0, end - a.first);
    if (a.outCount == 0 || src <= 0 || length <= 0)
        return a;
    const double ratio = double(src) / length; // source pixels per canvas pixel
    const double widen = std::max(1.0, ratio); // reductions widen the kernel
    const double support = kKernelRadius * widen;
    a.count = std::min(src, int(std::ceil(support * 2)) + 1);
    a.start.resize(size_t(a.outCount));
    a.weights.assign(size_t(a.outCount) * a.count, 0.0f);
    std::vector<double> w(size_t(a.count));
    for (int o = 0; o < a.outCount; ++o) {
        const int x = a.first + o;
        const double cover = std::clamp(std::min(double(x + 1), origin + length) - std::max(double(x), origin), 0.0,
                                        1.0);
        const double centre = (x + 0.5 - origin) * ratio - 0.5;
        const int left = std::clamp(int(std::floor(centre - support)) + 1, 0, src - a.count);
        // Taps that fall outside the picture are folded onto its edge pixels.
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        for (int i = int(std::floor(centre - support)); i <= int(std::ceil(centre + support)); ++i) {
            const double k = kernel((i - centre) / widen, ratio > 1.0);
            if (k == 0.0)
                continue;
            w[size_t(std::clamp(std::clamp(i, 0, src - 1) - left, 0, a.count - 1))] += k;
            sum += k;
        }
        a.start[size_t(o)] = left;
        for (int k = 0; k < a.count; ++k)
            a.weights[size_t(o) * a.count + k] = sum != 0 ? float(w[size_t(k)] * cover / sum) : 0.0f;
    }
    return a;
}

// Draws `src` (ARGB32_Premultiplied) over the rectangle into a premultiplied ARGB32
// canvas of width x height pixels at `canvas`, `bpl` bytes per row.
// Each band of output rows keeps only the horizontally filtered source rows its current
// row needs, in a small ring, instead of a filtered copy of the whole picture.
void resample(const QImage &src, uchar *canvas, qsizetype bpl, int width, int height, const QRectF &rect)
{
    const Axis ax = makeAxis(src.width(), rect.x(), rect.width(), width);
    const Axis ay = makeAxis(src.height(), rect.y(), rect.height(), height);
    if (ax.outCount == 0 || ay.outCount == 0)
        return;
    std::vector<Px> hw(ax.weights.size());
    for (size_t i = 0; i < hw.size(); ++i)
        hw[i] = Px{1, 1, 1, 1} * ax.weights[i];
    const int cols = ax.outCount;

    splitRange(ay.outCount, 16, [&](qsizetype b, qsizetype e) {
        std::vector<Px> line(size_t(src.width()));
        std::vector<Px> ring(size_t(ay.count) * size_t(cols));
        std::vector<Px> acc(static_cast<size_t>(cols));

        auto horizontal = [&](int srcRow, Px *out) {
            const uchar *in = src.constScanLine(srcRow);
            for (int i = 0, n = src.width(); i < n; ++i, in += 4)
                line[size_t(i)] = __builtin_convertvector((PxInt{in[0], in[1], in[2], in[3]}), Px);
            for (int o = 0; o < cols; ++o) {
                const Px *p = line.data() + ax.start[size_t(o)];
                const Px *w = hw.data() + size_t(o) * ax.count;
                Px sum = {0, 0, 0, 0};
                for (int k = 0; k < ax.count; ++k)
                    sum += w[k] * p[k];
                out[o] = sum;
            }
        };

        int next = 0; // rows below this are in the ring already (start only grows)
        for (qsizetype o = b; o < e; ++o) {
            const int first = ay.start[size_t(o)];
            for (int r = std::max(next, first); r < first + ay.count; ++r)
                horizontal(r, ring.data() + qsizetype(r % ay.count) * cols);
            next = first + ay.count;

            std::fill(acc.begin(), acc.end(), Px{0, 0, 0, 0});
            for (int k = 0; k < ay.count; ++k) {
                const float wk = ay.weights[size_t(o) * ay.count + k];
                if (wk == 0.0f)
                    continue;
                const Px w = Px{1, 1, 1, 1} * wk;
                const Px *row = ring.data() + qsizetype((first + k) % ay.count) * cols;
                Px *a = acc.data();
                for (int x = 0; x < cols; ++x)
                    a[x] += w * row[x];
            }

            uchar *out = canvas + (ay.first + o) * bpl + qsizetype(ax.first) * 4;
            // Alpha is the fourth byte in memory for ARGB32 on little-endian hosts and
            // the first on big-endian ones.
            constexpr int ai = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;
            for (int x = 0; x < cols; ++x, out += 4) {
                const PxInt v = __builtin_convertvector(acc[size_t(x)] + 0.5f, PxInt);
                const int alpha = std::clamp(int(v[ai]), 0, 255);
                for (int c = 0; c < 4; ++c)
                    out[c] = uchar(c == ai ? alpha : std::clamp(int(v[c]), 0, alpha));
            }
        }
    });
}

// Renders `image`, whose stored size is `stored` (it may have been decoded smaller), into
// a new straight RGBA canvas. The canvas is drawn premultiplied (ARGB32 words) over the
// very bytes that are returned, then turned into straight RGBA bytes in place.
QByteArray renderImage(const QImage &image, QSize stored, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    if (image.isNull() || stored.isEmpty())
        return QByteArray(qsizetype(width) * height * 4, '\0');

    QImage src = image;
    const QColorSpace from = sourceSpace(src);
    src.convertTo(src.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);

    const double s = std::min(double(width) / stored.width(), double(height) / stored.height());
    const double w = stored.width() * s, h = stored.height() * s;
    const QRectF rect((width - w) * 0.5, (height - h) * 0.5, w, h);

    // The resampler writes every pixel the picture touches; only the bars beside it are
    // cleared here, not the whole canvas first.
    QByteArray out(qsizetype(width) * height * 4, Qt::Uninitialized);
    adviseLargePages(out.data(), size_t(out.size()));
    uchar *bytes = reinterpret_cast<uchar *>(out.data());
    const qsizetype bpl = qsizetype(width) * 4;
    const QRect touched = rect.toAlignedRect().intersected(QRect(0, 0, width, height));
    if (touched.isEmpty()) {
        std::memset(bytes, 0, size_t(out.size()));
        return out;
    }
    std::memset(bytes, 0, size_t(touched.y() * bpl));
    std::memset(bytes + (touched.bottom() + 1) * bpl, 0, size_t((height - touched.bottom() - 1) * bpl));
    if (touched.width() < width)
        for (int y = touched.y(); y <= touched.bottom(); ++y) {
            uchar *row = bytes + y * bpl;
            std::memset(row, 0, size_t(touched.x()) * 4);
            std::memset(row + qsizetype(touched.right() + 1) * 4, 0, size_t(width - touched.right() - 1) * 4);
        }
    resample(src, bytes, bpl, width, height, rect);
    src = QImage();

    // Colour conversion of the covered pixels. A source that differs from BT.709 only in
    // its tone curve (same primaries, one curve for all channels: sRGB and untagged
    // pictures) needs one table lookup per 8-bit value, applied to the straight colour
    // below; any other profile is transformed by Qt, in place through a window onto the
    // premultiplied canvas.
    std::array<uchar, 256> curve;
    bool useCurve = false;
    if (from != bt709()) {
        if (from.primaries() == bt709().primaries() && from.primaries() != QColorSpace::Primaries::Custom
            && from.transferFunction() != QColorSpace::TransferFunction::Custom) {
            const QColorTransform t = from.transformationToColorSpace(bt709());
            for (int v = 0; v < 256; ++v)
                curve[size_t(v)] = uchar(qGreen(t.map(qRgb(v, v, v))));
            useCurve = true;
        } else {
            uchar *origin = bytes + qsizetype(touched.y()) * bpl + qsizetype(touched.x()) * 4;
            QImage window(origin, touched.width(), touched.height(), bpl, QImage::Format_ARGB32_Premultiplied);
            window.setColorSpace(from);
            window.convertToColorSpace(bt709());
            if (window.constBits() != origin) // Qt chose to work on a copy: put it back
                for (int y = 0; y < touched.height(); ++y)
                    std::memcpy(origin + y * bpl, window.constScanLine(y), size_t(touched.width()) * 4);
        }
    }

    // Straight RGBA bytes. Premultiplication is undone with integer division as the
    // still format expects; fully transparent and fully opaque pixels keep their values.
    const int x0 = touched.x(), x1 = touched.right() + 1;
    splitRange(touched.height(), 64, [&](qsizetype b, qsizetype e) {
        for (qsizetype y = touched.y() + b; y < touched.y() + e; ++y) {
            uchar *o = bytes + y * bpl + qsizetype(x0) * 4;
            for (int x = x0; x < x1; ++x, o += 4) {
                QRgb p;
                std::memcpy(&p, o, 4);
                const uint a = qAlpha(p);
                uint r = qRed(p), g = qGreen(p), bl = qBlue(p);
                if (a >= 1 && a <= 254) {
                    r = std::min(255u, r * 255 / a);
                    g = std::min(255u, g * 255 / a);
                    bl = std::min(255u, bl * 255 / a);
                }
                if (useCurve) {
                    r = curve[r];
                    g = curve[g];
                    bl = curve[bl];
                }
                o[0] = uchar(r);
                o[1] = uchar(g);
                o[2] = uchar(bl);
                o[3] = uchar(a);
            }
        }
    });
    return out;
}

// ---------------------------------------------------------------------------------------
// Encoding

struct Unit
{
    double v[256];
    Unit()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = double(i) / 255.0;
    }
};

inline void putWord(uchar *o, quint32 w)
{
    o[0] = uchar(w >> 24);
    o[1] = uchar(w >> 16);
    o[2] = uchar(w >> 8);
    o[3] = uchar(w);
}

// Nearest integer, halves away from zero. The values here are never negative; for those
// the fraction v - int(v) is exact, so the comparison with 0.5 decides exactly as
// std::round does, without its library call.
inline int to10(double v, int lo, int hi)
{
    int i;
    if (v >= 0.0 && v < 2048.0) {
        i = int(v);
        i += (v - i) >= 0.5;
    } else {
        i = int(std::round(std::clamp(v, -4096.0, 4096.0)));
    }
    return std::clamp(i, lo, hi);
}

// Encodes `pairs` pixel pairs; `out` may be the same memory as `in` (each pair is read
// completely before its two words are written).
void encodePairs(const uchar *in, uchar *out, qsizetype pairs)
{
    static const Unit unit;
    const double *n = unit.v;
    for (qsizetype k = 0; k < pairs; ++k, in += 8, out += 8) {
        quint64 raw;
        std::memcpy(&raw, in, 8);
        if (raw == 0) { // transparent black: the bars beside a picture
            static constexpr uchar clear[8] = {0x04, 0x08, 0x00, 0x40, 0x04, 0x08, 0x00, 0x40};
            std::memcpy(out, clear, 8);
            continue;
        }
        const double r0 = n[in[0]], g0 = n[in[1]], b0 = n[in[2]];
        const double r1 = n[in[4]], g1 = n[in[5]], b1 = n[in[6]];
        const quint32 a0 = quint32(in[3]) * 876 / 255 + 64;
        const quint32 a1 = quint32(in[7]) * 876 / 255 + 64;
        const double l0 = (r0 * 0.2126 + g0 * 0.7152) + b0 * 0.0722;
        const double l1 = (r1 * 0.2126 + g1 * 0.7152) + b1 * 0.0722;
        const int y0 = to10(l0 * 876 + 64, 64, 940);
        const int y1 = to10(l1 * 876 + 64, 64, 940);
        const double rm = (r0 + r1) * 0.5, gm = (g0 + g1) * 0.5, bm = (b0 + b1) * 0.5;
        const double lm = (rm * 0.2126 + gm * 0.7152) + bm * 0.0722;
        const int cb = to10((bm - lm) / 1.8556 * 896 + 512, 64, 960);
        const int cr = to10((rm - lm) / 1.5748 * 896 + 512, 64, 960);
        putWord(out, (a0 << 20) | (quint32(cb) << 10) | quint32(y0));
        putWord(out + 4, (a1 << 20) | (quint32(cr) << 10) | quint32(y1));
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVELLA_ENCODER_AVX2 1

// Four pairs at a time in AVX2 registers: the same double operations in the same order as
// encodePairs (this instruction set has no fused multiply-add), so the words come out
// identical. Unit values and alpha words come from tables, as there. For byte inputs every
// value that is rounded lies between 64 and 960, where truncating and adding one for a
// fraction of at least a half is exactly to10.
struct AlphaWords
{
    int v[256];
    AlphaWords()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = int((quint32(i) * 876 / 255 + 64) << 20);
    }
};

__attribute__((target("avx2"))) inline __m128i round10(__m256d v, int lo, int hi)
{
    const __m128i t = _mm256_cvttpd_epi32(v);
    const __m256d half = _mm256_cmp_pd(_mm256_sub_pd(v, _mm256_cvtepi32_pd(t)), _mm256_set1_pd(0.5), _CMP_GE_OQ);
    const __m128i up = _mm256_cvtpd_epi32(_mm256_and_pd(half, _mm256_set1_pd(1.0)));
    return _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(t, up), _mm_set1_epi32(lo)), _mm_set1_epi32(hi));
}

// Four doubles from the table at 32-bit indices. The masked gather with a zeroed source
// is the same instruction as _mm256_i32gather_pd, whose undefined source GCC 12 takes
// for an uninitialised read.
__attribute__((target("avx2"))) inline __m256d gather4(const double *table, __m128i index)
{
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, all, 8);
}

__attribute__((target("avx2"))) void encodePairsAvx2(const uchar *in, uchar *out, qsizetype pairs)
{
    static const Unit unit;
    static const AlphaWords alpha;
    const double *n = unit.v;
    const __m256i evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m128i bigEndian = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m256d kr = _mm256_set1_pd(0.2126), kg = _mm256_set1_pd(0.7152), kb = _mm256_set1_pd(0.0722);
    const __m256d k876 = _mm256_set1_pd(876), k64 = _mm256_set1_pd(64), k896 = _mm256_set1_pd(896),
                  k512 = _mm256_set1_pd(512), kHalf = _mm256_set1_pd(0.5);
    qsizetype k = 0;
    for (; k + 4 <= pairs; k += 4, in += 32, out += 32) {
        // The first pixel of each pair in the low half, the second in the high half.
        const __m256i px = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)),
                                                       evenOdd);
        const __m256i ri = _mm256_and_si256(px, byteMask);
        const __m256i gi = _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask);
        const __m256i bi = _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask);
        const __m256i ai = _mm256_srli_epi32(px, 24);
        const __m256d r0 = gather4(n, _mm256_castsi256_si128(ri));
        const __m256d r1 = gather4(n, _mm256_extracti128_si256(ri, 1));
        const __m256d g0 = gather4(n, _mm256_castsi256_si128(gi));
        const __m256d g1 = gather4(n, _mm256_extracti128_si256(gi, 1));
        const __m256d b0 = gather4(n, _mm256_castsi256_si128(bi));
        const __m256d b1 = gather4(n, _mm256_extracti128_si256(bi, 1));
        const __m256i aw = _mm256_i32gather_epi32(alpha.v, ai, 4);

        const __m256d l0 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(r0, kr), _mm256_mul_pd(g0, kg)),
                                         _mm256_mul_pd(b0, kb));
        const __m256d l1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(r1, kr), _mm256_mul_pd(g1, kg)),
                                         _mm256_mul_pd(b1, kb));
        const __m128i y0 = round10(_mm256_add_pd(_mm256_mul_pd(l0, k876), k64), 64, 940);
        const __m128i y1 = round10(_mm256_add_pd(_mm256_mul_pd(l1, k876), k64), 64, 940);
        const __m256d rm = _mm256_mul_pd(_mm256_add_pd(r0, r1), kHalf);
        const __m256d gm = _mm256_mul_pd(_mm256_add_pd(g0, g1), kHalf);
        const __m256d bm = _mm256_mul_pd(_mm256_add_pd(b0, b1), kHalf);
        const __m256d lm = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(rm, kr), _mm256_mul_pd(gm, kg)),
                                         _mm256_mul_pd(bm, kb));
        const __m128i cb = round10(
            _mm256_add_pd(_mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(bm, lm), _mm256_set1_pd(1.8556)), k896), k512), 64,
            960);
        const __m128i cr = round10(
            _mm256_add_pd(_mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(rm, lm), _mm256_set1_pd(1.5748)), k896), k512), 64,
            960);

        const __m128i w0 = _mm_or_si128(_mm_or_si128(_mm256_castsi256_si128(aw), _mm_slli_epi32(cb, 10)), y0);
        const __m128i w1 = _mm_or_si128(_mm_or_si128(_mm256_extracti128_si256(aw, 1), _mm_slli_epi32(cr, 10)), y1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(_mm_unpacklo_epi32(w0, w1), bigEndian));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16),
                         _mm_shuffle_epi8(_mm_unpackhi_epi32(w0, w1), bigEndian));
    }
    encodePairs(in, out, pairs - k);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The encoder for this machine: four pairs at a time where the processor has AVX2.
void encodeFast(const uchar *in, uchar *out, qsizetype pairs)
{
#ifdef ORVELLA_ENCODER_AVX2
    if (hasAvx2())
        return encodePairsAvx2(in, out, pairs);
#endif
    encodePairs(in, out, pairs);
}

void encodeRange(const uchar *in, uchar *out, qsizetype pairs)
{
    splitRange(pairs, 16384, [&](qsizetype b, qsizetype e) { encodeFast(in + b * 8, out + b * 8, e - b); });
}

// Encodes `bytes` in place and returns its MD5. The digest is sequential and costs about
// as much as the encoding, so the two overlap: a helper encodes band after band while
// this thread hashes each band as soon as it is done.
QByteArray encodeAndHash(uchar *bytes, qsizetype size)
{
    const qsizetype pairs = size / 8;
    if (size % 8) // a last unpaired pixel is left zero
        std::memset(bytes + pairs * 8, 0, size_t(size - pairs * 8));
    QCryptographicHash md5(QCryptographicHash::Md5);
    constexpr qsizetype kBandPairs = 16384; // 128 KiB
    const qsizetype bands = (pairs + kBandPairs - 1) / kBandPairs;
    if (bands <= 1 || QThread::idealThreadCount() < 2) {
        encodeFast(bytes, bytes, pairs);
        md5.addData(QByteArrayView(bytes, size));
        return md5.result();
    }
    std::atomic<qsizetype> done{0};
    QFuture<void> encoding = QtConcurrent::run(helpers(), [&] {
        for (qsizetype band = 0; band < bands; ++band) {
            const qsizetype b = band * kBandPairs, e = std::min(pairs, b + kBandPairs);
            encodeFast(bytes + b * 8, bytes + b * 8, e - b);
            done.store(band + 1, std::memory_order_release);
            done.notify_one();
        }
    });
    for (qsizetype band = 0; band < bands; ++band) {
        for (qsizetype seen = done.load(std::memory_order_acquire); seen <= band;
             seen = done.load(std::memory_order_acquire))
            done.wait(seen, std::memory_order_acquire);
        const qsizetype b = band * kBandPairs, e = std::min(pairs, b + kBandPairs);
        md5.addData(QByteArrayView(bytes + b * 8, (e - b) * 8));
    }
    encoding.waitForFinished();
    md5.addData(QByteArrayView(bytes + pairs * 8, size - pairs * 8));
    return md5.result();
}

} // namespace

bool readsFormat(const QByteArray &format)
{
    static const QByteArrayList taken{"png", "jpeg", "jpg",  "gif",  "bmp", "tiff",
                                      "tif", "webp", "heif", "heic", "svg", "svgz"};
    return taken.contains(format.toLower());
}

Converted convert(const QString &path, int width, int height, int previewSide)
{
    const Decoded decoded = decode(path, width, height);
    Converted result;
    // The canvas is encoded in place: the still has the same size and each pixel pair
    // becomes the two words at the same offset.
    result.data = renderImage(decoded.image, decoded.stored, width, height);
    if (previewSide > 0 && width > 0 && height > 0) {
        // From the canvas, not the file: the preview shows the bars the switcher shows.
        const QImage canvas(reinterpret_cast<const uchar *>(result.data.constData()), width, height,
                            qsizetype(width) * 4, QImage::Format_RGBA8888);
        result.preview = canvas.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    result.hash = encodeAndHash(reinterpret_cast<uchar *>(result.data.data()), result.data.size());
    return result;
}

Converted encode(QByteArray rgba, int width, int height)
{
    Converted result;
    if (width <= 0 || height <= 0)
        return result;
    const qsizetype given = rgba.size(), size = qsizetype(width) * height * 4;
    result.data = std::move(rgba);
    result.data.resize(size);
    if (given < size) // a short canvas is padded with transparent pixels
        std::memset(result.data.data() + given, 0, size_t(size - given));
    result.hash = encodeAndHash(reinterpret_cast<uchar *>(result.data.data()), result.data.size());
    return result;
}

QByteArray render(const QImage &image, int width, int height)
{
    return renderImage(image, image.size(), width, height);
}

QByteArray yuv(const QByteArray &rgba, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QByteArray out(qsizetype(width) * height * 4, '\0');
    const qsizetype pairs = std::min(rgba.size(), out.size()) / 8;
    if (pairs == 0)
        return out;
    const auto *in = reinterpret_cast<const uchar *>(rgba.constData());
    auto *o = reinterpret_cast<uchar *>(out.data());
    encodeRange(in, o, pairs);
    return out;
}

} // namespace StillImage
