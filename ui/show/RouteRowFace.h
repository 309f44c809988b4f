#pragma once

// What one route row of a tile's table face shows, drawn in one item: the separator
// line above it, the source (framed with a chevron where it is a chooser), the arrow
// and the output. A page holds a hundred and more of these rows; as text items and
// shapes each row was half a dozen items to make, lay out and draw. The chooser's clicks
// and hover are the row's own: a press outside the frame goes on to the tile beneath.
// What the row shows follows from its route and the tile's state here rather than
// from a dozen bindings of its own: a page creates each row's bindings anew.

#include "ShowSourceChoices.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class RouteRowFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The route as the scene list gives it ({routeId, source, sourceID, target,
    // isRolavo}); an empty map for a row kept for a route this scene does not have,
    // which hides the row.
    Q_PROPERTY(QVariantMap route READ route WRITE setRoute NOTIFY routeChanged)
    // Whether the switcher has the source: a missing one is drawn in `missingColor`.
    Q_PROPERTY(ShowSourceChoices *choices READ choices WRITE setChoices NOTIFY choicesChanged)
    // The tile fires only its cue (the other rows are greyed), or is being arranged (no
    // chooser).
    Q_PROPERTY(bool cueOnly READ cueOnly WRITE setCueOnly NOTIFY changed)
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY changed)
    Q_PROPERTY(qreal fontSize READ fontSize WRITE setFontSize NOTIFY changed)
    // The theme's colours for a missing source and the program's and the cue's outputs.
    Q_PROPERTY(QColor missingColor READ missingColor WRITE setMissingColor NOTIFY changed)
    Q_PROPERTY(QColor programColor READ programColor WRITE setProgramColor NOTIFY changed)
    Q_PROPERTY(QColor cueColor READ cueColor WRITE setCueColor NOTIFY changed)

    // --- what follows from those
    Q_PROPERTY(QString routeId READ routeId NOTIFY routeChanged)
    Q_PROPERTY(QVariant sourceId READ sourceId NOTIFY routeChanged)
    // The source's text ("–" for none) and the output's.
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    // The source as a chooser: framed, with a chevron; hovered and pressed light it.
    Q_PROPERTY(bool chooser READ chooser NOTIFY changed)
    Q_PROPERTY(bool sourceMissing READ sourceMissing NOTIFY changed)
    // The chooser's tooltip, and the row as assistive technology reads it.
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription NOTIFY changed)
    // The pointer over the chooser's frame, and a press held on it. Their own signals:
    // a handler of the hover must not run on every other change.
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    // Where the chooser's frame is, in the row.
    Q_PROPERTY(QRectF chooserRect READ chooserRect NOTIFY changed)
    // Whether the source or the output is cut short to fit.
    Q_PROPERTY(bool sourceTruncated READ sourceTruncated NOTIFY changed)
    Q_PROPERTY(bool targetTruncated READ targetTruncated NOTIFY changed)

public:
    explicit RouteRowFace(QQuickItem *parent = nullptr);

    QVariantMap route() const { return m_route; }
    void setRoute(const QVariantMap &route);
    ShowSourceChoices *choices() const { return m_choices; }
    void setChoices(ShowSourceChoices *choices);
    bool cueOnly() const { return m_cueOnly; }
    void setCueOnly(bool v) { setInput(m_cueOnly, v); }
    bool arranging() const { return m_arranging; }
    void setArranging(bool v) { setInput(m_arranging, v); }
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal v) { setInput(m_fontSize, v); }
    QColor missingColor() const { return m_missingColor; }
    void setMissingColor(const QColor &v) { setInput(m_missingColor, v); }
    QColor programColor() const { return m_programColor; }
    void setProgramColor(const QColor &v) { setInput(m_programColor, v); }
    QColor cueColor() const { return m_cueColor; }
    void setCueColor(const QColor &v) { setInput(m_cueColor, v); }

    QString routeId() const { return m_routeId; }
    QVariant sourceId() const { return m_route.value(QStringLiteral("sourceID")); }
    QString source() const { return m_source; }
    QString target() const { return m_target; }
    bool chooser() const { return m_chooser; }
    bool sourceMissing() const { return m_sourceMissing; }
    QString toolTip() const;
    QString accessibleName() const;
    QString accessibleDescription() const;
    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    QRectF chooserRect() const;
    bool sourceTruncated() const;
    bool targetTruncated() const;

    void paint(QPainter *painter) override;

signals:
    void changed();
    void routeChanged();
    void choicesChanged();
    void hoveredChanged();
    void pressedChanged();
    // A click on the chooser's frame (released inside it).
    void chooserClicked();

protected:
    void componentComplete() override;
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
    void setInput(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        refresh(true);
    }
    // Works out what the row shows from its inputs; one signal and one repaint if any
    // of it changed (always after a change of an input: the font, a colour).
    void refresh(bool inputChanged = false);
    // The pointer's states, each with its own signal.
    void setPointerState(bool &field, bool v, void (RouteRowFace::*changedSignal)())
    {
        if (field == v)
            return;
        field = v;
        emit(this->*changedSignal)();
        update();
    }
    void setHovered(bool v) { setPointerState(m_hovered, v, &RouteRowFace::hoveredChanged); }
    void setPressed(bool v) { setPointerState(m_pressed, v, &RouteRowFace::pressedChanged); }
    struct Layout
    {
        qreal gap = 0, arrowWidth = 0, sourceWidth = 0;
        QRectF frame; // the chooser's frame, or the source's cell
        QRectF text;  // the source's text
        qreal chevronWidth = 0;
        QRectF arrow, target;
    };
    Layout layout() const;

    // Inputs.
    QVariantMap m_route;
    QPointer<ShowSourceChoices> m_choices;
    bool m_cueOnly = false;
    bool m_arranging = false;
    qreal m_fontSize = 12;
    QColor m_missingColor = Qt::white;
    QColor m_programColor = Qt::white;
    QColor m_cueColor = Qt::white;
    // Derived.
    QString m_routeId;
    QString m_source;
    bool m_sourceBold = false;
    QColor m_sourceColor = Qt::white;
    QString m_target;
    QColor m_targetColor = Qt::white;
    QColor m_lineColor = Qt::transparent;
    bool m_chooser = false;
    bool m_sourceMissing = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QMetaObject::Connection m_choicesWatch;
};
