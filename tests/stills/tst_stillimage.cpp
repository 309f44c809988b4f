// Image file -> still: the encoder's exact bytes, fitting and centring, colour handling,
// the file formats a user drops in, and every way a file can be unreadable.

#include "StillImage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFixtures = QStringLiteral(ORVELLA_STILL_FIXTURES);

// One pair of pixels of an encoded still, unpacked.
struct Pair
{
    int y0, y1, cb, cr, a0, a1;
};

Pair pairAt(const QByteArray &data, int width, int x, int y)
{
    const qsizetype at = (qsizetype(y) * width + (x & ~1)) * 4;
    const quint32 w0 = qFromBigEndian<quint32>(data.constData() + at);
    const quint32 w1 = qFromBigEndian<quint32>(data.constData() + at + 4);
    return {int(w0 & 0x3FF),         int(w1 & 0x3FF), int((w0 >> 10) & 0x3FF),
            int((w1 >> 10) & 0x3FF), int(w0 >> 20),   int(w1 >> 20)};
}

// The encoder's formulas, written out as plainly as possible.
QByteArray referenceYuv(const QByteArray &rgba, int width, int height)
{
    QByteArray out(qsizetype(width) * height * 4, '\0');
    const auto *p = reinterpret_cast<const uchar *>(rgba.constData());
    for (qsizetype i = 0; i + 7 < rgba.size(); i += 8) {
        const double R0 = p[i] / 255.0, G0 = p[i + 1] / 255.0, B0 = p[i + 2] / 255.0;
        const double R1 = p[i + 4] / 255.0, G1 = p[i + 5] / 255.0, B1 = p[i + 6] / 255.0;
        const double L0 = (R0 * 0.2126 + G0 * 0.7152) + B0 * 0.0722;
        const double L1 = (R1 * 0.2126 + G1 * 0.7152) + B1 * 0.0722;
        const int Y0 = std::clamp(int(std::round(L0 * 876 + 64)), 64, 940);
        const int Y1 = std::clamp(int(std::round(L1 * 876 + 64)), 64, 940);
        const double Rm = (R0 + R1) * 0.5, Gm = (G0 + G1) * 0.5, Bm = (B0 + B1) * 0.5;
        const double Lm = (Rm * 0.2126 + Gm * 0.7152) + Bm * 0.0722;
        const int Cb = std::clamp(int(std::round((Bm - Lm) / 1.8556 * 896 + 512)), 64, 960);
        const int Cr = std::clamp(int(std::round((Rm - Lm) / 1.5748 * 896 + 512)), 64, 960);
        const quint32 A0 = p[i + 3] * 876 / 255 + 64, A1 = p[i + 7] * 876 / 255 + 64;
        qToBigEndian<quint32>((A0 << 20) | (quint32(Cb) << 10) | quint32(Y0), out.data() + i);
        qToBigEndian<quint32>((A1 << 20) | (quint32(Cr) << 10) | quint32(Y1), out.data() + i + 4);
    }
    return out;
}

// Straight RGBA of canvas pixel (x, y).
QList<int> rgbaAt(const QByteArray &canvas, int width, int x, int y)
{
    const auto *p = reinterpret_cast<const uchar *>(canvas.constData()) + (qsizetype(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

QImage solid(int w, int h, QColor c, QImage::Format f = QImage::Format_ARGB32)
{
    QImage im(w, h, f);
    im.fill(c);
    return im;
}

bool write(const QImage &image, const QString &path, const QByteArray &format, int quality = 95)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(image);
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG that is nothing but a header claiming the given size.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    char dims[8];
    qToBigEndian(width, dims);
    qToBigEndian(height, dims + 4);
    ihdr.append(dims, 8);
    ihdr.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char len[4], crc[4];
    qToBigEndian<quint32>(13, len);
    qToBigEndian<quint32>(crc32(ihdr), crc);
    png.append(len, 4).append(ihdr).append(crc, 4);
    png.append(QByteArray("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12));
    return png;
}

// A grey 16-bit RGB PNG, written directly (the image writer takes many seconds for this).
QByteArray pngSolid16(quint32 width, quint32 height, quint16 level)
{
    QByteArray row(1 + qsizetype(width) * 6, '\0');
    for (qsizetype i = 1; i < row.size(); i += 2)
        qToBigEndian(level, row.data() + i);
    QByteArray raw;
    raw.reserve(row.size() * height);
    for (quint32 y = 0; y < height; ++y)
        raw.append(row);
    auto chunk = [](const QByteArray &type, const QByteArray &body) {
        char len[4], crc[4];
        qToBigEndian<quint32>(quint32(body.size()), len);
        qToBigEndian<quint32>(crc32(type + body), crc);
        return QByteArray(len, 4) + type + body + QByteArray(crc, 4);
    };
    char ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 16, 2, 0, 0, 0}; // 16-bit RGB
    qToBigEndian(width, ihdr);
    qToBigEndian(height, ihdr + 4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", QByteArray(ihdr, 13))
           + chunk("IDAT", qCompress(raw).mid(4)) + chunk("IEND", {});
}

// A JPEG whose frame header claims the given size, followed by a few scan bytes.
QByteArray jpegHeaderOnly(quint16 width, quint16 height)
{
    QByteArray jpg("\xFF\xD8", 2);
    jpg.append("\xFF\xC0\x00\x0B\x08", 5);
    char dims[4];
    qToBigEndian(height, dims);
    qToBigEndian(width, dims + 2);
    jpg.append(dims, 4);
    jpg.append("\x01\x01\x11\x00", 4); // one grey component
    return jpg;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestStillImage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // --- Encoder -----------------------------------------------------------------------

    void encodesKnownPairs_data()
    {
        QTest::addColumn<QByteArray>("rgba");
        QTest::addColumn<QByteArray>("expected");
        auto hex = [](const char *s) { return QByteArray::fromHex(s); };
        QTest::newRow("white") << hex("ffffffffffffffff") << hex("3AC803AC3AC803AC");
        QTest::newRow("black") << hex("000000ff000000ff") << hex("3AC800403AC80040");
        QTest::newRow("transparent") << hex("0000000000000000") << hex("0408004004080040");
        QTest::newRow("red") << hex("ff0000ffff0000ff") << hex("3AC664FA3ACF00FA");
        QTest::newRow("white next to black") << hex("ffffffff000000ff") << hex("3AC803AC3AC80040");
        // Alpha 128 -> 876 * 128 / 255 + 64 = 503 (0x1F7).
        QTest::newRow("half transparent white") << hex("ffffff80ffffff80") << QByteArray::fromHex("1F7803AC1F7803AC");
    }
    void encodesKnownPairs()
    {
        QFETCH(QByteArray, rgba);
        QFETCH(QByteArray, expected);
        QCOMPARE(StillImage::yuv(rgba, 2, 1).toHex(' '), expected.toHex(' '));
    }

    // The whole canvas, split over threads, matches the formulas to the bit.
    void encoderMatchesFormulasOnLargeCanvas()
    {
        const int w = 1920, h = 1080;
        QByteArray rgba(qsizetype(w) * h * 4, '\0');
        QRandomGenerator rng(5);
        rng.fillRange(reinterpret_cast<quint32 *>(rgba.data()), rgba.size() / 4);
        const QByteArray got = StillImage::yuv(rgba, w, h);
        QCOMPARE(got.size(), rgba.size());
        QVERIFY(got == referenceYuv(rgba, w, h));
    }

    // Encoding with the digest (bands hashed while later ones are still being encoded)
    // gives the same bytes and the MD5 of exactly those bytes, for sizes that end in the
    // middle of a band and with an unpaired last pixel.
    void encodeWithDigestMatches_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("one band") << 2 << 1;
        QTest::newRow("odd pixel count") << 3 << 1;
        QTest::newRow("band boundary") << 16384 << 2;
        QTest::newRow("uneven bands, odd") << 1921 << 1079;
        QTest::newRow("HD") << 1920 << 1080;
    }
    void encodeWithDigestMatches()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QByteArray rgba(qsizetype(w) * h * 4, '\0');
        QRandomGenerator rng(quint32(w * 31 + h));
        rng.fillRange(reinterpret_cast<quint32 *>(rgba.data()), rgba.size() / 4);
        const StillImage::Converted c = StillImage::encode(rgba, w, h);
        const QByteArray plain = StillImage::yuv(rgba, w, h);
        QVERIFY(c.data == plain);
        QCOMPARE(c.hash.toHex(), QCryptographicHash::hash(plain, QCryptographicHash::Md5).toHex());
        // A short canvas is padded with transparent pixels.
        const QByteArray part = rgba.left(rgba.size() / 2 + 4);
        QByteArray padded = part;
        padded.append(rgba.size() - part.size(), '\0');
        QVERIFY(StillImage::encode(part, w, h).data == StillImage::yuv(padded, w, h));
    }

    void encoderEdgeSizes()
    {
        // An odd pixel count leaves the last pixel zero.
        const QByteArray three = QByteArray::fromHex("ffffffffffffffffffffffff");
        QCOMPARE(StillImage::yuv(three, 3, 1).toHex(), QByteArray("3ac803ac3ac803ac00000000"));
        // Fewer than 8 input bytes: zeroed output of the full size.
        QCOMPARE(StillImage::yuv(QByteArray(4, '\xff'), 2, 2), QByteArray(16, '\0'));
        // Input shorter than the canvas: only whole pairs present are encoded.
        QCOMPARE(StillImage::yuv(QByteArray::fromHex("ffffffffffffffff"), 4, 1).toHex(),
                 QByteArray("3ac803ac3ac803ac0000000000000000"));
        QVERIFY(StillImage::yuv(three, 0, 5).isEmpty());
        QVERIFY(StillImage::render(solid(4, 4, Qt::red), 0, 0).isEmpty());
    }

    // --- Rendering ---------------------------------------------------------------------

    // 4:3 into 16:9: 1440 wide, transparent bars of 240 on each side, colours unchanged.
    void fitsAndCentres()
    {
        const QByteArray c = StillImage::render(solid(400, 300, Qt::red), 1920, 1080);
        QCOMPARE(c.size(), 1920 * 1080 * 4);
        for (int y : {0, 539, 1079}) {
            QCOMPARE(rgbaAt(c, 1920, 239, y), (QList<int>{0, 0, 0, 0}));
            QCOMPARE(rgbaAt(c, 1920, 240, y), (QList<int>{255, 0, 0, 255}));
            QCOMPARE(rgbaAt(c, 1920, 1679, y), (QList<int>{255, 0, 0, 255}));
            QCOMPARE(rgbaAt(c, 1920, 1680, y), (QList<int>{0, 0, 0, 0}));
        }
        // A wide picture gets its bars above and below.
        const QByteArray wide = StillImage::render(solid(400, 100, Qt::white), 1920, 1080);
        QCOMPARE(rgbaAt(wide, 1920, 960, 299), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(rgbaAt(wide, 1920, 960, 300), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(rgbaAt(wide, 1920, 960, 779), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(rgbaAt(wide, 1920, 960, 780), (QList<int>{0, 0, 0, 0}));
    }

    // A picture smaller than the target is enlarged to fit, keeping its layout.
    void enlargesSmallPictures()
    {
        QImage im(16, 9, QImage::Format_RGB32);
        im.fill(Qt::black);
        QPainter(&im).fillRect(0, 0, 8, 9, Qt::white); // left half white
        const QByteArray c = StillImage::render(im, 1920, 1080);
        QCOMPARE(rgbaAt(c, 1920, 0, 0), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(rgbaAt(c, 1920, 780, 540), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(rgbaAt(c, 1920, 1140, 540), (QList<int>{0, 0, 0, 255}));
        QCOMPARE(rgbaAt(c, 1920, 1919, 1079), (QList<int>{0, 0, 0, 255}));
    }

    // A picture edge that falls inside a pixel gives that pixel partial alpha, with the
    // straight colour kept.
    void fractionalEdgesAreSmooth()
    {
        const QByteArray c = StillImage::render(solid(100, 100, Qt::white), 301, 100);
        QCOMPARE(rgbaAt(c, 301, 99, 50)[3], 0);
        const QList<int> left = rgbaAt(c, 301, 100, 50), right = rgbaAt(c, 301, 200, 50);
        QVERIFY2(left[3] > 100 && left[3] < 155, qPrintable(QString::number(left[3])));
        QVERIFY2(right[3] > 100 && right[3] < 155, qPrintable(QString::number(right[3])));
        QCOMPARE(left.mid(0, 3), (QList<int>{255, 255, 255}));
        QCOMPARE(rgbaAt(c, 301, 150, 50), (QList<int>{255, 255, 255, 255}));
        QCOMPARE(rgbaAt(c, 301, 201, 50)[3], 0);
    }

    // Premultiplied drawing followed by the integer undo: a half-transparent pure colour
    // comes back with its colour and alpha 128 (10-bit 503).
    void halfTransparentKeepsStraightColour()
    {
        const QByteArray c = StillImage::render(solid(64, 36, QColor(255, 0, 0, 128)), 64, 36);
        QCOMPARE(rgbaAt(c, 64, 30, 20), (QList<int>{255, 0, 0, 128}));
        const Pair p = pairAt(StillImage::yuv(c, 64, 36), 64, 30, 20);
        QCOMPARE(p.a0, 503);
        QCOMPARE(p.y0, 250);
    }

    // A picture that already has the size passes through to the byte: one-pixel lines
    // of pure channels keep their values (and so their Y'CbCr), nothing is softened.
    void exactSizePassesThrough()
    {
        QImage im(64, 36, QImage::Format_ARGB32);
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                QRgb c = 0xFF000000;
                if (x % 3 == 0)
                    c = 0xFFFFFFFF;
                else if (y % 5 == 0)
                    c = 0xFFFF0000 | (x % 2 ? 0x0000FF00 : 0x000000FF);
                im.setPixel(x, y, c);
            }
        const QByteArray c = StillImage::render(im, 64, 36);
        QByteArray straight;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                const QRgb p = im.pixel(x, y);
                straight.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
            }
        QCOMPARE(c, straight);
        QCOMPARE(StillImage::yuv(c, 64, 36), referenceYuv(straight, 64, 36));
        // A black pixel beside white stays at the bottom of the range.
        QCOMPARE(pairAt(StillImage::yuv(c, 64, 36), 64, 2, 1).y0, 64);
    }

    // Enlarged twice, a hard edge stays hard: only the two pixels at the edge are mixed,
    // and the step between them is most of the range (an interpolating kernel gives 36
    // and 197 here; the smoothing B = C = 1/3 cubic gave 46 and 186).
    void enlargedEdgeStaysCrisp()
    {
        QImage im(32, 18, QImage::Format_RGB32);
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                im.setPixel(x, y, x < 16 ? 0xFF000000 : 0xFFFFFFFF);
        const QByteArray c = StillImage::render(im, 64, 36);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                const int g = rgbaAt(c, 64, x, y)[1];
                if (x < 31)
                    QCOMPARE(g, 0);
                else if (x > 32)
                    QCOMPARE(g, 255);
            }
        const int left = rgbaAt(c, 64, 31, 9)[1], right = rgbaAt(c, 64, 32, 9)[1];
        QVERIFY2(left <= 40 && right >= 193, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    // A one-pixel checkerboard reduced by a non-integer factor becomes an even grey.
    void fineDetailDoesNotAlias()
    {
        QImage cb(1000, 750, QImage::Format_RGB32);
        for (int y = 0; y < cb.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(cb.scanLine(y));
            for (int x = 0; x < cb.width(); ++x)
                line[x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
        }
        const QByteArray c = StillImage::render(cb, 480, 270);
        int lo = 255, hi = 0;
        for (int y = 2; y < 268; ++y)
            for (int x = 62; x < 418; ++x) {
                const int g = rgbaAt(c, 480, x, y)[1];
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
        QVERIFY2(hi - lo <= 2, qPrintable(QStringLiteral("grey from %1 to %2").arg(lo).arg(hi)));
    }

    // --- Colour ------------------------------------------------------------------------

    // Untagged pictures are sRGB; the canvas is BT.709, whose curve darkens mid-grey
    // (sRGB 128 is 0.216 linear, which BT.709 encodes as 115.3). Transparency is kept.
    void untaggedIsTakenAsSrgb()
    {
        for (int alpha : {255, 128}) {
            const QByteArray c = StillImage::render(solid(8, 8, QColor(128, 128, 128, alpha)), 8, 8);
            const QList<int> px = rgbaAt(c, 8, 4, 4);
            QVERIFY2(std::abs(px[1] - 115) <= 2, qPrintable(QString::number(px[1])));
            QCOMPARE(px[3], alpha);
        }
    }

    // An embedded profile is honoured: a Display P3 or Adobe RGB file comes out like the
    // same colour given in sRGB, not like its raw numbers; partly transparent ones too.
    void embeddedProfilesAreHonoured_data()
    {
        QTest::addColumn<QColorSpace>("space");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("alpha");
        QTest::newRow("Display P3 PNG") << QColorSpace(QColorSpace::DisplayP3) << QByteArray("png") << 255;
        QTest::newRow("Display P3 JPEG") << QColorSpace(QColorSpace::DisplayP3) << QByteArray("jpeg") << 255;
        QTest::newRow("Adobe RGB PNG") << QColorSpace(QColorSpace::AdobeRgb) << QByteArray("png") << 255;
        QTest::newRow("Adobe RGB PNG, alpha 128") << QColorSpace(QColorSpace::AdobeRgb) << QByteArray("png") << 128;
    }
    void embeddedProfilesAreHonoured()
    {
        QFETCH(QColorSpace, space);
        QFETCH(QByteArray, format);
        QFETCH(int, alpha);
        const QColor colour(200, 100, 50, alpha);
        QImage tagged = solid(64, 36, colour);
        tagged.setColorSpace(space);
        const QString file = path(QStringLiteral("tagged.") + format);
        QVERIFY(write(tagged, file, format, 100));

        const QImage asSrgb = tagged.convertedToColorSpace(QColorSpace::SRgb);
        const QByteArray want = StillImage::render(asSrgb, 64, 36);
        const QByteArray naive = StillImage::render(solid(64, 36, colour), 64, 36);
        const StillImage::Converted conv = StillImage::convert(file, 64, 36);
        const Pair p = pairAt(conv.data, 64, 32, 18);
        const Pair w = pairAt(StillImage::yuv(want, 64, 36), 64, 32, 18);
        const Pair n = pairAt(StillImage::yuv(naive, 64, 36), 64, 32, 18);
        const int tol = format == "jpeg" ? 8 : 4;
        QVERIFY2(std::abs(p.y0 - w.y0) <= tol && std::abs(p.cb - w.cb) <= tol && std::abs(p.cr - w.cr) <= tol,
                 qPrintable(QStringLiteral("got Y%1 Cb%2 Cr%3, want Y%4 Cb%5 Cr%6")
                                .arg(p.y0)
                                .arg(p.cb)
                                .arg(p.cr)
                                .arg(w.y0)
                                .arg(w.cb)
                                .arg(w.cr)));
        QVERIFY(std::abs(p.cr - n.cr) + std::abs(p.cb - n.cb) + std::abs(p.y0 - n.y0) > 3 * tol);
        QCOMPARE(p.a0, w.a0);
    }

    // --- Whole conversion --------------------------------------------------------------

    void convertsFileWithDigest()
    {
        QImage im(800, 600, QImage::Format_RGB32);
        im.fill(Qt::white);
        QPainter(&im).fillRect(400, 0, 400, 600, Qt::black);
        const QString file = path(QStringLiteral("photo.jpg"));
        QVERIFY(write(im, file, "jpeg"));

        const StillImage::Converted c = StillImage::convert(file, 1920, 1080);
        QCOMPARE(c.data.size(), 1920 * 1080 * 4);
        QCOMPARE(c.hash, QCryptographicHash::hash(c.data, QCryptographicHash::Md5));
        QVERIFY(c.hash != QCryptographicHash::hash(readAll(file), QCryptographicHash::Md5));
        QCOMPARE(c.data.mid(0, 8).toHex(), QByteArray("0408004004080040")); // bar
        const Pair white = pairAt(c.data, 1920, 600, 540), black = pairAt(c.data, 1920, 1300, 540);
        QCOMPARE(white.a0, 940);
        QVERIFY(white.y0 >= 935);
        QVERIFY(black.y0 <= 69);
        QCOMPARE(pairAt(c.data, 1920, 238, 540).a0, 64);
        QCOMPARE(pairAt(c.data, 1920, 240, 540).a0, 940);
        QCOMPARE(c.data, StillImage::convert(file, 1920, 1080).data); // repeatable
        // An odd pixel count leaves the last pixel zero here too.
        const QByteArray odd = StillImage::convert(file, 5, 3).data;
        QCOMPARE(odd.size(), 60);
        QCOMPARE(odd.right(4), QByteArray(4, '\0'));
        QCOMPARE(pairAt(odd, 5, 2, 0).a0, 940); // pixels 2 and 3, inside the picture
    }

    // Large JPEGs are decoded at a reduced size; the result must match a full decode.
    void reducedJpegDecodeMatchesFullDecode()
    {
        QImage im(4000, 3000, QImage::Format_RGB32);
        QPainter p(&im);
        for (int x = 0; x < 4000; x += 80) {
            p.fillRect(x, 0, 40, 3000, QColor(230, 40, 40));
            p.fillRect(x + 40, 0, 40, 3000, QColor(20, 60, 200));
        }
        p.fillRect(1000, 1000, 2000, 1000, Qt::white);
        p.end();
        const QString file = path(QStringLiteral("big.jpg"));
        QVERIFY(write(im, file, "jpeg", 92));

        const QByteArray full = StillImage::yuv(StillImage::render(QImage(file), 1920, 1080), 1920, 1080);
        const QByteArray reduced = StillImage::convert(file, 1920, 1080).data;
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 1080; y += 3)
            for (int x = 0; x < 1920; x += 2) {
                const Pair a = pairAt(full, 1920, x, y), b = pairAt(reduced, 1920, x, y);
                QCOMPARE(a.a0, b.a0);
                const int d = std::abs(a.y0 - b.y0);
                sum += d;
                ++n;
            }
        QVERIFY2(sum / n < 3.0, qPrintable(QStringLiteral("mean Y difference %1").arg(sum / n)));
    }

    // The orientation tag is applied: a phone's portrait photo, stored as landscape
    // pixels with orientation 6 (turn 90 degrees clockwise), goes on air upright.
    void appliesExifOrientation_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("small, enlarged") << 200;
        QTest::newRow("phone size, decoded scaled") << 4000;
    }
    void appliesExifOrientation()
    {
        QFETCH(int, width);
        QImage im(width, width / 2, QImage::Format_RGB32);
        im.fill(Qt::blue);
        QPainter(&im).fillRect(0, 0, width / 2, width / 2, Qt::red);
        QBuffer jpg;
        jpg.open(QIODevice::WriteOnly);
        QVERIFY(im.save(&jpg, "jpeg", 95));
        // An Exif block whose only entry is orientation 6.
        const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08", 14)
                                + QByteArray::fromHex("0001"
                                                      "0112"
                                                      "0003"
                                                      "00000001"
                                                      "00060000"
                                                      "00000000");
        QByteArray app1("\xFF\xE1", 2);
        app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
        const QString file = path(QStringLiteral("rotated.jpg"));
        QVERIFY(writeBytes(file, jpg.data().left(2) + app1 + jpg.data().mid(2)));

        // Upright it stands 1 : 2: 540 x 1080 in the middle of the still, red above blue.
        const QByteArray d = StillImage::convert(file, 1920, 1080).data;
        QCOMPARE(pairAt(d, 1920, 600, 540).a0, 64);  // side bar
        QCOMPARE(pairAt(d, 1920, 1300, 540).a0, 64); // side bar
        QCOMPARE(pairAt(d, 1920, 960, 540).a0, 940);
        QVERIFY(pairAt(d, 1920, 960, 200).cr > 900); // red on top
        QVERIFY(pairAt(d, 1920, 960, 900).cb > 900); // blue below
    }

    // --- Formats -----------------------------------------------------------------------

    void readsFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPoint>("at");       // in a 160 x 90 still
        QTest::addColumn<QList<int>>("yuva"); // Y, Cb, Cr, alpha (10-bit)
        QTest::addColumn<int>("tolerance");
        const QList<int> red{250, 409, 960, 940}, black{64, 512, 512, 940}, white{940, 512, 512, 940},
            blue{127, 960, 471, 940}, clear{64, 512, 512, 64};

        const QString dir = m_dir.path() + QLatin1Char('/');
        QImage rgba64(40, 30, QImage::Format_RGBA64);
        rgba64.fill(Qt::red);
        QVERIFY(write(rgba64, dir + "deep.png", "png"));
        QCOMPARE(QImage(dir + "deep.png").depth(), 64);
        QTest::newRow("16-bit PNG") << dir + "deep.png" << QPoint(80, 45) << red << 0;

        QImage grey(40, 30, QImage::Format_Grayscale8);
        grey.fill(255);
        QPainter(&grey).fillRect(20, 0, 20, 30, Qt::black);
        QVERIFY(write(grey, dir + "grey.png", "png"));
        QVERIFY(write(grey, dir + "grey.jpg", "jpeg"));
        QCOMPARE(QImage(dir + "grey.png").format(), QImage::Format_Grayscale8);
        QTest::newRow("grey PNG, white half") << dir + "grey.png" << QPoint(40, 45) << white << 0;
        QTest::newRow("grey PNG, black half") << dir + "grey.png" << QPoint(120, 45) << black << 0;
        QTest::newRow("grey JPEG") << dir + "grey.jpg" << QPoint(40, 45) << white << 6;

        QImage indexed(40, 30, QImage::Format_Indexed8);
        indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0)});
        indexed.fill(0);
        for (int y = 0; y < 30; ++y)
            std::memset(indexed.scanLine(y) + 20, 1, 20);
        QVERIFY(write(indexed, dir + "indexed.png", "png"));
        QCOMPARE(QImage(dir + "indexed.png").format(), QImage::Format_Indexed8);
        QTest::newRow("indexed PNG, transparent half") << dir + "indexed.png" << QPoint(40, 45) << clear << 0;
        QTest::newRow("indexed PNG, red half") << dir + "indexed.png" << QPoint(120, 45) << red << 0;

        QTest::newRow("animated GIF: first frame") << kFixtures + "/anim.gif" << QPoint(80, 45) << red << 0;
        QTest::newRow("CMYK JPEG, red half") << kFixtures + "/cmyk.jpg" << QPoint(40, 45) << red << 12;
        QTest::newRow("CMYK JPEG, black half") << kFixtures + "/cmyk.jpg" << QPoint(120, 45) << black << 12;
        // The same picture read as WebP and TIFF through the image-format plugins.
        QImage plain = solid(40, 30, Qt::blue, QImage::Format_RGB32);
        if (QImageWriter::supportedImageFormats().contains("webp") && write(plain, dir + "plain.webp", "webp", 100))
            QTest::newRow("WebP") << dir + "plain.webp" << QPoint(80, 45) << blue << 6;
        if (QImageWriter::supportedImageFormats().contains("tiff") && write(plain, dir + "plain.tif", "tiff"))
            QTest::newRow("TIFF") << dir + "plain.tif" << QPoint(80, 45) << blue << 0;
    }
    void readsFormats()
    {
        QFETCH(QString, file);
        QFETCH(QPoint, at);
        QFETCH(QList<int>, yuva);
        QFETCH(int, tolerance);
        const StillImage::Converted c = StillImage::convert(file, 160, 90);
        QCOMPARE(c.data.size(), 160 * 90 * 4);
        const Pair p = pairAt(c.data, 160, at.x(), at.y());
        const QList<int> got{p.y0, p.cb, p.cr, p.a0};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(std::abs(got[i] - yuva[i]) <= tolerance,
                     qPrintable(QStringLiteral("got %1 %2 %3 %4").arg(got[0]).arg(got[1]).arg(got[2]).arg(got[3])));
    }

    // Formats other than the picture dialog's are refused by their content, whatever the
    // name. Found by fuzz_still: this 162-byte ICNS file made the ICNS reader ask Qt for
    // an 8 GB buffer (a crash wherever that allocation fails).
    void refusesOtherFormats_data()
    {
        QTest::addColumn<QString>("file");
        const QString dir = m_dir.path() + QLatin1Char('/');
        const QByteArray icns = QByteArray::fromBase64(
            "aWNucwAAAJlUT0MgAAAAEGljcDT/////////AAAAAIGJUE5HDQoaCgAAAA1JSERSAAAAvBAAAAAQ"
            "CAYAAAAf8/9hAAAACXBIWXMAAA9hAAAPYQGoP6dpAAAAK0lEQVQ4jWNkYPjPoMHwqEGD4VG9BsMjBlIxC4MN"
            "A0Vg1IBRA0YNGCwGAADjCRVWTjsdLQAAAABJRf//VG9a+rErTkSuQmCC");
        QCOMPARE(icns.size(), 162);
        QVERIFY(writeBytes(dir + "huge-entry.img", icns));
        QCOMPARE(QImageReader(dir + "huge-entry.img").format(), QByteArray("icns"));
        QTest::newRow("ICNS asking for 8 GB") << dir + "huge-entry.img";
        const QImage im = solid(16, 16, Qt::red, QImage::Format_ARGB32);
        for (const char *format : {"ico", "icns", "ppm", "xpm", "xbm", "wbmp"}) {
            if (!QImageWriter::supportedImageFormats().contains(format))
                continue;
            const QString file = dir + "other." + QLatin1String(format);
            QVERIFY(write(im, file, format));
            QVERIFY(QImageReader(file).canRead());
            QTest::newRow(format) << file;
        }
    }
    void refusesOtherFormats()
    {
        QFETCH(QString, file);
        QVERIFY_THROWS_EXCEPTION(StillImage::Failure, StillImage::convert(file, 64, 36));
    }

    // A legitimately large picture converts: 8000 x 6000 at 16 bits per channel needs
    // 384 MB while decoding, far beyond the reader's built-in default limit.
    void convertsLargePicture()
    {
        const QString file = path(QStringLiteral("large16.png"));
        QVERIFY(writeBytes(file, pngSolid16(8000, 6000, 0xFFFF)));
        const StillImage::Converted c = StillImage::convert(file, 1920, 1080);
        const Pair p = pairAt(c.data, 1920, 960, 540);
        QCOMPARE(p.y0, 940);
        QCOMPARE(p.a0, 940);
        QCOMPARE(pairAt(c.data, 1920, 238, 540).a0, 64);

        const QString jpeg = path(QStringLiteral("large.jpg"));
        {
            QImage big(8000, 6000, QImage::Format_RGB32);
            big.fill(Qt::red);
            QVERIFY(write(big, jpeg, "jpeg", 90));
        }
        QCOMPARE(pairAt(StillImage::convert(jpeg, 3840, 2160).data, 3840, 1920, 1080).y0, 250);
    }

    // --- Unreadable files --------------------------------------------------------------

    // A JPEG whose only fault is the missing end marker after complete scan data (as
    // some cameras and tools write them) converts to the same still as the whole file.
    void jpegWithoutEndMarkerIsTaken()
    {
        QImage im(400, 300, QImage::Format_RGB32);
        im.fill(Qt::green);
        QPainter(&im).drawEllipse(50, 50, 200, 100);
        QBuffer jpg;
        jpg.open(QIODevice::WriteOnly);
        QVERIFY(im.save(&jpg, "jpeg"));
        QVERIFY(jpg.data().endsWith("\xFF\xD9"));
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
        const QString endless = dir.filePath(QStringLiteral("endless.jpg"));
        QVERIFY(writeBytes(whole, jpg.data()));
        QVERIFY(writeBytes(endless, jpg.data().chopped(2)));
        QCOMPARE(StillImage::convert(endless, 64, 36).data, StillImage::convert(whole, 64, 36).data);
    }

    void rejectsUnreadable_data()
    {
        QTest::addColumn<QString>("file");
        const QString dir = m_dir.path() + QLatin1Char('/');

        QTest::newRow("missing") << dir + "does-not-exist.png";
        QTest::newRow("directory") << m_dir.path();
        QVERIFY(writeBytes(dir + "empty.png", {}));
        QTest::newRow("empty file") << dir + "empty.png";
        QVERIFY(writeBytes(dir + "text.png", "This is not a picture.\n"));
        QTest::newRow("text named .png") << dir + "text.png";
        QVERIFY(writeBytes(dir + "text.jpg", QByteArray(5000, 'x')));
        QTest::newRow("text named .jpg") << dir + "text.jpg";

        QImage im(400, 300, QImage::Format_RGB32);
        im.fill(Qt::green);
        QPainter(&im).drawEllipse(50, 50, 200, 100);
        QBuffer png, jpg;
        png.open(QIODevice::WriteOnly);
        jpg.open(QIODevice::WriteOnly);
        QVERIFY(im.save(&png, "png") && im.save(&jpg, "jpeg"));
        QVERIFY(writeBytes(dir + "cut.png", png.data().left(png.data().size() / 2)));
        QTest::newRow("truncated PNG") << dir + "cut.png";
        QVERIFY(writeBytes(dir + "cut.jpg", jpg.data().left(jpg.data().size() * 2 / 3)));
        QTest::newRow("truncated JPEG") << dir + "cut.jpg";
        // Cut inside the scan data and without an end marker: the decoder warns.
        QVERIFY(writeBytes(dir + "cut-scan.jpg", jpg.data().chopped(40)));
        QTest::newRow("JPEG cut in its scan data") << dir + "cut-scan.jpg";
        QVERIFY(writeBytes(dir + "headonly.jpg", jpg.data().left(300)));
        QTest::newRow("JPEG header only") << dir + "headonly.jpg";

        QVERIFY(writeBytes(dir + "bomb.png", pngHeaderOnly(100000, 100000)));
        QTest::newRow("PNG claiming 100000 x 100000") << dir + "bomb.png";
        QVERIFY(writeBytes(dir + "bomb2.png", pngHeaderOnly(0x7FFFFFFF, 1)));
        QTest::newRow("PNG claiming 2^31 x 1") << dir + "bomb2.png";
        QVERIFY(writeBytes(dir + "bomb.jpg", jpegHeaderOnly(65000, 65000)));
        QTest::newRow("JPEG claiming 65000 x 65000") << dir + "bomb.jpg";
        QVERIFY(writeBytes(dir + "nearbomb.png", pngHeaderOnly(11000, 11000)));
        QTest::newRow("PNG header of 11000 x 11000, no data") << dir + "nearbomb.png";

        const QString fifo = dir + "pipe.png";
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
            QTest::newRow("named pipe (would block)") << fifo;
    }
    void rejectsUnreadable()
    {
        QFETCH(QString, file);
        bool failed = false;
        try {
            StillImage::convert(file, 1920, 1080);
        } catch (const StillImage::Failure &f) {
            failed = true;
            QCOMPARE(f.text(), QStringLiteral("Die Datei ist kein lesbares Bild."));
        }
        QVERIFY(failed);
    }

    void rejectsFileWithoutPermission()
    {
        if (::geteuid() == 0)
            QSKIP("running as root: file permissions do not apply");
        const QString file = path(QStringLiteral("locked.png"));
        QVERIFY(solid(10, 10, Qt::red).save(file));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        QVERIFY_THROWS_EXCEPTION(StillImage::Failure, StillImage::convert(file, 64, 36));
    }

    // A progressive JPEG whose last scan is repeated hundreds of times is refused before
    // decoding; with a few repeats it still converts.
    void refusesEndlessScans()
    {
        QImage im = solid(64, 48, Qt::red, QImage::Format_RGB32);
        QBuffer jpg;
        jpg.open(QIODevice::WriteOnly);
        QImageWriter writer(&jpg, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(im));
        const QByteArray bytes = jpg.data();
        const qsizetype lastScan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
        QVERIFY(lastScan > 0 && bytes.endsWith(QByteArray("\xFF\xD9", 2)));
        const QByteArray scan = bytes.mid(lastScan, bytes.size() - 2 - lastScan);
        QVERIFY(bytes.count(QByteArray("\xFF\xDA", 2)) > 2); // really progressive

        const QString few = path(QStringLiteral("few-scans.jpg")), many = path(QStringLiteral("many-scans.jpg"));
        QVERIFY(writeBytes(few, bytes.chopped(2) + scan.repeated(3) + QByteArray("\xFF\xD9", 2)));
        QVERIFY(writeBytes(many, bytes.chopped(2) + scan.repeated(600) + QByteArray("\xFF\xD9", 2)));
        QImageReader check(many);
        QVERIFY(!check.read().isNull()); // the decoder alone would take it
        QCOMPARE(pairAt(StillImage::convert(few, 64, 48).data, 64, 32, 24).y0, 250);
        QVERIFY_THROWS_EXCEPTION(StillImage::Failure, StillImage::convert(many, 64, 48));
    }

    // Data after the end-of-image marker (some phones append a video there) is fine.
    void acceptsJpegWithTrailingData()
    {
        QBuffer jpg;
        jpg.open(QIODevice::WriteOnly);
        QVERIFY(solid(40, 30, Qt::red, QImage::Format_RGB32).save(&jpg, "jpeg"));
        const QString file = path(QStringLiteral("trailer.jpg"));
        QVERIFY(writeBytes(file, jpg.data() + QByteArray(4096, '\x5a') + QByteArray("\xFF\xD8\xFF", 3)));
        QCOMPARE(pairAt(StillImage::convert(file, 160, 90).data, 160, 80, 45).a0, 940);
    }
};

QTEST_GUILESS_MAIN(TestStillImage)
#include "tst_stillimage.moc"
