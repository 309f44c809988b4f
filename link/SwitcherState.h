#pragma once

// The queue-side mirror of the switcher's state, decoded from its command blocks.

#include "SwitcherTypes.h"
#include "Wire.h"

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>

#include <optional>

using SourceMap = QMap<quint16, ATEMSource>;
using StillMap = QMap<int, int>; // media player index -> still index

// One slot of the still pool as the switcher describes it.
struct PoolEntry
{
    bool used = false;
    QByteArray md5; // 16 bytes
    QString name;
    friend bool operator==(const PoolEntry &, const PoolEntry &) = default;
};
using StillPool = QMap<int, PoolEntry>; // still slot -> its description; unlisted: not described

// The shadow state (the "s…" fields) plus initDone; also the snapshot handed to the
// main thread for publication.
struct SwitcherState
{
    QString name;                   // sName: product name
    QString version;                // sVersion: "major.minor"
    SourceMap sources;              // sSources
    std::optional<quint16> program; // sProgram (bus 0)
    std::optional<quint16> preview; // sPreview (bus 0)
    AuxMap aux;                     // sAux
    StillMap mpStill;               // sMPStill
    int stillCount = 0;             // sStillCount
    StillPool stillPool;            // the still slots the switcher has described
    std::optional<int> videoMode;   // sVideoMode
    bool initDone = false;          // "InCm" seen: the initial dump is complete

    friend bool operator==(const SwitcherState &, const SwitcherState &) = default;
};

namespace switcher {

// Text field of a state block: bytes from `first`, at most `max` long, up to the first
// zero byte; UTF-8 with U+FFFD for bad sequences; horizontal white space trimmed.
QString str(const QByteArray &bytes, qsizetype first, qsizetype max);

// Applies one state command to the shadow. Returns whether it touched the state.
// Transfer codes ("LKOB", "FTCD", "FTDC", "FTDE") are not handled here.
bool apply(SwitcherState &state, const QByteArray &code, const QByteArray &body);

bool isTransferCode(const QByteArray &code);

using wire::videoPixelSize;

// Trims spaces, tabs and the other Unicode space separators (not line breaks) at both ends.
QString trimHorizontal(const QString &text);

} // namespace switcher
