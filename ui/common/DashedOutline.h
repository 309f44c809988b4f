#pragma once

// A DashedFrame's outline painted with QPainter, for the software renderer only. That
// renderer draws a shape item lying wholly outside its clip with no clip at all, over
// the rest of the window (a card scrolled out above the editor's view painted its slots'
// frames over the top bar); a painted item is clipped like any other. With a graphics
// card the frame's shape draws the outline and this item draws nothing.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class DashedOutline : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Whether this item paints: the window draws with the software renderer.
    Q_PROPERTY(bool painting READ painting CONSTANT)
    // The corner radius of the line's middle, as the frame works it out.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY changed)
    Q_PROPERTY(qreal dashOn READ dashOn WRITE setDashOn NOTIFY changed)
    Q_PROPERTY(qreal dashOff READ dashOff WRITE setDashOff NOTIFY changed)

public:
    explicit DashedOutline(QQuickItem *parent = nullptr);

    static bool painting();
    qreal radius() const { return m_radius; }
    qreal lineWidth() const { return m_lineWidth; }
    QColor color() const { return m_color; }
    bool dashed() const { return m_dashed; }
    qreal dashOn() const { return m_dashOn; }
    qreal dashOff() const { return m_dashOff; }
    void setRadius(qreal v) { set(m_radius, v); }
    void setLineWidth(qreal v) { set(m_lineWidth, v); }
    void setColor(const QColor &v) { set(m_color, v); }
    void setDashed(bool v) { set(m_dashed, v); }
    void setDashOn(qreal v) { set(m_dashOn, v); }
    void setDashOff(qreal v) { set(m_dashOff, v); }

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    template <typename T>
    void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
        update();
    }

    qreal m_radius = 0;
    qreal m_lineWidth = 1;
    QColor m_color;
    bool m_dashed = false;
    qreal m_dashOn = 5;
    qreal m_dashOff = 4;
};
