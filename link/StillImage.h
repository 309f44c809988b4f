#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <exception>

// Image file -> switcher still: fit and centre into a width x height canvas (BT.709),
// encode as 10-bit Y'CbCr 4:2:2 with alpha, and hash with MD5. Pure functions; any thread.
namespace StillImage {

struct Converted
{
    QByteArray data; // width * height * 4 bytes
    QByteArray hash; // MD5 of data, 16 bytes
    // The fitted canvas made small (its longer side `previewSide` pixels, straight
    // alpha); null unless asked for.
    QImage preview;
};

// The one failure: the file cannot be read as an image.
struct Failure : std::exception
{
    const char *what() const noexcept override { return "unreadable image"; }
    static QString text() { return QStringLiteral("Die Datei ist kein lesbares Bild."); }
};

// The picture formats taken, by the name QImageReader gives the content: PNG, JPEG, GIF,
// BMP, TIFF and WebP, and HEIF and SVG where a plugin reads them (the picture dialog's
// list). Other formats the installed plugins know (ICNS, ICO, TGA, MNG, the portable
// bitmaps, XPM, XBM, WBMP) are refused: they are no pictures for a still, and their
// readers trust lengths in the file (a 162-byte ICNS file makes Qt ask for 8 GB).
bool readsFormat(const QByteArray &format);

// Throws Failure when the file cannot be opened, is not in a format taken (above) or its
// first image cannot be decoded. With `previewSide` above 0 also makes `preview`.
Converted convert(const QString &path, int width, int height, int previewSide = 0);

// Draws the image fitted and centred into a new straight-alpha RGBA8888 canvas.
QByteArray render(const QImage &image, int width, int height);

// Encodes an RGBA8888 canvas (R, G, B, A bytes per pixel) into the still format.
QByteArray yuv(const QByteArray &rgba, int width, int height);

// The same with the MD5 of the result (what convert() does after drawing); encodes in
// place when `rgba` is not shared. A canvas shorter than the still is padded with
// transparent pixels.
Converted encode(QByteArray rgba, int width, int height);

} // namespace StillImage
