#include "DashedOutline.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>

#include <algorithm>

DashedOutline::DashedOutline(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, painting());
    setAntialiasing(true);
}

bool DashedOutline::painting()
{
    return QQuickWindow::sceneGraphBackend() == u"software";
}

void DashedOutline::paint(QPainter *painter)
{
    if (m_lineWidth <= 0 || width() <= 0 || height() <= 0)
        return;
    // The same outline as the shape: inside the bounds by half the line, the corners
    // no rounder than the item allows, dashes in points as the line's multiples.
    const qreal h = m_lineWidth / 2;
    const qreal r = std::max<qreal>(0, std::min({m_radius - h, width() / 2 - h, height() / 2 - h}));
    QPen pen(m_color, m_lineWidth);
    if (m_dashed) {
        pen.setStyle(Qt::CustomDashLine);
        pen.setDashPattern({m_dashOn / m_lineWidth, m_dashOff / m_lineWidth});
    }
    pen.setCapStyle(Qt::FlatCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(h, h, width() - 2 * h, height() - 2 * h), r, r);
}
