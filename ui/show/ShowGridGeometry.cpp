#include "ShowGridGeometry.h"

#include "TileMetrics.h"

#include <algorithm>

ShowGridGeometry::ShowGridGeometry(QObject *parent) : QObject(parent)
{
    update();
}

void ShowGridGeometry::setWidth(qreal w)
{
    if (w == m_width)
        return;
    m_width = w;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setHeight(qreal h)
{
    if (h == m_height)
        return;
    m_height = h;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setShowColumns(int columns)
{
    if (columns == m_showColumns)
        return;
    m_showColumns = columns;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setGridRows(int rows)
{
    if (rows == m_gridRows)
        return;
    m_gridRows = rows;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setArranging(bool on)
{
    if (on == m_arranging)
        return;
    m_arranging = on;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setFace(Face face)
{
    if (face == m_face)
        return;
    m_face = face;
    emit inputsChanged();
    update();
}

void ShowGridGeometry::setRouteRows(int rows)
{
    rows = std::max(rows, 1);
    if (rows == m_routeRows)
        return;
    m_routeRows = rows;
    emit inputsChanged();
    update();
}

// Runs only after an input changed; the origin follows the area even when the cells
// keep their size, so it always notifies.
void ShowGridGeometry::update()
{
    const int columns = std::max(m_showColumns, 1);
    // At least one row; the extra row lets a tile be dragged below the last one.
    const int rows = std::max(m_gridRows, 1) + (m_arranging ? 1 : 0);
    const bool compact = m_width < compactBelow;
    const qreal spacing = compact ? 8 : 14;
    const qreal margin = compact ? 10 : 18;
    const qreal leastWidth = m_face == Table ? leastTableWidth : m_face == Buttons ? leastButtonWidth : 20;
    const qreal cellWidth = std::max((m_width - 2 * margin - (columns - 1) * spacing) / columns, leastWidth);
    // Never taller than 0.9 of the width, so tiles stay landscape, unless the face needs
    // the height to stay readable.
    const qreal leastHeight = m_face == Table     ? TileMetrics::tableHeightFor(cellWidth, m_routeRows)
                              : m_face == Buttons ? leastButtonHeight
                                                  : 0;
    const qreal cellHeight = std::max(
        std::min(0.9 * cellWidth, std::max((m_height - 2 * margin - (rows - 1) * spacing) / rows, qreal(20))),
        leastHeight);

    m_columns = columns;
    m_rows = rows;
    m_compact = compact;
    m_spacing = spacing;
    m_margin = margin;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    emit geometryChanged();
}
