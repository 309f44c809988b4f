#include "QrCode.h"

#include <QPainter>

#include <qrencode.h>

namespace {
constexpr int quietZone = 4; // modules of white around the symbol
}

QrCode::QrCode(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

QList<bool> QrCode::encode(const QString &text, int *width)
{
    *width = 0;
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    // Level M: a phone reads it from a screen at an angle, and a link fits well.
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    QList<bool> modules;
    modules.reserve(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        modules.append(code->data[i] & 1);
    *width = code->width;
    QRcode_free(code);
    return modules;
}

void QrCode::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_modules = encode(text, &m_width);
    emit textChanged();
    update();
}

void QrCode::paint(QPainter *painter)
{
    if (m_width == 0)
        return;
    const int side = m_width + 2 * quietZone;
    // Whole pixels a module, so every module is as wide as every other.
    const int scale = std::max(1, int(std::min(width(), height())) / side);
    const int offset = (int(std::min(width(), height())) - side * scale) / 2;
    painter->fillRect(QRect(offset, offset, side * scale, side * scale), Qt::white);
    for (int y = 0; y < m_width; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_modules.at(y * m_width + x))
                painter->fillRect(
                    QRect(offset + (x + quietZone) * scale, offset + (y + quietZone) * scale, scale, scale), Qt::black);
}
