#include "FireFate.h"

#include <algorithm>

using S = FireRecord::Switching;
using C = FireRecord::Cause;

FireRecord FireFate::fire(FireRecord record, const Switching &switching, qint64 now)
{
    // The press before stays open to a late take only until this one takes over the
    // switching; a press that only starts a cue leaves it be.
    if (switching.any())
        for (Fire &f : m_fires)
            close(f, true);

    Fire f;
    f.record = std::move(record);
    f.record.serial = ++m_serial;
    f.switching = switching;
    f.pressedAt = now;
    f.sentAt = now;
    f.cueAskedAt = now;
    FireRecord &r = f.record;
    r.cue = r.cueId.isEmpty() ? FireRecord::Cue::none : FireRecord::Cue::pending;

    if (!switching.any()) {
        r.switching = S::none;
    } else if (m_mirror.connected && m_mix && switching.program) {
        // The running mix would swap this change off program when it ends: the aux
        // routes go now, the program change when the mix is over.
        const bool ok = switching.aux.isEmpty() || m_perform({std::nullopt, switching.transition, switching.aux});
        if (ok) {
            r.switching = S::pending;
            r.sent = switching.aux.isEmpty() ? FireRecord::Sent::nothing : FireRecord::Sent::auxOnly;
            f.programSent = false;
            m_held = r.serial;
        } else {
            r.switching = S::tooLarge;
            r.cause = C::tooLarge;
        }
    } else {
        const bool mixes = m_mirror.connected && switching.program && switching.transition == SceneTransition::mix
                           && m_mirror.program != switching.program;
        if (m_perform(switching)) {
            r.switching = S::pending;
            r.sent = FireRecord::Sent::all;
            if (mixes)
                startMix(*switching.program, now);
        } else if (m_mirror.connected) {
            r.switching = S::tooLarge;
            r.cause = C::tooLarge;
        } else {
            r.switching = S::notConnected;
        }
    }

    m_fires.push_back(std::move(f));
    Fire &added = m_fires.back();
    changed(added);
    evaluate(now);
    maybeLog(m_fires.back());
    const FireRecord result = m_fires.back().record;
    prune();
    return result;
}

void FireFate::mirror(const Mirror &mirror, qint64 now)
{
    const bool wasConnected = m_mirror.connected;
    const bool wasUnanswered = m_mirror.unanswered;
    const bool stateChanged = mirror.program != m_mirror.program || mirror.preview != m_mirror.preview
                              || mirror.aux != m_mirror.aux;
    m_mirror = mirror;
    if (stateChanged && mirror.connected)
        for (Fire &f : m_fires)
            if (f.open && f.programSent)
                f.reported = true;
    if ((wasUnanswered && !mirror.unanswered) || (!wasConnected && mirror.connected))
        m_answeredSince = now;
    if (wasConnected && !mirror.connected)
        for (Fire &f : m_fires)
            if (f.open)
                f.sessionLost = true;
    evaluate(now);
    prune();
}

void FireFate::cueFinished(const QString &cueId, const QString &failure, qint64 now)
{
    Q_UNUSED(now)
    const auto waits = [](const Fire &f) { return f.record.cue == FireRecord::Cue::pending; };
    const auto it = std::find_if(m_fires.begin(), m_fires.end(),
                                 [&](const Fire &f) { return waits(f) && f.record.cueId == cueId; });
    if (it == m_fires.end())
        return;
    // Requests go out in order: the ones asked for before this one either had their
    // answer or were replaced by a newer one while they waited.
    for (auto before = m_fires.begin(); before != it; ++before) {
        if (!waits(*before))
            continue;
        before->record.cue = FireRecord::Cue::notStarted;
        before->record.cueFailure = QStringLiteral("von einem späteren Cue abgelöst");
        changed(*before);
        maybeLog(*before);
    }
    it->record.cue = failure.isEmpty() ? FireRecord::Cue::started : FireRecord::Cue::notStarted;
    it->record.cueFailure = failure;
    changed(*it);
    maybeLog(*it);
    prune();
}

void FireFate::tick(qint64 now)
{
    for (Fire &f : m_fires) {
        if (f.record.cue == FireRecord::Cue::pending && now - f.cueAskedAt >= cueBoundMs) {
            f.record.cue = FireRecord::Cue::notStarted;
            f.record.cueFailure = QStringLiteral("keine Antwort von Rolavo");
            changed(f);
            maybeLog(f);
        }
    }
    evaluate(now);
    prune();
}

std::optional<qint64> FireFate::nextDeadline() const
{
    std::optional<qint64> next;
    const auto at = [&next](qint64 t) {
        if (!next || t < *next)
            next = t;
    };
    const bool answering = m_mirror.connected && !m_mirror.unanswered;
    if (m_mix && answering)
        at(std::max(m_mix->since, m_answeredSince) + (m_mix->started ? longestMixMs + cutBoundMs : mixStartMs));
    for (const Fire &f : m_fires) {
        const FireRecord &r = f.record;
        if (r.cue == FireRecord::Cue::pending)
            at(f.cueAskedAt + cueBoundMs);
        if (!f.open)
            continue;
        if (r.switchingOpen() || r.switching == S::notTaken)
            at(f.pressedAt + openMs);
        if (r.switching == S::pending && f.programSent && answering)
            at(boundStart(f) + bound(f));
        if (r.switching == S::waiting)
            at(f.waitingSince + (r.waitingMs / 1000 + 1) * 1000); // the seconds shown count on
    }
    return next;
}

// ---------------------------------------------------------------- the rules

void FireFate::evaluate(qint64 now)
{
    checkMix(now);
    for (Fire &f : m_fires)
        if (f.open)
            evaluateFire(f, now);
}

void FireFate::evaluateFire(Fire &f, qint64 now)
{
    FireRecord &r = f.record;
    if (now - f.pressedAt >= openMs) {
        close(f, false);
        return;
    }
    const bool connected = m_mirror.connected;
    if (r.switching == S::notTaken) {
        // Said not to be taken, and now it shows: say that instead, and log it too.
        if (connected && shows(f) && f.reported) {
            r.firstCause = r.cause;
            r.firstCauseId = r.causeId;
            r.cause = C::none;
            r.causeId = 0;
            r.switching = S::takenLate;
            r.delayMs = now - f.pressedAt;
            changed(f);
            if (f.logged) {
                FireRecord line = r;
                line.followUp = true;
                m_events.push_back(Logged{line});
            }
            maybeLog(f);
        }
        return;
    }
    if (!r.switchingOpen() || !f.programSent)
        return;
    if (!connected) {
        f.sessionLost = true;
        wait(f, C::connectionLost, now);
        return;
    }
    const auto program = f.switching.program;
    const bool mix = program && f.switching.transition == SceneTransition::mix;
    if (mix && !f.sawSource && (m_mirror.preview == program || m_mirror.program == program)) {
        f.sawSource = true;
        f.sourceLate = now - f.sentAt > mixStartMs;
    }
    // Shown on a mirror the switcher has spoken to since the fire went out.
    if (shows(f) && (f.reported || m_mirror.heardAt > f.sentAt)) {
        // Late is past the normal bound, whatever it waited for on the way.
        const qint64 normal = mix ? longestMixMs + cutBoundMs : cutBoundMs;
        const bool late = f.sourceLate || now - f.pressedAt > normal;
        decide(f, late ? S::lateConfirmed : S::confirmed, now);
        return;
    }
    if (m_mirror.unanswered) {
        wait(f, C::noAnswer, now);
        return;
    }
    const bool current = m_mirror.heardAt >= std::max(f.sentAt, m_answeredSince) + reportMs;
    const bool expired = now - boundStart(f) >= bound(f);
    if (expired && !current) {
        // Past the bound, and nothing heard from the switcher since its report was due.
        wait(f, C::noAnswer, now);
        return;
    }
    if (r.switching == S::waiting) {
        // Answering again: the bound starts anew (boundStart).
        r.switching = S::pending;
        r.cause = C::none;
        r.waitingMs = 0;
        changed(f);
    }
    if (expired) {
        auto [cause, id] = whyNot(f);
        // Back after a lost session (the bound starts again with it: the switcher may
        // still carry out what reached it before): what is missing stays the likeliest
        // cause, else the lost connection.
        if (f.sessionLost && cause != C::sourceMissing && cause != C::outputMissing)
            cause = C::connectionLost, id = 0;
        notTaken(f, cause, id, now);
    }
}

void FireFate::wait(Fire &f, FireRecord::Cause cause, qint64 now)
{
    FireRecord &r = f.record;
    if (r.switching != S::waiting || r.cause != cause) {
        if (r.switching != S::waiting)
            f.waitingSince = now;
        r.switching = S::waiting;
        r.cause = cause;
        r.waitingMs = now - f.waitingSince;
        changed(f);
        return;
    }
    const qint64 ms = now - f.waitingSince;
    const bool newSecond = ms / 1000 != r.waitingMs / 1000;
    r.waitingMs = ms;
    if (newSecond)
        changed(f);
}

qint64 FireFate::bound(const Fire &f) const
{
    if (f.switching.program && f.switching.transition == SceneTransition::mix)
        return f.sawSource ? longestMixMs + cutBoundMs : mixStartMs;
    return cutBoundMs;
}

bool FireFate::shows(const Fire &f) const
{
    return showsSwitching(f.switching.program, f.switching.aux, m_mirror.program, m_mirror.aux);
}

std::pair<FireRecord::Cause, int> FireFate::whyNot(const Fire &f) const
{
    // The likeliest cause first: a source or an output the switcher does not have.
    const auto missing = [&](quint16 id) { return !m_mirror.sources.isEmpty() && !m_mirror.sources.contains(id); };
    const auto program = f.switching.program;
    if (program && m_mirror.program != program && missing(*program))
        return {C::sourceMissing, *program};
    for (auto it = f.switching.aux.cbegin(); it != f.switching.aux.cend(); ++it) {
        const auto r = m_mirror.aux.constFind(it.key());
        if (r != m_mirror.aux.constEnd() && *r == it.value())
            continue;
        if (!m_mirror.aux.isEmpty() && r == m_mirror.aux.constEnd())
            return {C::outputMissing, it.key()};
        if (missing(it.value()))
            return {C::sourceMissing, it.value()};
    }
    if (program && f.switching.transition == SceneTransition::mix && !f.sawSource)
        return {C::mixNotStarted, 0};
    if (program && m_mirror.program != program && m_mirror.program)
        return {C::showsOther, *m_mirror.program};
    return {C::notSwitched, 0};
}

void FireFate::decide(Fire &f, FireRecord::Switching outcome, qint64 now)
{
    FireRecord &r = f.record;
    r.switching = outcome;
    r.cause = C::none;
    r.causeId = 0;
    r.waitingMs = 0;
    r.delayMs = now - f.pressedAt;
    changed(f);
    maybeLog(f);
}

void FireFate::notTaken(Fire &f, FireRecord::Cause cause, int id, qint64 now)
{
    FireRecord &r = f.record;
    r.switching = S::notTaken;
    r.cause = cause;
    r.causeId = id;
    r.waitingMs = 0;
    r.delayMs = now - f.pressedAt;
    changed(f);
    maybeLog(f);
}

void FireFate::close(Fire &f, bool byNextFire)
{
    if (!f.open)
        return;
    f.open = false;
    f.record.closed = true;
    // A program change still waiting for the mix never goes out after a later press or
    // once nobody watches it: it would land as a take from the past.
    if (m_held == f.record.serial)
        m_held.reset();
    FireRecord &r = f.record;
    if (r.switchingOpen()) {
        if (byNextFire) {
            r.switching = S::replaced;
            r.cause = C::none;
        } else {
            // 30 s without an answer: what became of it is not known.
            r.switching = S::waiting;
            if (r.cause == C::none)
                r.cause = C::noAnswer;
        }
        changed(f);
    }
    maybeLog(f);
}

// ---------------------------------------------------------------- the running mix

void FireFate::checkMix(qint64 now)
{
    if (!m_mix)
        return;
    if (!m_mirror.connected) {
        // Nothing held may go out on a later connection: that would be a fire from the
        // past.
        m_mix.reset();
        if (const auto held = std::exchange(m_held, std::nullopt))
            if (Fire *f = find(*held))
                notTaken(*f, C::connectionLost, 0, now);
        return;
    }
    if (m_mirror.program == m_mix->target) {
        m_mix.reset();
    } else if (m_mirror.preview == m_mix->target) {
        m_mix->started = true;
    }
    if (m_mix && !m_mirror.unanswered) {
        const qint64 since = std::max(m_mix->since, m_answeredSince);
        if (now - since >= (m_mix->started ? longestMixMs + cutBoundMs : mixStartMs))
            m_mix.reset(); // never started, or never ended: stop waiting for it
    }
    if (!m_mix)
        release(now);
}

void FireFate::startMix(quint16 target, qint64 now)
{
    m_mix = Mix{target, now, false};
}

void FireFate::release(qint64 now)
{
    const auto held = std::exchange(m_held, std::nullopt);
    if (!held)
        return;
    Fire *f = find(*held);
    if (!f)
        return;
    const auto program = *f->switching.program;
    const auto transition = f->switching.transition;
    const bool mixes = transition == SceneTransition::mix && m_mirror.program != program;
    if (!m_perform({program, transition, {}})) {
        notTaken(*f, C::notSwitched, 0, now);
        return;
    }
    if (mixes)
        startMix(program, now);
    f->programSent = true;
    f->sentAt = now;
    f->record.sent = FireRecord::Sent::all;
    changed(*f);
}

// ---------------------------------------------------------------- bookkeeping

void FireFate::changed(Fire &f)
{
    m_events.push_back(Changed{f.record});
}

void FireFate::maybeLog(Fire &f)
{
    const FireRecord &r = f.record;
    if (f.logged || (f.open && r.switchingOpen()) || r.cue == FireRecord::Cue::pending)
        return;
    f.logged = true;
    m_events.push_back(Logged{r});
}

void FireFate::prune()
{
    // The last fire stays for last(); older ones only until their line is written.
    while (m_fires.size() > 1 && !m_fires.front().open && m_fires.front().logged)
        m_fires.pop_front();
}

FireFate::Fire *FireFate::find(quint64 serial)
{
    for (Fire &f : m_fires)
        if (f.record.serial == serial)
            return &f;
    return nullptr;
}
