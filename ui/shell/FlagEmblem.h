#pragma once

// The maker's flag emblem beside the brand text: a blue field with a ring of twelve
// yellow five-pointed stars, drawn in code at any size.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace KalomirBrand {
inline const QColor blue = QColor::fromRgbF(0.0f, 0.2f, 0.6f);
inline const QColor yellow = QColor::fromRgbF(1.0f, 0.8f, 0.0f);

// Draws the emblem into the rectangle `size` (width × height) at the painter's origin.
void drawFlag(class QPainter &painter, const QSizeF &size);
// The emblem as a picture of 2 × 1.5 × capHeight by 2 × capHeight pixels (rounded).
QImage flagImage(qreal capHeight);
} // namespace KalomirBrand

class FlagEmblem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The cap height of the system font at this pixel size and weight; the emblem's
    // implicit size is 1.5 × capHeight by capHeight.
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY fontChanged)
    Q_PROPERTY(int fontWeight READ fontWeight WRITE setFontWeight NOTIFY fontChanged)
    Q_PROPERTY(qreal capHeight READ capHeight NOTIFY fontChanged)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)

public:
    explicit FlagEmblem(QQuickItem *parent = nullptr);

    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size);
    int fontWeight() const { return m_fontWeight; }
    void setFontWeight(int weight);
    qreal capHeight() const { return m_capHeight; }
    QColor blue() const { return KalomirBrand::blue; }
    QColor yellow() const { return KalomirBrand::yellow; }

    void paint(QPainter *painter) override;

signals:
    void fontChanged();

private:
    void update();

    qreal m_fontSize = 13;
    int m_fontWeight = 700;
    qreal m_capHeight = 0;
    QImage m_picture;
};
