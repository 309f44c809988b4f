/*
 * Turns view values into text and stored text back into values. The labels are for display only,
 * while the window size and state are read at start. Both parsers return nothing on text they
 * cannot use, so the caller can fall back to its own default.
 */
#include "ViewHelpers.h"

#include "Preferences.h"

#include <QKeySequence>

#include <cmath>

QString ViewHelpers::zoomLabel(double zoom)
{
    // std::round rounds halves away from zero.
    return QString::number(qint64(std::round(zoom * 100.0))) + QStringLiteral(" %");
}

QString ViewHelpers::shortcutHint(const QString &text)
{
#ifdef Q_OS_MACOS
    return text;
#else
    QString t = text;
    return t.replace(QChar(0x2318), QStringLiteral("Strg+"));
#endif
}

QString ViewHelpers::shortcutLabel(const QString &sequence)
{
    // Parsing first brings the text into Qt's own spelling, which is what the replacement below
    // relies on.
    const QString text = QKeySequence(sequence).toString(QKeySequence::NativeText);
#ifdef Q_OS_MACOS
    return text;
#else
    // German keyboards label the key "Strg".
    QString t = text;
    return t.replace(QStringLiteral("Ctrl+"), QStringLiteral("Strg+"));
#endif
}

std::optional<QSizeF> ViewHelpers::parseWinSize(const QString &text)
{
    QList<double> numbers;
    // "1280x800" gives 1280 and 800. The split is case-sensitive, so "1280X800" stays one piece
    // that is no number and yields nothing.
    for (const QString &piece : text.split(u'x')) {
        bool ok = false;
        const double n = piece.toDouble(&ok);
        if (ok && std::isfinite(n))
            numbers.append(n);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return QSizeF(numbers.at(0), numbers.at(1));
}

QSizeF ViewHelpers::winSizeOption()
{
    const auto text = Preferences::winSize();
    if (!text)
        return QSizeF(-1, -1);
    // The parser lets zero and negative numbers through, so "0x800" is turned away here.
    const auto size = parseWinSize(*text);
    // A size the window cannot take is no size at all.
    if (!size || size->width() <= 0 || size->height() <= 0 || size->width() > 100000 || size->height() > 100000)
        return QSizeF(-1, -1);
    return *size;
}

std::optional<ViewHelpers::WindowState> ViewHelpers::parseWindowState(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 5 || (parts.at(0) != u"show" && parts.at(0) != u"editor"))
        return std::nullopt;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts.at(i + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // A size no window takes is no state at all.
    if (n[2] < 200 || n[3] < 150 || n[2] > 100000 || n[3] > 100000)
        return std::nullopt;
    // The position has no range check, as it may be negative on a screen left of the primary one.
    return WindowState{parts.at(0), QPoint(n[0], n[1]), QSize(n[2], n[3])};
}

QString ViewHelpers::windowStateText(const WindowState &state)
{
    // Order and spaces must match what parseWindowState() splits.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(state.page)
        .arg(state.position.x())
        .arg(state.position.y())
        .arg(state.size.width())
        .arg(state.size.height());
}
