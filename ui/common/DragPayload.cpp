/*
 * Builds the drag texts and reads them back. Each parser checks its own prefix first, so a text of
 * one kind is never taken for another. The QML variants wrap the typed functions and turn a
 * missing result into null or an empty text.
 */
#include "DragPayload.h"

namespace {
const QString sourcePrefix = QStringLiteral("atemsrc:");
const QString scenePrefix = QStringLiteral("scene:");
const QString cuePrefix = QStringLiteral("rolavocue:");
} // namespace

QString DragPayload::source(quint16 id)
{
    return sourcePrefix + QString::number(id);
}

QString DragPayload::scene(const QUuid &id)
{
    // QUuid writes lower-case letters; the payload form is upper-case.
    return scenePrefix + id.toString(QUuid::WithoutBraces).toUpper();
}

QString DragPayload::cue(const QString &id)
{
    return cuePrefix + id;
}

std::optional<quint16> DragPayload::parseSource(const QString &text)
{
    if (!text.startsWith(sourcePrefix))
        return std::nullopt;
    const QStringView digits = QStringView(text).mid(sourcePrefix.size());
    // Decimal digits only: no sign, no blanks, nothing after; at most five of them.
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    // Five digits reach 99999 at most, so the sum cannot overflow and the range test can wait
    // until the end: 65536 passes the length test and fails there.
    uint value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + uint(c.unicode() - u'0');
    }
    if (value > 65535)
        return std::nullopt;
    return quint16(value);
}

std::optional<QUuid> DragPayload::parseScene(const QString &text)
{
    if (!text.startsWith(scenePrefix))
        return std::nullopt;
    const QString rest = text.mid(scenePrefix.size());
    // Exactly the 36-character form; QUuid would also take braces and other shapes.
    if (rest.size() != 36)
        return std::nullopt;
    // Malformed text gives the null id, so that id itself is refused too.
    const QUuid id = QUuid::fromString(rest);
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<QString> DragPayload::parseCue(const QString &text)
{
    if (!text.startsWith(cuePrefix))
        return std::nullopt;
    // A bare prefix yields an empty id, not nothing.
    return text.mid(cuePrefix.size());
}

QString DragPayload::sourceText(int id)
{
    // The range is tested before the cast, which would turn 65536 into 0.
    return id >= 0 && id <= 65535 ? source(quint16(id)) : QString();
}

QString DragPayload::sceneText(const QString &id)
{
    const QUuid u = QUuid::fromString(id);
    return u.isNull() ? QString() : scene(u);
}

QString DragPayload::cueText(const QString &id)
{
    return cue(id);
}

QVariant DragPayload::sourceOf(const QString &text)
{
    const auto id = parseSource(text);
    // Source 0 is valid, hence null and not 0 for none.
    return id ? QVariant(int(*id)) : QVariant();
}

QString DragPayload::sceneOf(const QString &text)
{
    const auto id = parseScene(text);
    return id ? id->toString(QUuid::WithoutBraces).toUpper() : QString();
}

QVariant DragPayload::cueOf(const QString &text)
{
    const auto id = parseCue(text);
    return id ? QVariant(*id) : QVariant();
}
