/*
 * Formats zoom and shortcut texts for the views and reads the window size start option. The
 * functions keep no state; winSizeOption() fetches the text from Preferences, has parseWinSize()
 * split it and then checks the range.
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
    // "1280x720" gives 1280 and 720. "1280x720x" gives the same, as its empty last piece is
    // dropped, while "1280" gives nothing.
    QList<double> numbers;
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
    const auto size = parseWinSize(*text);
    // A size the window cannot take is no size at all.
    if (!size || size->width() <= 0 || size->height() <= 0 || size->width() > 100000
        || size->height() > 100000)
        return QSizeF(-1, -1);
    return *size;
}
