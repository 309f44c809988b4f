#pragma once

// A fire's fate, decided without I/O: what each fire's switching and cue start became.
// Time, the link's mirror and the cue client's answers go in; typed events and the next
// deadline come out. The Qt shell (FireWatch) feeds it and keeps only a timer.
//
// How it works:
// - Sending. The last press wins: while a mix this program started is still running, a
//   fire's program change is held back (a newer one replaces it) and sent the moment
//   the mirror shows the mix ended; its aux routes go out at once. Otherwise the mix,
//   when it ended, would swap a cut made meanwhile off program again.
// - Confirming. A fire is confirmed when the mirror shows its program and aux routes.
//   The bound (a cut: 1 s; a mix: 1 s to show the source on preview or program, then
//   the longest mix plus 1 s) runs only while the switcher answers: a stall makes the
//   fire wait („wartet auf den Mischer“), and the bound starts again when the switcher
//   answers again. Only a switcher that answers and shows something else past the
//   bound, or that after a lost session comes back without it, has not taken it.
//   "Answers" means heard from after its report of the fire was due: a mirror that the
//   switcher has not spoken to since the press (a switcher that died right after its
//   acknowledgement, a session that is already dead) proves nothing either way.
// - Late takes. A fire stays open to a late take until the next fire or 30 s after its
//   press. Shown past the normal bound it is late; shown after the failure was said,
//   it is taken late, and the log gets a second line.
// - The cue start ends on the cue client's answer. Start requests go out one at a
//   time, in order, and one waiting is replaced by a newer one: an answer for a cue
//   settles the oldest fire waiting for that cue, and the fires asked for before it that
//   are still waiting were replaced.
// - A fire's log line is written once both parts have an outcome.

#include "FireRecord.h"
#include "SwitcherTypes.h"

#include <QSet>

#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class FireFate
{
public:
    static constexpr qint64 cutBoundMs = 1000;
    // A mix shows its source on preview (or program) within this, or never started.
    static constexpr qint64 mixStartMs = 1000;
    // The switcher's mix rate is not mirrored; this is the longest one allowed for.
    static constexpr qint64 longestMixMs = 10000;
    // A datagram this long after sending comes after the switcher's report of it: the
    // mirror is current, so what it shows (or not) is the switcher's answer.
    static constexpr qint64 reportMs = 100;
    // How long a fire stays open to a late take (unless the next fire comes first).
    static constexpr qint64 openMs = 30000;
    // Start requests wait for each other and end on the cue client's own time-out;
    // without an answer by then the cue did not start.
    static constexpr qint64 cueBoundMs = 12000;

    // What the core needs of the link's published state.
    struct Mirror
    {
        bool connected = false;
        bool unanswered = false;
        std::optional<quint16> program;
        std::optional<quint16> preview;
        AuxMap aux;
        QSet<quint16> sources; // empty: not known
        qint64 heardAt = 0;    // when a datagram last came from the switcher (same clock as now)
    };
    struct Switching
    {
        std::optional<quint16> program;
        SceneTransition transition = SceneTransition::cut;
        QMap<int, quint16> aux;
        bool any() const { return program.has_value() || !aux.isEmpty(); }
    };
    // Sends switching to the link: false when nothing went out (not connected, too
    // large). The core's one side effect, given by the shell.
    using Perform = std::function<bool(const Switching &)>;

    // Something about a fire changed (tile, event stream).
    struct Changed
    {
        FireRecord record;
    };
    // A line for the as-run log.
    struct Logged
    {
        FireRecord record;
    };
    using Event = std::variant<Changed, Logged>;

    explicit FireFate(Perform perform) : m_perform(std::move(perform)) {}

    // A press. `record` carries the press (scene, names, cue id); its outcome parts are
    // filled here. Sends the switching (the caller has asked for the cue already) and
    // returns the record as it stands now.
    FireRecord fire(FireRecord record, const Switching &switching, qint64 now);
    // The link's published state changed.
    void mirror(const Mirror &mirror, qint64 now);
    // The cue client answered a start request for `cueId`: empty failure = taken.
    void cueFinished(const QString &cueId, const QString &failure, qint64 now);
    // Time passed (the shell's timer, at nextDeadline()).
    void tick(qint64 now);
    std::optional<qint64> nextDeadline() const;
    std::vector<Event> takeEvents() { return std::exchange(m_events, {}); }

    // The last fire as it stands, if any.
    const FireRecord *last() const { return m_fires.empty() ? nullptr : &m_fires.back().record; }
    bool mixRunning() const { return m_mix.has_value(); }
    bool holding() const { return m_held.has_value(); }

private:
    struct Mix
    {
        quint16 target = 0;
        qint64 since = 0;
        bool started = false; // the mirror showed the source on preview
    };
    struct Fire
    {
        FireRecord record;
        Switching switching;
        qint64 pressedAt = 0;
        qint64 sentAt = 0;       // when the switching (or its program) went out
        bool programSent = true; // false while held behind the running mix
        bool sawSource = false;  // a mix's source showed on preview or program
        bool sourceLate = false; // … but only after the mix's start bound
        qint64 waitingSince = 0;
        bool sessionLost = false; // the session ended while it was open
        bool reported = false;    // the switcher's state changed since it was sent
        bool open = true;         // a late take may still change it
        qint64 cueAskedAt = 0;
        bool logged = false;
    };

    void evaluate(qint64 now);
    void evaluateFire(Fire &f, qint64 now);
    void checkMix(qint64 now);
    void release(qint64 now);
    void startMix(quint16 target, qint64 now);
    void close(Fire &f, bool byNextFire);
    void wait(Fire &f, FireRecord::Cause cause, qint64 now);
    void decide(Fire &f, FireRecord::Switching outcome, qint64 now);
    void notTaken(Fire &f, FireRecord::Cause cause, int id, qint64 now);
    void changed(Fire &f);
    void maybeLog(Fire &f);
    void prune();
    bool shows(const Fire &f) const;
    std::pair<FireRecord::Cause, int> whyNot(const Fire &f) const;
    qint64 bound(const Fire &f) const;
    qint64 boundStart(const Fire &f) const { return std::max(f.sentAt, m_answeredSince); }
    Fire *find(quint64 serial);

    Perform m_perform;
    Mirror m_mirror;
    qint64 m_answeredSince = 0; // the switcher answers again since then
    std::optional<Mix> m_mix;
    std::optional<quint64> m_held; // the fire whose program change waits for the mix
    // The last fire, and before it those whose log line still waits for the cue.
    std::deque<Fire> m_fires;
    quint64 m_serial = 0;
    std::vector<Event> m_events;
};
