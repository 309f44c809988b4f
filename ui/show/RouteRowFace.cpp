/*
 * Paints one route row (source, arrow, output) as a single item and makes the source a clickable
 * chooser where it may be changed. refresh() derives texts, colours and flags from the route and
 * the other inputs, then signals and repaints if needed. layout() works out the cells on demand,
 * and painting, hit testing and the truncation checks all use it, so they agree on where things
 * are. The mouse handlers claim only presses on the chooser's frame.
 */
#include "RouteRowFace.h"

#include "Symbols.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
QFont textFont(qreal size, bool bold)
{
    QFont f = QGuiApplication::font();
    // A pixel size must be above zero, so a tiny or zero font size becomes 1.
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return f;
}

QFont symbolFont(qreal size)
{
    QFont f(Symbols::fontFamily());
    f.setPixelSize(std::max(1, qRound(size)));
    return f;
}
} // namespace

RouteRowFace::RouteRowFace(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void RouteRowFace::setRoute(const QVariantMap &route)
{
    if (route == m_route)
        return;
    m_route = route;
    // A kept row without a route of this scene is hidden, and nameless for the tests
    // and tools that look a row up by its route.
    const QVariant id = m_route.value(QStringLiteral("routeId"));
    m_routeId = id.isValid() ? id.toString() : QString();
    setObjectName(id.isValid() ? QStringLiteral("routeRow_") + m_routeId : QString());
    setVisible(id.isValid());
    // Forced, because a new route may have the same texts and colours as the old one and would
    // otherwise send no changed().
    refresh(true);
    emit routeChanged();
}

void RouteRowFace::setChoices(ShowSourceChoices *choices)
{
    if (choices == m_choices)
        return;
    // Without this the previous list would go on refreshing the row.
    disconnect(m_choicesWatch);
    m_choices = choices;
    if (choices)
        m_choicesWatch = connect(choices, &ShowSourceChoices::choicesChanged, this, [this] { refresh(); });
    refresh();
    emit choicesChanged();
}

void RouteRowFace::componentComplete()
{
    // The base class must run first: it marks the item complete, and refresh() returns early until
    // then.
    QQuickPaintedItem::componentComplete();
    refresh(true);
}

void RouteRowFace::refresh(bool inputChanged)
{
    // While the row is made, its inputs arrive one by one: worked out once at the end.
    if (!isComponentComplete())
        return;
    const bool shown = m_route.contains(QStringLiteral("routeId"));
    const QVariant sourceName = m_route.value(QStringLiteral("source"));
    // An invalid or null source means the scene leaves this output alone; the row then shows a
    // dash.
    const bool hasSource = sourceName.isValid() && !sourceName.isNull();
    const bool isCue = m_route.value(QStringLiteral("isRolavo")).toBool();
    // On the cue row and in arrange mode the source is plain text, so presses there go through to
    // the tile.
    const bool chooser = shown && !isCue && !m_arranging;
    // Without a list of choices no source counts as missing.
    const bool missing = chooser && m_choices && m_choices->lacks(sourceId());
    // An output the scene leaves alone is dimmed; without the switcher only the cue row
    // can happen, so the others are greyed further.
    const qreal shade = hasSource ? 1.0 : 0.55;
    setOpacity(shade * (m_cueOnly && !isCue ? 0.35 : 1.0));

    QColor line = Qt::white;
    // The item's opacity multiplies whatever is painted: 0.22 / 0.55 = 0.4, shown at 0.55, is 0.22
    // again. The extra 0.35 for greyed rows is not evened out.
    line.setAlphaF(float(0.22 / shade)); // the face's line colour whatever the row's shade
    QColor target = Qt::white;
    if (isCue)
        target = m_cueColor;
    else if (m_routeId == u"prg")
        target = m_programColor;
    else
        target.setAlphaF(0.9f);

    bool dirty = false;
    // Stores a field only when it differs and notes that, so a refresh without effect neither
    // signals nor repaints.
    const auto put = [&dirty](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            dirty = true;
        }
    };
    put(m_chooser, chooser);
    put(m_sourceMissing, missing);
    put(m_source, hasSource ? sourceName.toString() : QStringLiteral("–"));
    put(m_sourceBold, hasSource);
    put(m_sourceColor, missing ? m_missingColor : QColor(Qt::white));
    put(m_target, m_route.value(QStringLiteral("target")).toString());
    put(m_targetColor, target);
    put(m_lineColor, line);
    // A row that stops being a chooser under the pointer must drop its highlight and any press
    // still waiting for its release.
    if (!chooser) {
        setHovered(false);
        setPressed(false);
    }
    if (dirty || inputChanged) {
        emit changed();
        update();
    }
}

QString RouteRowFace::toolTip() const
{
    return m_sourceMissing ? QStringLiteral("Diesen Eingang hat der Mischer nicht – einen anderen wählen")
                           : QStringLiteral("Eingang für diese Zeile wählen");
}

QString RouteRowFace::accessibleName() const
{
    // A chooser is named by its action and gives the source as its description; a plain row is
    // named "source → output" and has no description.
    return m_chooser ? QStringLiteral("Eingang für diese Zeile wählen") : m_source + QStringLiteral(" → ") + m_target;
}

QString RouteRowFace::accessibleDescription() const
{
    return m_chooser ? m_source + (m_sourceMissing ? QStringLiteral(" (nicht am Mischer)") : QString()) : QString();
}

void RouteRowFace::hoverEnterEvent(QHoverEvent *event)
{
    hoverMoveEvent(event);
}

void RouteRowFace::hoverMoveEvent(QHoverEvent *event)
{
    setHovered(m_chooser && chooserRect().contains(event->position()));
    event->ignore();
}

void RouteRowFace::hoverLeaveEvent(QHoverEvent *event)
{
    setHovered(false);
    event->ignore();
}

// Only a press on the frame is the chooser's; any other goes on to the tile, which
// fires.
void RouteRowFace::mousePressEvent(QMouseEvent *event)
{
    if (!m_chooser || !chooserRect().contains(event->position())) {
        event->ignore();
        return;
    }
    // Accepting grabs the mouse, so the moves and the release come here even when the pointer
    // leaves the frame.
    event->accept();
    setPressed(true);
}

void RouteRowFace::mouseMoveEvent(QMouseEvent *event)
{
    // The press itself is kept while dragging: going out and back in before the release still
    // clicks.
    setHovered(m_chooser && chooserRect().contains(event->position()));
}

void RouteRowFace::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before setPressed() clears the flag. A release outside the frame cancels the click.
    const bool inside = m_pressed && chooserRect().contains(event->position());
    setPressed(false);
    if (inside)
        emit chooserClicked();
}

void RouteRowFace::mouseUngrabEvent()
{
    // When another item takes over the mouse, no release arrives here to end the press.
    setPressed(false);
}

void RouteRowFace::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The cells depend on the size but not on the position, so a mere move signals nothing.
    if (newGeometry.size() != oldGeometry.size())
        emit changed();
}

// The cells as the row lays them out: three fifths of what the arrow and its gaps leave
// for the source, the rest for the output.
RouteRowFace::Layout RouteRowFace::layout() const
{
    Layout l;
    const qreal font = m_fontSize;
    const QFontMetricsF symbols(symbolFont(0.7 * font));
    l.gap = 0.4 * font;
    l.arrowWidth = symbols.horizontalAdvance(Symbols::glyph(QStringLiteral("arrow.right")));
    // With width 230, gap 8 and arrow 14, 200 is left: the source gets 120, the output starts at
    // 120 + 8 + 14 + 8 = 150 and gets the other 80.
    l.sourceWidth = std::max<qreal>(0, (width() - 2 * l.gap - l.arrowWidth) * 0.6);
    // The topmost pixel belongs to the dividing line, so the cells start at y = 1.
    const qreal body = height() - 1;

    const QFontMetricsF text(textFont(font, m_sourceBold));
    const qreal textHeight = text.height();
    if (m_chooser) {
        const qreal pad = 0.3 * font, vpad = 0.08 * font, spacing = 0.25 * font;
        l.chevronWidth =
            QFontMetricsF(symbolFont(0.55 * font)).horizontalAdvance(Symbols::glyph(QStringLiteral("chevron.down")));
        // The text takes its natural width up to what padding, gap and chevron leave. With font
        // 20, source cell 120 and chevron 10, that limit is 120 - 12 - 10 - 5 = 93: a text of 60
        // makes a frame of 87, a text of 150 is cut to 93 and the frame fills all 120.
        const qreal textWidth = std::min(text.horizontalAdvance(m_source),
                                         std::max<qreal>(0, l.sourceWidth - 2 * pad - l.chevronWidth - spacing));
        // The limit matters in a very narrow cell, where padding and chevron alone would be wider
        // than the cell.
        const qreal w = std::min(textWidth + spacing + l.chevronWidth + 2 * pad, l.sourceWidth);
        const qreal h = textHeight + 2 * vpad;
        l.frame = QRectF(0, 1 + (body - h) / 2, w, h);
        l.text = QRectF(pad, l.frame.top() + vpad, textWidth, textHeight);
    } else {
        l.frame = QRectF(0, 1 + (body - textHeight) / 2, l.sourceWidth, textHeight);
        l.text = l.frame;
    }
    l.arrow = QRectF(l.sourceWidth + l.gap, 1, l.arrowWidth, body);
    const qreal targetX = l.arrow.right() + l.gap;
    l.target = QRectF(targetX, 1, std::max<qreal>(0, width() - targetX), body);
    return l;
}

QRectF RouteRowFace::chooserRect() const
{
    // An empty rectangle contains no point, so hit tests fail on a row without a chooser.
    return m_chooser ? layout().frame : QRectF();
}

bool RouteRowFace::sourceTruncated() const
{
    // A chooser's text cell is exactly as wide as a text that fits, so the comparison has to be
    // strict. The font must be the one layout() measures with.
    return QFontMetricsF(textFont(m_fontSize, m_sourceBold)).horizontalAdvance(m_source) > layout().text.width();
}

bool RouteRowFace::targetTruncated() const
{
    return QFontMetricsF(textFont(m_fontSize, false)).horizontalAdvance(m_target) > layout().target.width();
}

void RouteRowFace::paint(QPainter *painter)
{
    const Layout l = layout();
    const qreal font = m_fontSize;
    painter->fillRect(QRectF(0, 0, width(), 1), m_lineColor);

    if (m_chooser) {
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal radius = 0.3 * font;
        painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, m_hovered || m_pressed ? 0.7f : 0.38f), 1));
        painter->setBrush(m_pressed ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.3f));
        // The half-pixel inset keeps the one-pixel outline inside the frame.
        painter->drawRoundedRect(l.frame.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        QColor chevron = Qt::white;
        chevron.setAlphaF(0.85f);
        painter->setPen(chevron);
        painter->setFont(symbolFont(0.55 * font));
        // The gap of 0.25 and the symbol size of 0.55 repeat the values in layout(); change them
        // together or the chevron leaves its place.
        painter->drawText(QRectF(l.text.right() + 0.25 * font, l.frame.top(), l.chevronWidth, l.frame.height()),
                          Qt::AlignCenter, Symbols::glyph(QStringLiteral("chevron.down")));
    }
    const QFont sourceFont = textFont(font, m_sourceBold);
    painter->setFont(sourceFont);
    painter->setPen(m_sourceColor);
    // A long source loses its middle, so its beginning and end stay readable; the output below is
    // cut at its end.
    painter->drawText(l.text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(sourceFont).elidedText(m_source, Qt::ElideMiddle, l.text.width()));

    QColor arrow = Qt::white;
    arrow.setAlphaF(0.7f);
    painter->setPen(arrow);
    painter->setFont(symbolFont(0.7 * font));
    painter->drawText(l.arrow, Qt::AlignCenter, Symbols::glyph(QStringLiteral("arrow.right")));

    const QFont targetFont = textFont(font, false);
    painter->setFont(targetFont);
    painter->setPen(m_targetColor);
    painter->drawText(l.target, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(targetFont).elidedText(m_target, Qt::ElideRight, l.target.width()));
}
