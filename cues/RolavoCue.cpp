/*
 * Reads cue-list and status bodies into plain values and renders a cue as a label or a map. Both
 * body decoders check the nesting depth before they parse, then the top-level type. List elements
 * pass one by one through the lenient decoder, and those that yield no cue are skipped.
 */
#include "RolavoCue.h"

#include "JsonDepth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QString> optionalString(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// A JSON number counts as an integer only when it converts without loss
// (3 and 3.0 do, 3.5 and 1e300 do not).
std::optional<qint64> optionalInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    // A failed conversion returns the fallback, so two different fallbacks expose it: 3.5 gives 0
    // and then 1 and is refused, while a real 0 gives 0 twice and is kept.
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

QString RolavoCue::label() const
{
    // The number wins over block membership: a numbered cue inside a block gets no arrow.
    if (number)
        return QString::number(*number) + QStringLiteral(". ") + title;
    if (inBlock)
        return QStringLiteral("↳ ") + title;
    return title;
}

QVariantMap RolavoCue::toVariantMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("number"), number ? QVariant(*number) : QVariant()},
        {QStringLiteral("title"), title},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("durationText"), durationText ? QVariant(*durationText) : QVariant()},
        {QStringLiteral("inBlock"), inBlock},
        {QStringLiteral("label"), label()},
    };
}

size_t qHash(const RolavoCue &cue, size_t seed) noexcept
{
    // Hashing presence beside the value keeps a missing number distinct from number 0. A field
    // hashed here must also count in operator==, or equal cues could hash differently.
    return qHashMulti(seed, cue.id, cue.number.has_value(), cue.number.value_or(0), cue.title, cue.kind,
                      cue.durationText.has_value(), cue.durationText.value_or(QString()), cue.inBlock);
}

LenientCue LenientCue::decode(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString())
        return {};
    RolavoCue cue;
    cue.id = id.toString();
    cue.number = optionalInteger(o.value(QLatin1String("number")));
    cue.title = o.value(QLatin1String("title")).toString();
    cue.kind = o.value(QLatin1String("kind")).toString();
    cue.durationText = optionalString(o.value(QLatin1String("durationText")));
    cue.inBlock = o.value(QLatin1String("inBlock")).toBool(false);
    return {cue};
}

std::optional<QList<RolavoCue>> decodeCueList(const QByteArray &body)
{
    if (json::nestsDeeperThan(body, maxCueDepth))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty array passes and yields a present but empty list, distinct from the nullopt of an
    // unreadable body.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<RolavoCue> cues;
    cues.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (auto lenient = LenientCue::decode(element); lenient.cue)
            cues.append(std::move(*lenient.cue));
    }
    return cues;
}

RolavoStatus RolavoStatus::decode(const QByteArray &body)
{
    RolavoStatus status;
    if (json::nestsDeeperThan(body, maxCueDepth))
        return status;
    // A failed parse gives a null document, which isObject() rejects as well, so no error object
    // is needed.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return status;
    const QJsonObject o = doc.object();
    status.state = o.value(QLatin1String("state")).toString();
    status.title = optionalString(o.value(QLatin1String("title")));
    // Only the title is treated this way; an empty cueId or blockId stays present.
    if (status.title && status.title->isEmpty())
        status.title.reset();
    status.cueId = optionalString(o.value(QLatin1String("cueId")));
    status.blockId = optionalString(o.value(QLatin1String("blockId")));
    return status;
}
