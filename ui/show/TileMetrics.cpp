#include "TileMetrics.h"

#include <algorithm>
#include <cmath>

TileMetrics::TileMetrics(QObject *parent) : QObject(parent) {}

void TileMetrics::setWidth(qreal w)
{
    if (w == m_w)
        return;
    m_w = w;
    changed();
}

void TileMetrics::setHeight(qreal h)
{
    if (h == m_h)
        return;
    m_h = h;
    changed();
}

void TileMetrics::setAuxCount(int count)
{
    count = std::max(count, 0);
    if (count == m_auxCount)
        return;
    m_auxCount = count;
    changed();
}

void TileMetrics::setAnySceneHasCue(bool on)
{
    if (on == m_anyCue)
        return;
    m_anyCue = on;
    changed();
}

void TileMetrics::changed()
{
    emit inputsChanged();
    emit metricsChanged();
}

// --- button face: large symbol and title, badges in the top corners

qreal TileMetrics::buttonMargin() const
{
    return std::max(0.04 * m_w, 6.0);
}
qreal TileMetrics::buttonBadge() const
{
    return std::max(std::min(m_h, m_w) * 0.07, 8.0);
}
qreal TileMetrics::buttonTitle() const
{
    return std::max(std::min(0.11 * m_h, 0.075 * m_w), 10.0);
}
qreal TileMetrics::buttonSymbol() const
{
    return std::max(std::min(0.26 * m_h, 0.2 * m_w), 16.0);
}

// --- table face: a header and one row per route

qreal TileMetrics::rowSpacing() const
{
    return std::max(0.025 * m_h, 4.0);
}
qreal TileMetrics::tableMargin() const
{
    return std::max(0.03 * m_w, 6.0);
}
int TileMetrics::routeRows() const
{
    return m_auxCount + 1 + (m_anyCue ? 1 : 0);
}
qreal TileMetrics::tableTitle() const
{
    return std::max(std::min(0.052 * m_w, 0.072 * m_h), 9.0);
}
qreal TileMetrics::tableBadge() const
{
    return std::max(0.72 * tableTitle(), 8.0);
}
qreal TileMetrics::headerHeight() const
{
    return 1.2 * rowSpacing() + 2.5 * tableTitle();
}

// What is left of the height once margins, header, gaps and the 1-point separators are
// taken, shared by the rows and the column heads (three quarters of a row).
qreal TileMetrics::rowHeight() const
{
    return rowHeightFor(m_w, m_h, routeRows());
}

qreal TileMetrics::rowHeightFor(qreal w, qreal h, int n)
{
    const qreal z = std::max(0.025 * h, 4.0);
    const qreal p = std::max(0.03 * w, 6.0);
    const qreal c = std::max(std::min(0.052 * w, 0.072 * h), 9.0);
    const qreal header = 1.2 * z + 2.5 * c;
    const qreal free = h - 2 * p - header - 3 * z - n - 1;
    return std::max(free / (n + 0.75), 10.0);
}

qreal TileMetrics::rowFont() const
{
    return std::max(std::min(0.042 * m_w, 0.56 * rowHeight()), leastRowFont);
}

qreal TileMetrics::headFont() const
{
    return std::max(0.62 * rowFont(), leastHeadFont);
}

// The row height grows with the height (faster than the margins, gaps and the header
// take it), so halving the interval finds the least height within a tenth of a unit.
qreal TileMetrics::tableHeightFor(qreal width, int routeRows)
{
    const qreal need = leastRowFont / 0.56;
    qreal low = 0;
    qreal high = 4096;
    if (rowHeightFor(width, high, routeRows) < need)
        return high;
    while (high - low > 0.1) {
        const qreal mid = (low + high) / 2;
        (rowHeightFor(width, mid, routeRows) >= need ? high : low) = mid;
    }
    return std::ceil(high);
}

// --- both faces

qreal TileMetrics::frameWidth() const
{
    return std::max(std::min(1.3 * m_h, m_w) * 0.025, 4.0);
}
qreal TileMetrics::moveBadge() const
{
    return std::max(std::min(1.3 * m_h, m_w) * 0.09, 10.0);
}
qreal TileMetrics::previewWidth() const
{
    return std::min(m_w, 220.0);
}
qreal TileMetrics::previewHeight() const
{
    return std::min(m_h, 160.0);
}
