#pragma once

// The running order's pointer rules, without any I/O: which scene GO fires next, where a
// fire from anywhere moves the pointer, stepping it by hand, and the auto-follow
// countdown. The caller does the firing and passes a monotonic time in milliseconds.
//
// How it works:
// - The pointer is "Als Nächstes": a place in the order, or the end. It starts at the
//   top and stays there through edits until a fire or a step moves it; from then on it
//   follows its scene when the order is edited, and a scene taken out leaves it on the
//   one that followed it.
// - A fire that went out (GO, a key, a click, the control interface, auto-follow) puts
//   the pointer on the scene after the fired one. A scene not in the order leaves it
//   where it is; so does a fire that was refused or swallowed, because the caller
//   reports only fires that went out.
// - GO answers with the scene to fire (the pointer stays until that fire went out),
//   the end, or a bounce: a second GO within goBounceMs of the last one that counted is
//   the same press, so a bouncing foot switch cannot skip a scene.
// - Auto-follow: a fired scene with follow seconds arms the countdown; it starts when
//   that fire is on air and, when it ends, due() names "Als Nächstes" to fire. Any
//   other fire, GO, stop() (Escape, a lost link) and suspend (editor, arrange mode)
//   end it; a suspended order arms nothing.

#include <QList>
#include <QUuid>

#include <optional>

class RunningOrder
{
public:
    static constexpr qint64 goBounceMs = 300;

    struct Entry
    {
        QUuid id;
        std::optional<int> followSeconds;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    enum class Outcome { fire, end, bounce };
    struct Go
    {
        Outcome outcome = Outcome::end;
        QUuid scene; // fire: the scene to fire
    };

    void setOrder(const QList<Entry> &order);
    const QList<Entry> &order() const { return m_order; }

    // "Als Nächstes" and the one after it; none at the end.
    std::optional<QUuid> next() const { return at(m_pointer); }
    std::optional<QUuid> afterNext() const { return at(m_pointer + 1); }
    // The pointer's place, from 0; order().size() at the end.
    int pointer() const { return m_pointer; }
    // The entry of a scene, if it is in the order.
    std::optional<Entry> entry(const QUuid &id) const;

    Go go(qint64 nowMs);
    // A fire that went out.
    void fired(const QUuid &id);
    // A fire's switching (or its cue, for a cue-only scene) is on air.
    void onAir(const QUuid &id, qint64 nowMs);
    // Moves the pointer without firing; false when it is already at that end.
    bool stepForward();
    bool stepBack();
    // Ends the countdown (Escape, a lost link).
    void stop();
    // Editor or arrange mode: no countdown runs or starts.
    void setSuspended(bool on);
    bool suspended() const { return m_suspended; }

    // When the countdown ends; none while none runs.
    std::optional<qint64> deadline() const { return m_deadline; }
    // Once the countdown has ended: what to fire (or the end); the countdown is over
    // then. None before its deadline or while none runs.
    std::optional<Go> due(qint64 nowMs);

private:
    std::optional<QUuid> at(qsizetype index) const;
    qsizetype indexOf(const QUuid &id) const;
    void point(qsizetype index);

    QList<Entry> m_order;
    int m_pointer = 0;
    std::optional<QUuid> m_pointed; // the scene at the pointer, to follow it through edits
    bool m_moved = false;           // a fire or a step has moved the pointer
    std::optional<qint64> m_lastGo;
    std::optional<QUuid> m_armed; // fired with follow seconds, not on air yet
    std::optional<qint64> m_deadline;
    bool m_suspended = false;
};
