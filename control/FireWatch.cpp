/*
 * Follows a fire until the mirrored switcher state shows it, a time bound runs out or a newer fire
 * replaces it, then emits settled with the outcome and reason. fire() and fireCueOnly() open the
 * watch through begin(); switcher signals, the cue result and the timer lead to check(), which
 * settles once both switching and cue are done. One running mix and one held program change are
 * tracked apart from the watch, so they can outlast it.
 */
#include "FireWatch.h"

#include "ATEMConnection.h"
#include "RolavoClient.h"

#include <QStringList>

FireWatch::FireWatch(ATEMConnection *atem, RolavoClient *rolavo, Names names, QObject *parent)
    : QObject(parent), m_atem(atem), m_rolavo(rolavo), m_names(std::move(names))
{
    // Mirror changes decide at once; the timer only notices bounds running out.
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                        &ATEMConnection::previewChanged, &ATEMConnection::auxChanged})
        connect(m_atem, signal, this, &FireWatch::check);
    connect(m_rolavo, &RolavoClient::playFinished, this, &FireWatch::cueFinished);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &FireWatch::check);
}

// The arguments are what gets sent, while the record's program, transition and aux are what
// checkSwitching() later compares, so both must describe the same scene. The result is also true
// for a held program change, which has not left yet.
bool FireWatch::fire(FireRecord record, std::optional<quint16> program, SceneTransition transition,
                     const QMap<int, quint16> &aux)
{
    const bool cue = !record.cueId.isEmpty();
    const bool connected = m_atem->status().kind == LinkStatus::connected;
    bool sent = false;
    bool held = false;
    if (connected && m_mix && program) {
        // The running mix would swap this change off program when it ends: the aux
        // routes go now, the program change when the mix is over. A newer fire's
        // change replaces one still waiting.
        sent = aux.isEmpty() || m_atem->perform(std::nullopt, transition, aux);
        if (sent) {
            m_held = Held{*program, transition};
            held = true;
        }
    } else {
        // Compared before sending, while program() still shows the old source. With source 1 on
        // program, a mix to 2 is tracked with target 2, but a mix to 1 is not, as there is no
        // change to wait for.
        const bool mixes = connected && program && transition == SceneTransition::mix
                           && m_atem->program() != program;
        sent = m_atem->perform(program, transition, aux);
        if (sent && mixes)
            startMix(*program);
    }

    if (!sent) {
        record.outcome = connected ? FireRecord::Outcome::tooLarge
                                   : (cue ? FireRecord::Outcome::cueOnly
                                          : FireRecord::Outcome::notConnected);
        begin(record, false, cue);
        if (connected && m_watch) {
            m_watch->switchFailure = QStringLiteral("zu viele Befehle für ein Paket");
            m_watch->switchDone = true;
        }
        check();
        return sent;
    }
    begin(record, program.has_value() || !aux.isEmpty(), cue);
    if (m_watch)
        m_watch->programSent = !held;
    check();
    return sent;
}

// Leaves a running mix and a held change alone, so a held one still goes out later although the
// watch of its fire ends here.
void FireWatch::fireCueOnly(FireRecord record)
{
    record.outcome = FireRecord::Outcome::cueOnly;
    begin(record, false, !record.cueId.isEmpty());
    check();
}

void FireWatch::begin(FireRecord record, bool switching, bool cue)
{
    // A newer fire ends the watch of the one before: what it showed no longer counts,
    // but what is already known does.
    if (m_watch)
        settle(outcomeOf(*m_watch));
    // This also clears a warning settle() has just set: only the newest fire can warn, while the
    // older reason still travels in its record.
    setWarning({}, {});
    Watch w;
    w.record = std::move(record);
    w.switching = switching && m_atem->status().kind == LinkStatus::connected;
    w.switchDone = !w.switching;
    w.since.start();
    w.cuePending = cue;
    w.cueSince.start();
    m_watch = std::move(w);
    updateTimer();
}

// checkMix() comes first because it may release a held change and restart the watch's clock, which
// checkSwitching() then judges. Settling comes after both and empties m_watch, so updateTimer()
// can then stop the timer.
void FireWatch::check()
{
    checkMix();
    if (m_watch)
        checkSwitching();
    if (m_watch && m_watch->cuePending && m_watch->cueSince.hasExpired(cueBoundMs))
        m_watch->cuePending = false; // no word from the cue client: nothing to report
    if (m_watch && m_watch->switchDone && !m_watch->cuePending)
        settle(outcomeOf(*m_watch));
    updateTimer();
}

FireRecord::Outcome FireWatch::outcomeOf(const Watch &w)
{
    // What is known so far: a failure of either part, else the switching seen, else
    // how the fire went out.
    if (!w.switchFailure.isEmpty() || !w.cueFailure.isEmpty())
        return w.record.outcome == FireRecord::Outcome::tooLarge ? FireRecord::Outcome::tooLarge
                                                                 : FireRecord::Outcome::notTaken;
    if (w.switching && w.switchDone)
        return FireRecord::Outcome::confirmed;
    return w.record.outcome;
}

// Waits in two stages, both timed from startMix(): up to mixStartMs until preview shows the
// target, then up to longestMixMs + cutBoundMs until program does. If source 4 is held during a
// mix to 2, program reporting 2 ends the mix and 4 goes out in the same call.
void FireWatch::checkMix()
{
    if (!m_mix)
        return;
    if (m_atem->status().kind != LinkStatus::connected) {
        // Nothing held may go out on a later connection: that would be a fire from the
        // past.
        m_mix.reset();
        m_held.reset();
        return;
    }
    if (m_atem->program() == m_mix->target) {
        m_mix.reset();
    } else if (m_atem->preview() == m_mix->target) {
        m_mix->started = true;
    }
    if (m_mix && (m_mix->started ? m_mix->since.hasExpired(longestMixMs + cutBoundMs)
                                 : m_mix->since.hasExpired(mixStartMs)))
        m_mix.reset(); // never started, or never ended: stop waiting for it
    if (!m_mix)
        release();
}

void FireWatch::startMix(quint16 target)
{
    m_mix = Mix{target, {}, false};
    m_mix->since.start();
}

void FireWatch::release()
{
    // Emptied before perform(), so a check() run from inside it could not send the change twice.
    const auto held = std::exchange(m_held, std::nullopt);
    if (!held)
        return;
    const bool mixes = held->transition == SceneTransition::mix && m_atem->program() != held->program;
    if (m_atem->perform(held->program, held->transition, {}) && mixes)
        startMix(held->program);
    // The bound counts from here, not from the press, so the time spent waiting for the earlier
    // mix is not held against this fire.
    if (m_watch && !m_watch->programSent) {
        m_watch->programSent = true;
        m_watch->since.start();
    }
}

void FireWatch::checkSwitching()
{
    Watch &w = *m_watch;
    if (w.switchDone)
        return;
    if (m_atem->status().kind != LinkStatus::connected) {
        w.switchFailure = QStringLiteral("Verbindung zum Mischer verloren");
        w.switchDone = true;
        return;
    }
    // The link is tested before this, so a held change dropped by a disconnect fails at once
    // instead of waiting on.
    if (!w.programSent)
        return;
    if (shows(w)) {
        w.switchDone = true;
        return;
    }
    const auto program = w.record.program;
    if (program && w.record.transition == SceneTransition::mix
        && (m_atem->preview() == program || m_atem->program() == program))
        w.sawSource = true;
    int bound = cutBoundMs;
    if (program && w.record.transition == SceneTransition::mix)
        bound = w.sawSource ? longestMixMs + cutBoundMs : mixStartMs;
    if (w.since.hasExpired(bound)) {
        w.switchFailure = notTakenReason(w);
        w.switchDone = true;
    }
}

// Compares only what the record names: a scene with program 3 and aux key 0 ignores the other
// outputs. An output the switcher does not report counts as not shown.
bool FireWatch::shows(const Watch &w) const
{
    if (w.record.program && m_atem->program() != w.record.program)
        return false;
    const AuxMap &reported = m_atem->aux();
    for (auto it = w.record.aux.cbegin(); it != w.record.aux.cend(); ++it) {
        const auto r = reported.constFind(it.key());
        if (r == reported.constEnd() || *r != it.value())
            return false;
    }
    return true;
}

QString FireWatch::notTakenReason(const Watch &w) const
{
    // A switcher that stopped answering took nothing, whatever its last state shows.
    if (m_atem->unanswered())
        return QStringLiteral("der Mischer antwortet nicht");
    // The likeliest cause next: a source or an output the switcher does not have.
    const auto &sources = m_atem->sources();
    // With an empty source list nothing can be called missing, so the later, more general reasons
    // apply.
    auto missing = [&](quint16 id) { return !sources.isEmpty() && !sources.contains(id); };
    const auto program = w.record.program;
    if (program && m_atem->program() != program && missing(*program))
        return m_names.source(*program) + QStringLiteral(" gibt es am Mischer nicht");
    const AuxMap &reported = m_atem->aux();
    for (auto it = w.record.aux.cbegin(); it != w.record.aux.cend(); ++it) {
        // value() gives 0 for an absent output, so contains() keeps a route to source 0 from
        // passing as done there.
        if (reported.value(it.key()) == it.value() && reported.contains(it.key()))
            continue;
        if (!reported.isEmpty() && !reported.contains(it.key()))
            return QStringLiteral("Ausgang „%1“ gibt es am Mischer nicht").arg(m_names.aux(it.key()));
        if (missing(it.value()))
            return m_names.source(it.value()) + QStringLiteral(" gibt es am Mischer nicht");
    }
    if (program && w.record.transition == SceneTransition::mix && !w.sawSource)
        return QStringLiteral("der Mischer hat die Blende nicht begonnen");
    if (program && m_atem->program() != program && m_atem->program())
        return QStringLiteral("der Mischer zeigt %1").arg(m_names.source(*m_atem->program()));
    return QStringLiteral("der Mischer hat nicht umgeschaltet");
}

void FireWatch::cueFinished(const QString &id, const QString &failure)
{
    if (!m_watch || !m_watch->cuePending || id != m_watch->record.cueId)
        return;
    m_watch->cuePending = false;
    m_watch->cueFailure = failure;
    check();
}

// Needs a watch to be set. It is moved out and reset before any signal is emitted, so a slot that
// leads back into check() cannot settle the same fire again. Switching and cue can both have
// failed, which gives a reason of two lines.
void FireWatch::settle(FireRecord::Outcome outcome)
{
    Watch w = std::move(*m_watch);
    m_watch.reset();
    w.record.outcome = outcome;
    QStringList reasons;
    if (!w.switchFailure.isEmpty())
        reasons.append(QStringLiteral("Nicht übernommen: %1 – %2").arg(w.record.sceneName, w.switchFailure));
    if (!w.cueFailure.isEmpty()) {
        const QString title = w.record.cueTitle.isEmpty() ? w.record.cueId : w.record.cueTitle;
        reasons.append(QStringLiteral("Cue „%1“ nicht gestartet – %2").arg(title, w.cueFailure));
    }
    w.record.reason = reasons.join(u'\n');
    if (!w.record.reason.isEmpty())
        setWarning(w.record.sceneId, w.record.reason);
    emit settled(w.record);
}

QString FireWatch::warning(const QUuid &scene) const
{
    return !m_warning.isEmpty() && scene == m_warningScene ? m_warning : QString();
}

void FireWatch::setWarning(const QUuid &scene, const QString &text)
{
    if (scene == m_warningScene && text == m_warning)
        return;
    m_warningScene = scene;
    m_warning = text;
    emit warningChanged();
}

// A mix or a held change needs the timer even with no watch left, or an expired bound could go
// unnoticed and the held change stay waiting.
void FireWatch::updateTimer()
{
    const bool needed = m_mix || m_held || m_watch;
    if (needed && !m_timer.isActive())
        m_timer.start();
    else if (!needed && m_timer.isActive())
        m_timer.stop();
}
