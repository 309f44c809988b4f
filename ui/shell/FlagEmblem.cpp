#include "FlagEmblem.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace KalomirBrand {

void drawFlag(QPainter &painter, const QSizeF &size)
{
    const qreal h = size.height();
    const QPointF centre(size.width() / 2, h / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), blue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(yellow);
    const qreal outer = h / 18;
    const qreal inner = 0.382 * h / 18;
    for (int k = 0; k < 12; ++k) {
        // The ring and the stars are laid out with y pointing up; the screen's y points
        // down, hence the minus signs.
        const qreal a = qDegreesToRadians(k * 30.0);
        const QPointF star(centre.x() + std::cos(a) * h / 3, centre.y() - std::sin(a) * h / 3);
        QPolygonF corners;
        for (int j = 0; j < 10; ++j) {
            const qreal b = qDegreesToRadians(90.0 + j * 36.0);
            const qreal r = j % 2 == 0 ? outer : inner;
            corners << QPointF(star.x() + std::cos(b) * r, star.y() - std::sin(b) * r);
        }
        painter.drawPolygon(corners);
    }
    painter.restore();
}

QImage flagImage(qreal capHeight)
{
    const QSize size(qRound(2 * 1.5 * capHeight), qRound(2 * capHeight));
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawFlag(p, QSizeF(size));
    return image;
}

} // namespace KalomirBrand

FlagEmblem::FlagEmblem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Hidden from assistive technology: the brand row carries the name.
    update();
}

void FlagEmblem::setFontSize(qreal size)
{
    if (qFuzzyCompare(m_fontSize, size))
        return;
    m_fontSize = size;
    update();
    emit fontChanged();
}

void FlagEmblem::setFontWeight(int weight)
{
    if (m_fontWeight == weight)
        return;
    m_fontWeight = weight;
    update();
    emit fontChanged();
}

void FlagEmblem::update()
{
    QFont font;
    font.setPixelSize(qMax(1, qRound(m_fontSize)));
    font.setWeight(QFont::Weight(m_fontWeight));
    m_capHeight = QFontMetricsF(font).capHeight();
    // Drawn at twice the shown size, then scaled down, so the small stars stay crisp.
    m_picture = KalomirBrand::flagImage(m_capHeight);
    setImplicitSize(1.5 * m_capHeight, m_capHeight);
    QQuickPaintedItem::update();
}

void FlagEmblem::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_picture);
}
