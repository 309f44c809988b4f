#pragma once

// Sends the switching of each fire and watches the switcher's mirror until the fire is
// confirmed or known not to have taken.
//
// The last press wins: while a mix this program started is still running, a new
// fire's program change is held back (a newer one replaces it) and sent the moment the
// mirror shows the mix ended; its aux routes go out at once. Otherwise the mix, when it
// ended, would swap a cut made meanwhile off program again.
//
// Every fire is confirmed: the switcher's program and the fire's aux routes must show
// within a bound (a cut: 1 s from sending; a mix: 1 s to show the source on preview or
// program, then as long as the longest mix plus 1 s), and its cue start must be taken
// by the cue application. A fire that fails either says why in German until the next
// fire. Main thread only.

#include "FireRecord.h"
#include "SwitcherTypes.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

class ATEMConnection;
class RolavoClient;

class FireWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int cutBoundMs = 1000;
    // A mix shows its source on preview (or program) within this, or never started.
    static constexpr int mixStartMs = 1000;
    // The switcher's mix rate is not mirrored; this is the longest one allowed for.
    static constexpr int longestMixMs = 10000;
    // The cue client's own time-out ends every request before this.
    static constexpr int cueBoundMs = 5000;

    // Display names for the reasons: a source's and an aux output's.
    struct Names
    {
        std::function<QString(quint16)> source;
        std::function<QString(int)> aux;
    };

    FireWatch(ATEMConnection *atem, RolavoClient *rolavo, Names names, QObject *parent = nullptr);

    // Sends a fire's switching (the cue has been asked for by the caller) and starts
    // watching it; the previous fire's watch ends. Returns what the link's perform
    // returns: true when nothing was needed or it went out (or is held for the running
    // mix), false when nothing could go out. `record` is filled but for its outcome.
    bool fire(FireRecord record, std::optional<quint16> program, SceneTransition transition,
              const QMap<int, quint16> &aux);
    // A fire that sends no switching: watches only its cue.
    void fireCueOnly(FireRecord record);

    // Why the last fire did not take, when it is this scene's; else empty.
    QString warning(const QUuid &scene) const;
    // Whether a mix started here is still running (the next program change waits).
    bool mixRunning() const { return m_mix.has_value(); }
    bool holding() const { return m_held.has_value(); }

signals:
    // A fire has ended (its outcome and reason set); once per fire, in order.
    void settled(const FireRecord &record);
    // warning() may answer differently now.
    void warningChanged();

private:
    struct Mix
    {
        quint16 target = 0;
        QElapsedTimer since;
        bool started = false; // the mirror showed the source on preview
    };
    struct Held
    {
        quint16 program = 0;
        SceneTransition transition = SceneTransition::cut;
    };
    struct Watch
    {
        FireRecord record;
        bool switching = false;      // program or aux to confirm
        bool programSent = true;     // false while held behind the running mix
        bool sawSource = false;      // a mix's source showed on preview or program
        QElapsedTimer since;         // since the switching (or its program) went out
        bool cuePending = false;
        QElapsedTimer cueSince;
        QString switchFailure;
        QString cueFailure;
        bool switchDone = false;
    };

    void begin(FireRecord record, bool switching, bool cue);
    void check();
    void checkMix();
    void startMix(quint16 target);
    void release();
    void checkSwitching();
    void cueFinished(const QString &id, const QString &failure);
    void settle(FireRecord::Outcome outcome);
    static FireRecord::Outcome outcomeOf(const Watch &w);
    bool shows(const Watch &w) const;
    QString notTakenReason(const Watch &w) const;
    void setWarning(const QUuid &scene, const QString &text);
    void updateTimer();

    ATEMConnection *m_atem;
    RolavoClient *m_rolavo;
    Names m_names;
    std::optional<Mix> m_mix;
    std::optional<Held> m_held;
    std::optional<Watch> m_watch;
    QUuid m_warningScene;
    QString m_warning;
    QTimer m_timer;
};
