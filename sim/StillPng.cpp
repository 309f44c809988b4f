/*
 * Converts a still's 10-bit video data with alpha into an 8-bit RGBA picture and builds the path
 * for its PNG file. decode takes two big-endian words per pixel pair, which share one cb and one
 * cr, and passes their fields through rgb and alpha8.
 */
#include "StillPng.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace StillPng {

namespace {

quint32 word(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

uchar to8(double v)
{
    return uchar(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// BT.709 video range back to full-range R'G'B'.
void rgb(int y, int cb, int cr, uchar *out)
{
    // Luma 64 to 940 becomes 0 to 1, chroma 64 to 960 becomes -0.5 to 0.5.
    const double l = (y - 64) / 876.0;
    const double pb = (cb - 512) / 896.0;
    const double pr = (cr - 512) / 896.0;
    const double r = l + 1.5748 * pr;
    const double b = l + 1.8556 * pb;
    // Solved from the luma sum, so it needs r and b before clamping.
    const double g = (l - 0.2126 * r - 0.0722 * b) / 0.7152;
    out[0] = to8(r);
    out[1] = to8(g);
    out[2] = to8(b);
}

uchar alpha8(int a10)
{
    // 438 is half of 876, for rounding: 64 gives 0, 502 gives 128, 940 gives 255.
    return uchar(std::clamp((a10 - 64) * 255 + 438, 0, 876 * 255) / 876);
}

} // namespace

QImage decode(const QByteArray &data, int width, int height)
{
    // Pixels come in pairs, so an odd width is refused.
    if (width <= 0 || height <= 0 || width % 2 != 0 || data.size() != qsizetype(width) * height * 4)
        return {};
    QImage img(width, height, QImage::Format_RGBA8888);
    if (img.isNull())
        return {};
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    for (int row = 0; row < height; ++row) {
        uchar *out = img.scanLine(row);
        for (int x = 0; x < width; x += 2, in += 8, out += 8) {
            const quint32 w0 = word(in);
            const quint32 w1 = word(in + 4);
            const int cb = int((w0 >> 10) & 0x3FF);
            const int cr = int((w1 >> 10) & 0x3FF);
            rgb(int(w0 & 0x3FF), cb, cr, out);
            out[3] = alpha8(int((w0 >> 20) & 0x3FF));
            rgb(int(w1 & 0x3FF), cb, cr, out + 4);
            out[7] = alpha8(int((w1 >> 20) & 0x3FF));
        }
    }
    return img;
}

QString fileName(const QString &dir, int slot, const QString &name)
{
    QString safe;
    for (QChar c : name) {
        if (safe.size() >= 40)
            break;
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            safe += c;
        else if (c == u' ' || c == u'.')
            safe += u'_';
    }
    // Slot 7 named "Logo 1/a" ends up as slot-007-Logo_1a.png.
    QString base = QStringLiteral("slot-%1").arg(slot, 3, 10, QChar(u'0'));
    if (!safe.isEmpty())
        base += u'-' + safe;
    return QDir(dir).filePath(base + QStringLiteral(".png"));
}

} // namespace StillPng
