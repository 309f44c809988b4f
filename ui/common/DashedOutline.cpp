#include "DashedOutline.h"

#include <QPainter>
#include <QPen>
#include <QQuickWindow>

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
    // The same outline as the shape: inside the bounds by half the line, with the
    // frame's corner radius; dashes in points as the line's multiples.
    const qreal h = m_lineWidth / 2;
    QPen pen(m_color, m_lineWidth);
    if (m_dashed) {
        pen.setStyle(Qt::CustomDashLine);
        pen.setDashPattern({m_dashOn / m_lineWidth, m_dashOff / m_lineWidth});
    }
    pen.setCapStyle(Qt::FlatCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(h, h, width() - 2 * h, height() - 2 * h), m_radius, m_radius);
}
