#pragma once

// What one route row of a tile's table face shows, drawn in one item: the separator
// line above it, the source (framed with a chevron where it is a chooser), the arrow
// and the output. A page holds a hundred and more of these rows; as text items and
// shapes each row was half a dozen items to make, lay out and draw. The chooser's clicks
// and hover are the row's own: a press outside the frame goes on to the tile beneath.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class RouteRowFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The source's text ("–" for none is the caller's), its weight and colour.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(bool sourceBold READ sourceBold WRITE setSourceBold NOTIFY changed)
    Q_PROPERTY(QColor sourceColor READ sourceColor WRITE setSourceColor NOTIFY changed)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QColor targetColor READ targetColor WRITE setTargetColor NOTIFY changed)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY changed)
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY changed)
    // The source as a chooser: framed, with a chevron; hovered and pressed light it.
    Q_PROPERTY(bool chooser READ chooser WRITE setChooser NOTIFY changed)
    // The pointer over the chooser's frame, and a press held on it.
    // Their own signals: a handler of the hover must not run on every other change.
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    // Where the chooser's frame is, in the row.
    Q_PROPERTY(QRectF chooserRect READ chooserRect NOTIFY changed)
    // Whether the source or the output is cut short to fit.
    Q_PROPERTY(bool sourceTruncated READ sourceTruncated NOTIFY changed)
    Q_PROPERTY(bool targetTruncated READ targetTruncated NOTIFY changed)

public:
    explicit RouteRowFace(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &v) { set(m_source, v); }
    bool sourceBold() const { return m_sourceBold; }
    void setSourceBold(bool v) { set(m_sourceBold, v); }
    QColor sourceColor() const { return m_sourceColor; }
    void setSourceColor(const QColor &v) { set(m_sourceColor, v); }
    QString target() const { return m_target; }
    void setTarget(const QString &v) { set(m_target, v); }
    QColor targetColor() const { return m_targetColor; }
    void setTargetColor(const QColor &v) { set(m_targetColor, v); }
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &v) { set(m_lineColor, v); }
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal v) { set(m_fontSize, v); }
    bool chooser() const { return m_chooser; }
    void setChooser(bool v)
    {
        set(m_chooser, v);
        if (!v) {
            setHovered(false);
            setPressed(false);
        }
    }
    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    QRectF chooserRect() const;
    bool sourceTruncated() const;
    bool targetTruncated() const;

    void paint(QPainter *painter) override;

signals:
    void changed();
    void hoveredChanged();
    void pressedChanged();
    // A click on the chooser's frame (released inside it).
    void chooserClicked();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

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
    void setHovered(bool v)
    {
        if (m_hovered == v)
            return;
        m_hovered = v;
        emit hoveredChanged();
        update();
    }
    void setPressed(bool v)
    {
        if (m_pressed == v)
            return;
        m_pressed = v;
        emit pressedChanged();
        update();
    }
    struct Layout
    {
        qreal gap = 0, arrowWidth = 0, sourceWidth = 0;
        QRectF frame; // the chooser's frame, or the source's cell
        QRectF text;  // the source's text
        qreal chevronWidth = 0;
        QRectF arrow, target;
    };
    Layout layout() const;

    QString m_source;
    bool m_sourceBold = false;
    QColor m_sourceColor = Qt::white;
    QString m_target;
    QColor m_targetColor = Qt::white;
    QColor m_lineColor = Qt::transparent;
    qreal m_fontSize = 12;
    bool m_chooser = false;
    bool m_hovered = false;
    bool m_pressed = false;
};
