/*
 * Turns the enum values of a fire record and its trigger into text, in two vocabularies: fixed
 * words for the control interface and German phrases for people. The functions keep no state and
 * read nothing but their argument, so the order of calls does not matter. switchingText() takes
 * the whole record because the state alone is not enough: a late take also needs its delay, and a
 * replaced press also needs what was sent.
 */
#include "FireRecord.h"

#include <QLocale>

// The words repeat the enumerator names and are read by machines, so a change to the German
// wording must not touch them.
QString switchingWord(FireRecord::Switching s)
{
    using S = FireRecord::Switching;
    // Without a default branch, a compiler that checks enum switches can report a newly added
    // state that has no word here.
    switch (s) {
    case S::none: return QStringLiteral("none");
    case S::pending: return QStringLiteral("pending");
    case S::waiting: return QStringLiteral("waiting");
    case S::confirmed: return QStringLiteral("confirmed");
    case S::lateConfirmed: return QStringLiteral("lateConfirmed");
    case S::notTaken: return QStringLiteral("notTaken");
    case S::takenLate: return QStringLiteral("takenLate");
    case S::replaced: return QStringLiteral("replaced");
    case S::notConnected: return QStringLiteral("notConnected");
    case S::tooLarge: return QStringLiteral("tooLarge");
    }
    return {};
}

QString cueWord(FireRecord::Cue c)
{
    using C = FireRecord::Cue;
    switch (c) {
    case C::none: return QStringLiteral("none");
    case C::pending: return QStringLiteral("pending");
    case C::started: return QStringLiteral("started");
    case C::notStarted: return QStringLiteral("notStarted");
    }
    return {};
}

QString triggerText(const FireTrigger &t)
{
    using K = FireTrigger::Kind;
    // Joins word and detail with one space and leaves no trailing space when the detail is empty:
    // a key with detail "3" gives "Taste 3", without one just "Taste".
    const auto with = [&t](const QString &word) { return t.detail.isEmpty() ? word : word + u' ' + t.detail; };
    switch (t.kind) {
    case K::unknown: return {};
    case K::key: return with(QStringLiteral("Taste"));
    case K::click: return QStringLiteral("Klick");
    case K::remote: return with(QStringLiteral("Fernsteuerung"));
    case K::start: return QStringLiteral("Start");
    case K::osc: return with(QStringLiteral("OSC"));
    case K::go: return QStringLiteral("GO");
    case K::automatic: return QStringLiteral("automatisch");
    case K::tablet: return with(QStringLiteral("Tablet"));
    case K::remoteGo: return QStringLiteral("GO (Fernsteuerung)");
    }
    return {};
}

// Rounds to a tenth of a second: 7040 ms becomes 7.04 and then "7,0 s".
QString secondsText(qint64 ms)
{
    // German decimal comma, one place: "7,0 s".
    return QLocale(QLocale::German).toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString switchingText(const FireRecord &r)
{
    using S = FireRecord::Switching;
    switch (r.switching) {
    case S::none: return QStringLiteral("—");
    case S::pending: return QStringLiteral("gesendet");
    case S::waiting: return QStringLiteral("wartet auf den Mischer");
    case S::confirmed: return QStringLiteral("bestätigt");
    case S::lateConfirmed: return QStringLiteral("spät bestätigt nach ") + secondsText(r.delayMs);
    case S::notTaken: return QStringLiteral("nicht übernommen");
    case S::takenLate: return QStringLiteral("spät übernommen nach ") + secondsText(r.delayMs);
    // A replaced press may have gone out in part, so the text depends on `sent` too; a value
    // outside that enum falls through to the empty string.
    case S::replaced:
        switch (r.sent) {
        case FireRecord::Sent::all: return QStringLiteral("ersetzt – alles gesendet");
        case FireRecord::Sent::auxOnly: return QStringLiteral("ersetzt – nur Aux gesendet");
        case FireRecord::Sent::nothing: return QStringLiteral("ersetzt – nichts gesendet");
        }
        break;
    case S::notConnected: return QStringLiteral("nicht verbunden");
    case S::tooLarge: return QStringLiteral("zu groß");
    }
    return {};
}

// Says that the cue failed but not why; the cause stays in cueFailure.
QString cueText(const FireRecord &r)
{
    using C = FireRecord::Cue;
    switch (r.cue) {
    case C::none: return QStringLiteral("—");
    case C::pending: return QStringLiteral("wartet");
    case C::started: return QStringLiteral("gestartet");
    case C::notStarted: return QStringLiteral("nicht gestartet");
    }
    return {};
}
