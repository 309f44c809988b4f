#pragma once

// One entry of the cue application's playlist, and the tolerant decoding of the two
// JSON answers the client reads ("/api/cues" and "/api/status").

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

struct RolavoCue
{
    QString id;                   // also the path segment of the start request
    std::optional<qint64> number; // position in the playlist, if numbered
    QString title;
    QString kind;                        // as the cue application names it
    std::optional<QString> durationText; // compared, never shown
    bool inBlock = false;

    // "3. Title", "↳ Title" for an unnumbered block member, else the title.
    QString label() const;
    // The cue as QML sees it: id, number (null if none), title, kind, durationText
    // (null if none), inBlock and label.
    QVariantMap toVariantMap() const;

    friend bool operator==(const RolavoCue &, const RolavoCue &) = default;
};

size_t qHash(const RolavoCue &cue, size_t seed = 0) noexcept;

// Decodes one element of the cue list. A member of the wrong type falls back to its
// default; an element that is not an object or has no string "id" gives no cue, so
// one bad entry never costs the rest of the list.
struct LenientCue
{
    std::optional<RolavoCue> cue;

    static LenientCue decode(const QJsonValue &value);
};

// Arrays and objects nested deeper than this make an answer unreadable.
constexpr int maxCueDepth = 64;

// The cues of a "/api/cues" answer in the order received, or none when the body is
// not a JSON array or nests deeper than maxCueDepth.
std::optional<QList<RolavoCue>> decodeCueList(const QByteArray &body);

// What "/api/status" says is on air. Members of another type, and every member of a
// body that is not a JSON object (or nests deeper than maxCueDepth), give the defaults;
// an empty title counts as none.
struct RolavoStatus
{
    QString state;
    std::optional<QString> title;
    std::optional<QString> cueId;
    std::optional<QString> blockId;

    static RolavoStatus decode(const QByteArray &body);
};
