#pragma once

// One fire of a scene as it went out and how it ended: what the as-run log writes and
// what a tile warns with when the switcher did not take it.

#include "SwitcherTypes.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

struct FireRecord
{
    enum class Outcome {
        sent,          // went out; not watched to the end (a later fire took over)
        notConnected,  // nothing could go out: no switcher and no cue application
        tooLarge,      // the switching did not fit into one packet
        cueOnly,       // only the cue went out (a scene without switching)
        confirmed,     // the switcher shows the scene's program and aux routes
        notTaken,      // the switcher did not show them in time; see reason
    };

    QDateTime at;                   // local time of the press
    int number = 0;                 // position in the show order, from 1; 0 when not in it
    QUuid sceneId;
    QString sceneName;              // as the window shows it ("Szene N" for a blank name)
    std::optional<quint16> program; // program source sent, if any
    QString programName;
    SceneTransition transition = SceneTransition::cut;
    QMap<int, quint16> aux;         // the aux routes sent
    QString cueId;                  // empty without a cue
    QString cueTitle;
    Outcome outcome = Outcome::sent;
    QString reason;                 // German, for notTaken and a failed cue; else empty
};
Q_DECLARE_METATYPE(FireRecord)

// Short German word of an outcome, for the log's column.
QString outcomeText(FireRecord::Outcome outcome);
