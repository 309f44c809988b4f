// Helper for the still benchmarks: makes test pictures and runs conversions.
//   stills_tool make-photo OUT W H      synthetic photo (gradients, shapes, grain)
//   stills_tool make-checker OUT W H    one-pixel black/white checkerboard
//   stills_tool convert IN W H [N]      converts N times (default 1), prints the MD5,
//                                       the time per conversion and the peak memory
//   stills_tool spread IN W H           Y, Cb, Cr spread over the picture area

#include "StillImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Returns 2 so that callers can end with "return usage()"; a failed write or conversion exits with
// 1 instead.
int usage()
{
    std::fprintf(stderr, "usage: stills_tool make-photo|make-checker OUT W H | convert IN W H [N] | spread IN W H\n");
    return 2;
}

bool save(const QImage &image, const QString &out)
{
    // With no format set, the writer picks it from the suffix of the file name.
    QImageWriter writer(out);
    writer.setQuality(90);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(out), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage photo(int w, int h)
{
    QImage im(w, h, QImage::Format_RGB32);
    QPainter p(&im);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(200, 190, 150));
    sky.setColorAt(1, QColor(60, 80, 30));
    p.fillRect(im.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed seed repeats the same shapes and grain for the same size, so runs can share a
    // reference picture.
    QRandomGenerator rng(12);
    for (int i = 0; i < 400; ++i) {
        // Saturation stays within 80 to 249 and value within 60 to 249, which avoids greys and
        // near-black shapes.
        const QColor c = QColor::fromHsv(rng.bounded(360), 80 + rng.bounded(170), 60 + rng.bounded(190));
        p.setBrush(c);
        p.setPen(QPen(c.darker(150), 1 + rng.bounded(6)));
        // Sizes scale with the picture: for w = 4000 the width is 66 to 398 pixels, and the height
        // is 50 to 149 percent of that.
        const int s = w / 60 + rng.bounded(w / 12);
        p.drawEllipse(rng.bounded(w), rng.bounded(h), s, s * (50 + rng.bounded(100)) / 100);
    }
    // The painter has to let go of the image before its pixels are changed directly and it is
    // returned.
    p.end();
    // Sensor grain: keeps the compressed size and decoding cost near a real photo's.
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One offset from -12 to 12 serves all three channels, so the grain changes brightness
            // rather than tint. The clamp matters because qRgb keeps only the low 8 bits: 250 + 12
            // would wrap to 6 instead of stopping at 255.
            const int n = int(rng.bounded(25u)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return im;
}

// Pixels with an odd x + y are white, so (0,0) is black and both its neighbours (1,0) and (0,1)
// are white.
QImage checker(int w, int h)
{
    QImage im(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(im.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
    }
    return im;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5)
        return usage();
    const QString cmd = a[1], file = a[2];
    // toInt gives 0 for text that is not a number, so the check below rejects that along with zero
    // and negative sizes.
    const int w = a[3].toInt(), h = a[4].toInt();
    if (w <= 0 || h <= 0)
        return usage();

    if (cmd == QLatin1String("make-photo"))
        return save(photo(w, h), file) ? 0 : 1;
    if (cmd == QLatin1String("make-checker"))
        return save(checker(w, h), file) ? 0 : 1;

    if (cmd == QLatin1String("convert")) {
        // At least 1, even for an unreadable N, because the time is divided by n below.
        const int n = a.size() > 5 ? std::max(1, a[5].toInt()) : 1;
        StillImage::Converted c;
        QElapsedTimer t;
        t.start();
        try {
            // Each pass replaces the last result, so the hash printed is that of the final pass.
            // From the second pass on, the previous result is still held while the next is made,
            // which can raise the peak memory.
            for (int i = 0; i < n; ++i)
                c = StillImage::convert(file, w, h);
        } catch (const StillImage::Failure &f) {
            std::fprintf(stderr, "%s\n", qPrintable(f.text()));
            return 1;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux reports ru_maxrss in kilobytes, hence the division by 1024. It is the peak of the
        // whole process since its start, not of one conversion.
        std::printf("MD5=%s %.1f ms, peak RSS %ld MB\n", c.hash.toHex().constData(), t.nsecsElapsed() / 1e6 / n,
                    long(usage.ru_maxrss / 1024));
        return 0;
    }

    if (cmd == QLatin1String("spread")) {
        // Used only for the source dimensions, from which the position of the picture on the
        // canvas is worked out again below.
        QImageReader reader(file);
        const QSize src = reader.size();
        StillImage::Converted c;
        try {
            c = StillImage::convert(file, w, h);
        } catch (const StillImage::Failure &f) {
            std::fprintf(stderr, "%s\n", qPrintable(f.text()));
            return 1;
        }
        // The smaller ratio fits the whole picture. A 4000x3000 source on 1920x1080 gives
        // min(0.48, 0.36) = 0.36, so 1440x1080, with x0 = 241, x1 = 1679, y0 = 1 and y1 = 1079.
        const double s = std::min(double(w) / src.width(), double(h) / src.height());
        const double pw = src.width() * s, ph = src.height() * s;
        // The picture area, less one pixel at each edge (edge pixels are partly covered).
        const int x0 = int((w - pw) / 2) + 1, x1 = int((w + pw) / 2) - 1;
        const int y0 = int((h - ph) / 2) + 1, y1 = int((h + ph) / 2) - 1;
        // Starting at the opposite ends of the 10-bit range lets the first sample replace both
        // limits.
        int lo[3] = {1023, 1023, 1023}, hi[3] = {0, 0, 0};
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0 & ~1; x + 1 < x1; x += 2) {
                const char *p = c.data.constData() + (qsizetype(y) * w + x) * 4;
                const quint32 w0 = qFromBigEndian<quint32>(p), w1 = qFromBigEndian<quint32>(p + 4);
                // Each pixel is one big-endian 32-bit word with Y in bits 0 to 9 and chroma in
                // bits 10 to 19: Cb in the even pixel, Cr in the odd one. The array order is Y0,
                // Y1, Cb, Cr.
                const int v[4] = {int(w0 & 0x3FF), int(w1 & 0x3FF), int((w0 >> 10) & 0x3FF), int((w1 >> 10) & 0x3FF)};
                for (int k = 0; k < 2; ++k) {
                    lo[0] = std::min(lo[0], v[k]);
                    hi[0] = std::max(hi[0], v[k]);
                    sum += v[k];
                    ++n;
                }
                // Shifted by one because v[2] and v[3] belong in slots 1 and 2 of lo and hi.
                for (int k = 1; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k + 1]);
                    hi[k] = std::max(hi[k], v[k + 1]);
                }
            }
        // The max keeps the mean from dividing by zero when the area is too small to hold a pair.
        std::printf("picture %dx%d..%dx%d: Y %d..%d (spread %d, mean %.1f), Cb %d..%d, Cr %d..%d (10-bit)\n", x0, y0,
                    x1, y1, lo[0], hi[0], hi[0] - lo[0], sum / std::max(n, 1L), lo[1], hi[1], lo[2], hi[2]);
        return 0;
    }
    return usage();
}
