#include "TileMetrics.h"

#include <algorithm>

TileMetrics::TileMetrics(QObject *parent)
    : QObject(parent)
{
}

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

qreal TileMetrics::buttonMargin() const { return std::max(0.04 * m_w, 6.0); }
qreal TileMetrics::buttonBadge() const { return std::max(std::min(m_h, m_w) * 0.07, 8.0); }
qreal TileMetrics::buttonTitle() const { return std::max(std::min(0.11 * m_h, 0.075 * m_w), 10.0); }
qreal TileMetrics::buttonSymbol() const { return std::max(std::min(0.26 * m_h, 0.2 * m_w), 16.0); }

// --- table face: a header and one row per route

qreal TileMetrics::rowSpacing() const { return std::max(0.025 * m_h, 4.0); }
qreal TileMetrics::tableMargin() const { return std::max(0.03 * m_w, 6.0); }
int TileMetrics::routeRows() const { return m_auxCount + 1 + (m_anyCue ? 1 : 0); }
qreal TileMetrics::tableTitle() const { return std::max(std::min(0.052 * m_w, 0.072 * m_h), 9.0); }
qreal TileMetrics::tableBadge() const { return std::max(0.72 * tableTitle(), 8.0); }
qreal TileMetrics::headerHeight() const { return 1.2 * rowSpacing() + 2.5 * tableTitle(); }

// What is left of the height once margins, header, gaps and the 1-point separators are
// taken, shared by the rows and the column heads (three quarters of a row).
qreal TileMetrics::rowHeight() const
{
    const int n = routeRows();
    const qreal free = m_h - 2 * tableMargin() - headerHeight() - 3 * rowSpacing() - n - 1;
    return std::max(free / (n + 0.75), 10.0);
}

qreal TileMetrics::rowFont() const { return std::max(std::min(0.042 * m_w, 0.56 * rowHeight()), 7.0); }

// --- both faces

qreal TileMetrics::frameWidth() const { return std::max(std::min(1.3 * m_h, m_w) * 0.025, 4.0); }
qreal TileMetrics::moveBadge() const { return std::max(std::min(1.3 * m_h, m_w) * 0.09, 10.0); }
qreal TileMetrics::previewWidth() const { return std::min(m_w, 220.0); }
qreal TileMetrics::previewHeight() const { return std::min(m_h, 160.0); }
