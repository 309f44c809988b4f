#pragma once

// One fire of a scene as it went out and how each of its two parts ended: the switching
// and the cue start. What the tile, the as-run log and the control interface tell about
// a fire is read from this one value, so they cannot tell different stories.

#include "SwitcherTypes.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// Where a press came from: the as-run log's "Auslöser".
struct FireTrigger
{
    enum class Kind { unknown, key, click, remote, start, osc, go, automatic, tablet, remoteGo };
    Kind kind = Kind::unknown;
    QString detail; // the key's digit, the remote client's or sender's address
};

struct FireRecord
{
    // The switching part. Open states (pending, waiting) can still change; the others
    // are an outcome, though a take that lands after notTaken still turns it into
    // takenLate while the fire is open.
    enum class Switching {
        none,          // the scene switches nothing
        pending,       // went out (or is held for the running mix); not shown yet
        waiting,       // went out, but the switcher is not answering or its session ended
        confirmed,     // the switcher shows it, within the normal bound
        lateConfirmed, // the switcher shows it, later than the normal bound, no failure shown
        notTaken,      // the switcher answers and shows something else past the bound
        takenLate,     // shown after notTaken had already been said
        replaced,      // a later press took over before it was confirmed
        notConnected,  // nothing went out: no switcher
        tooLarge,      // nothing went out: the switching does not fit one packet
    };
    enum class Cue {
        none,       // the scene has no cue
        pending,    // asked for, no answer yet
        started,    // the cue application took it
        notStarted, // see cueFailure
    };
    // What of the switching reached the link.
    enum class Sent { nothing, auxOnly, all };
    // Why the switching was not (yet) taken; `causeId` names the source or the output.
    enum class Cause {
        none,
        noAnswer,       // the switcher does not acknowledge
        connectionLost, // the session ended; after reconnecting it did not show it
        sourceMissing,  // causeId: source id
        outputMissing,  // causeId: aux index
        mixNotStarted,
        showsOther, // causeId: the program source it shows
        notSwitched,
        tooLarge,
    };

    // --- the press, fixed when it is made ---
    quint64 serial = 0; // counts the fires of this run, from 1
    QDateTime at;       // local time of the press
    int number = 0;     // position in the show order, from 1; 0 when not in it
    QUuid sceneId;
    QString sceneName;              // as the window shows it ("Szene N" for a blank name)
    std::optional<quint16> program; // program source sent, if any
    QString programName;
    SceneTransition transition = SceneTransition::cut;
    QMap<int, quint16> aux;      // the aux routes sent
    QMap<int, QString> auxNames; // output names of those routes
    QMap<int, QString> auxSourceNames;
    QString cueId; // empty without a cue
    QString cueTitle;
    QString mixerName; // the switcher's name and address at the press
    QString mixerHost;
    QString note; // what else the operator should know ("Standbild fehlt …")
    FireTrigger trigger;

    // --- the outcome, decided by the fire's fate ---
    Switching switching = Switching::none;
    Sent sent = Sent::nothing;
    Cause cause = Cause::none;
    int causeId = 0;
    qint64 delayMs = 0;             // press to confirmation (late takes)
    qint64 waitingMs = 0;           // how long it has waited for the switcher (waiting)
    Cause firstCause = Cause::none; // takenLate: why it was said not to be taken
    int firstCauseId = 0;
    Cue cue = Cue::none;
    QString cueFailure;    // German, from the cue client, for notStarted
    bool followUp = false; // a log line after the first one (a late take)
    bool closed = false;   // no longer open to a late take

    // German reason the tile shows, one line a part; empty when there is nothing to say.
    QString reason;

    bool switchingOpen() const { return switching == Switching::pending || switching == Switching::waiting; }
    bool switchingFailed() const
    {
        return switching == Switching::notTaken || switching == Switching::notConnected
               || switching == Switching::tooLarge;
    }
};
Q_DECLARE_METATYPE(FireRecord)

// Machine words of the control interface (listed in the handbook).
QString switchingWord(FireRecord::Switching s);
QString cueWord(FireRecord::Cue c);
QString triggerText(const FireTrigger &t);
// German words of the as-run log's columns.
QString switchingText(const FireRecord &r);
QString cueText(const FireRecord &r);
// "7,0 s"
QString secondsText(qint64 ms);
