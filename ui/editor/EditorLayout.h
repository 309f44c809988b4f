#pragma once

// The editor page's measures from the width it gets (already divided by the zoom):
// palette width P = min(max(0.3·W, 160), 240), least card width C = min(max(W − P − 40,
// 240), 320), and the card grid: as many columns as fit at C wide or more, 16 apart,
// padded by 20, sharing the width evenly in whole units (the row may fall a few short).

#include <QObject>
#include <QtQml/qqmlregistration.h>

class EditorLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    // The width of the scrolling area the cards sit in.
    Q_PROPERTY(qreal gridWidth READ gridWidth WRITE setGridWidth NOTIFY changed)
    Q_PROPERTY(qreal paletteWidth READ paletteWidth NOTIFY changed)
    Q_PROPERTY(qreal minCardWidth READ minCardWidth NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)
    Q_PROPERTY(qreal padding READ padding CONSTANT)

public:
    explicit EditorLayout(QObject *parent = nullptr) : QObject(parent) {}

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal gridWidth() const { return m_gridWidth; }
    void setGridWidth(qreal width);

    static qreal paletteWidthFor(qreal width);
    static qreal minCardWidthFor(qreal width);
    static int columnsFor(qreal gridWidth, qreal minCardWidth);
    static qreal cardWidthFor(qreal gridWidth, int columns);

    qreal paletteWidth() const { return paletteWidthFor(m_width); }
    qreal minCardWidth() const { return minCardWidthFor(m_width); }
    int columns() const { return columnsFor(m_gridWidth, minCardWidth()); }
    qreal cardWidth() const { return cardWidthFor(m_gridWidth, columns()); }
    static qreal spacing() { return 16; }
    static qreal padding() { return 20; }

signals:
    void changed();

private:
    qreal m_width = 0;
    qreal m_gridWidth = 0;
};
