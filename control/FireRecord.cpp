/*
 * Turns an outcome into the German word that AsRunLog::line() writes in its column; the switch has
 * no default, and a value outside the enum yields an empty string.
 */
#include "FireRecord.h"

QString outcomeText(FireRecord::Outcome outcome)
{
    switch (outcome) {
    case FireRecord::Outcome::sent: return QStringLiteral("gesendet");
    case FireRecord::Outcome::notConnected: return QStringLiteral("nicht verbunden");
    case FireRecord::Outcome::tooLarge: return QStringLiteral("zu groß");
    case FireRecord::Outcome::cueOnly: return QStringLiteral("nur Cue");
    case FireRecord::Outcome::confirmed: return QStringLiteral("bestätigt");
    case FireRecord::Outcome::notTaken: return QStringLiteral("nicht übernommen");
    }
    return {};
}
