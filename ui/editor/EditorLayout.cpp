#include "EditorLayout.h"

#include <algorithm>
#include <cmath>

void EditorLayout::setWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit changed();
}

void EditorLayout::setGridWidth(qreal width)
{
    if (width == m_gridWidth)
        return;
    m_gridWidth = width;
    emit changed();
}

qreal EditorLayout::paletteWidthFor(qreal width)
{
    return std::min(std::max(0.3 * width, 160.0), 240.0);
}

qreal EditorLayout::minCardWidthFor(qreal width)
{
    return std::min(std::max(width - paletteWidthFor(width) - 40.0, 240.0), 320.0);
}

int EditorLayout::columnsFor(qreal gridWidth, qreal minCardWidth)
{
    // n columns need n·C + (n − 1)·16 inside the padding; always at least one.
    const qreal inner = gridWidth - 2 * padding();
    const qreal n = std::floor((inner + spacing()) / (minCardWidth + spacing()));
    return std::max(1, int(std::min(n, 1000.0)));
}

qreal EditorLayout::cardWidthFor(qreal gridWidth, int columns)
{
    // Whole units: a row of fractional widths can add up to a hair more than the space
    // and push its last card onto the next line.
    const qreal inner = gridWidth - 2 * padding() - (columns - 1) * spacing();
    return std::max(std::floor(inner / columns), 1.0);
}
