/*
 * Carries out the running order: m_core decides what comes next and when a countdown is due, and
 * this code fires it through the model. A GO press and an expired countdown both lead to
 * fireNext(); the core hears of the fire through the model's sceneFired signal and fired(), not
 * from fireNext() itself. Confirmed fires return through fireChanged(), which notes the on-air
 * time and tells the core. armTimer() alone sets the countdown timer, from the core's deadline.
 * Preview wishes are gathered by a zero-interval timer and checked in sendPreview() when it
 * expires.
 */
#include "GoControl.h"

#include "SceneBoard.h"

#include "ATEMConnection.h"
#include "FireWatch.h"
#include "Preferences.h"
#include "Show.h"

#include <QDateTime>
#include <QHash>

#include <chrono>

GoControl::GoControl(AppModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // Read straight into the member: the setter would write the preference back and emit a signal.
    m_previewNext = Preferences::boolValue(QString::fromLatin1(previewKey));
    // Nothing runs on its own until the show page says it is up.
    m_core.setSuspended(true);
    m_countdown.setSingleShot(true);
    m_countdown.setTimerType(Qt::PreciseTimer);
    connect(&m_countdown, &QTimer::timeout, this, &GoControl::countdownEnded);
    // Several signals come from one change of the mirror: one look at the preview.
    m_previewCheck.setSingleShot(true);
    m_previewCheck.setInterval(0);
    connect(&m_previewCheck, &QTimer::timeout, this, &GoControl::sendPreview);

    Show *show = m_model->show();
    // A scene edited in its place leaves the order as it was.
    connect(show, &Show::scenesChanged, this, [this](const QUuid &edited) {
        if (edited.isNull())
            takeOrder();
    });
    connect(show, &Show::runningOrderChanged, this, &GoControl::takeOrder);
    connect(m_model, &AppModel::sceneFired, this, &GoControl::fired);
    connect(m_model, &AppModel::fireChanged, this, &GoControl::fireChanged);
    connect(m_model, &AppModel::firingChanged, this, &GoControl::changed);
    ATEMConnection *atem = m_model->atem();
    connect(atem, &ATEMConnection::statusChanged, this, &GoControl::linkChanged);
    connect(atem, &ATEMConnection::programChanged, this, &GoControl::wantPreview);
    connect(atem, &ATEMConnection::previewChanged, this, &GoControl::wantPreview);
    takeOrder();
}

// Steady time, so a change of the system clock does not shorten or stretch a countdown. The core's
// deadlines are on this scale and must not be mixed with times since 1970.
qint64 GoControl::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GoControl::takeOrder()
{
    QList<RunningOrder::Entry> order;
    for (const RunningEntry &e : m_model->show()->runningOrder())
        order.append({e.id, e.followSeconds});
    // Signals also arrive when the order is the same as before; the core is then left alone and
    // nobody is notified.
    if (order == m_core.order())
        return;
    m_core.setOrder(order);
    emit changed();
    wantPreview();
}

// ---------------------------------------------------------------- what reads it

QString GoControl::nextId() const
{
    const auto id = m_core.next();
    return id ? uuidText(*id) : QString();
}

QString GoControl::afterId() const
{
    const auto id = m_core.afterNext();
    return id ? uuidText(*id) : QString();
}

QString GoControl::nowId() const
{
    const auto id = m_model->lastFired();
    return id ? uuidText(*id) : QString();
}

double GoControl::nowSince() const
{
    const auto id = m_model->lastFired();
    // While scene B is fired but not yet confirmed, the stored time still belongs to scene A, so
    // the ids differ and the answer is 0.
    return id && id == m_onAirScene ? double(m_onAirAt) : 0.0;
}

double GoControl::countdownEnd() const
{
    const auto deadline = m_core.deadline();
    if (!deadline)
        return 0.0;
    // Carries the steady deadline over to wall-clock time through the remainder: a deadline of
    // 12000 at steady time 9500 gives the current time plus 2500 ms. An overdue one gives the
    // current time, as 0 would mean that no countdown runs.
    return double(QDateTime::currentMSecsSinceEpoch() + std::max<qint64>(0, *deadline - now()));
}

QList<int> GoControl::orderNumbers() const
{
    QList<int> list;
    list.reserve(m_core.order().size());
    for (const RunningOrder::Entry &e : m_core.order()) {
        const SceneBoard::Row *r = m_model->board()->row(e.id);
        // A scene without a row on the board gets 0 instead of being left out, so positions in the
        // list match those in the order.
        list.append(r ? r->number : 0);
    }
    return list;
}

std::optional<int> GoControl::nextNumber() const
{
    const auto id = m_core.next();
    if (!id)
        return std::nullopt;
    return m_model->showNumber(*id);
}

// ---------------------------------------------------------------- GO and the pointer

GoControl::Result GoControl::go(FireTrigger::Kind kind)
{
    // The core judges the press by its time, which lets it count a double press once. The timer is
    // matched to the core's deadline before the outcome is handled, so this holds for the early
    // returns too.
    const RunningOrder::Go g = m_core.go(now());
    armTimer();
    Result r;
    switch (g.outcome) {
    case RunningOrder::Outcome::bounce:
        // The same press as the last GO: nothing to say in the window.
        r.outcome = Outcome::bounce;
        r.text = QStringLiteral("Doppelt gedrückt – als ein GO gezählt");
        return r;
    case RunningOrder::Outcome::end:
        r.outcome = Outcome::end;
        r.text = QStringLiteral("Ende des Ablaufs");
        setMessage(r.text);
        emit changed();
        return r;
    case RunningOrder::Outcome::fire: break;
    }
    return fireNext(g.scene, kind);
}

// Shared by GO and the countdown. When it fires nothing, the German text goes both into the result
// and into the message, so a caller that drops the result still leaves the operator a word.
GoControl::Result GoControl::fireNext(const QUuid &id, FireTrigger::Kind kind)
{
    Result r;
    const auto scene = m_model->show()->scene(id);
    if (!scene) {
        r.outcome = Outcome::end;
        r.text = QStringLiteral("Ende des Ablaufs");
        setMessage(r.text);
        return r;
    }
    // A number of 0 means the scene has no place in the show order, and the label then uses its
    // title.
    const int number = m_model->showNumber(id);
    const QString label = number > 0 ? QStringLiteral("Szene %1").arg(number)
                                     : AppModel::sceneTitle(scene->name, number);
    if (!scene->switches() && !scene->hasCue()) {
        // Said, and the pointer stays: GO never skips a scene silently.
        r.outcome = Outcome::refused;
        r.text = QStringLiteral("%1 schaltet nichts").arg(label);
        setMessage(r.text);
        emit changed();
        return r;
    }
    r.press = m_model->press(*scene, {kind, {}});
    if (!r.press.fired) {
        r.outcome = Outcome::refused;
        // The model's own note is preferred because it can name the cause; the general text stands
        // in when there is none.
        r.text = r.press.note.isEmpty() ? QStringLiteral("%1 nicht geschaltet").arg(label) : r.press.note;
        setMessage(r.text);
        emit changed();
        return r;
    }
    r.outcome = Outcome::fired;
    return r;
}

bool GoControl::stepForward()
{
    const bool moved = m_core.stepForward();
    // The last GO's message no longer fits once the operator steps, so it goes even if the pointer
    // could not move.
    setMessage({});
    emit changed();
    wantPreview();
    return moved;
}

bool GoControl::stepBack()
{
    const bool moved = m_core.stepBack();
    setMessage({});
    emit changed();
    wantPreview();
    return moved;
}

void GoControl::stop()
{
    // The core comes first, because armTimer() reads its deadline to decide whether the timer
    // stops.
    m_core.stop();
    armTimer();
    emit changed();
}

void GoControl::setSuspended(bool on)
{
    if (on == m_core.suspended())
        return;
    m_core.setSuspended(on);
    armTimer();
    emit changed();
}

// Emits nothing itself; the message property is announced through changed().
void GoControl::setMessage(const QString &text)
{
    m_message = text;
}

// ---------------------------------------------------------------- what the desk tells

void GoControl::fired(const QUuid &scene)
{
    // The core must take the fire before the other steps, since the countdown and the next scene
    // are read from it. Forgetting the sent preview lets the new next scene go to the preview bus
    // even if it has the same source as the last one.
    m_core.fired(scene);
    setMessage({});
    m_previewSent.reset();
    armTimer();
    emit changed();
    wantPreview();
}

void GoControl::fireChanged(const FireRecord &record)
{
    using S = FireRecord::Switching;
    // A scene that switches nothing has no confirmation to wait for, so it counts as on air once
    // its cue has started.
    const bool onAir = record.switching == S::confirmed || record.switching == S::lateConfirmed
                       || record.switching == S::takenLate
                       || (record.switching == S::none && record.cue == FireRecord::Cue::started);
    // The same fire reports several changes, and an older one may be confirmed late. With fire 5
    // on air, another change of 5 or a late take of 4 fails this test, so neither the time nor the
    // countdown starts over.
    if (onAir && record.serial > m_onAirSerial) {
        m_onAirSerial = record.serial;
        m_onAirScene = record.sceneId;
        m_onAirAt = QDateTime::currentMSecsSinceEpoch();
        m_core.onAir(record.sceneId, now());
        armTimer();
        emit changed();
    }
    // Outside the condition, because a change that puts nothing on air can still mean that a mix
    // or a held fire is over and the preview is free again.
    wantPreview();
}

void GoControl::linkChanged()
{
    if (m_model->atem()->status().kind != LinkStatus::connected) {
        // A lost link ends the countdown: nothing fires into a switcher that is gone.
        m_core.stop();
        armTimer();
        emit changed();
    }
    // After a reconnect the switcher may show another preview, so what was sent before no longer
    // counts.
    m_previewSent.reset();
    wantPreview();
}

void GoControl::armTimer()
{
    if (const auto deadline = m_core.deadline())
        m_countdown.start(int(std::clamp<qint64>(*deadline - now(), 0, std::numeric_limits<int>::max())));
    else
        m_countdown.stop();
}

void GoControl::countdownEnded()
{
    const auto due = m_core.due(now());
    // Nothing is due yet or any more, so the timer is set again from whatever deadline the core
    // has now.
    if (!due) {
        armTimer();
        return;
    }
    if (due->outcome == RunningOrder::Outcome::fire) {
        // The result can be dropped: a refusal has already left its message.
        fireNext(due->scene, FireTrigger::Kind::automatic);
    } else {
        setMessage(QStringLiteral("Ende des Ablaufs"));
    }
    armTimer();
    emit changed();
}

// ---------------------------------------------------------------- preview

void GoControl::setPreviewNext(bool on)
{
    if (on == m_previewNext)
        return;
    m_previewNext = on;
    Preferences::setValue(QString::fromLatin1(previewKey), on);
    // Without this, switching the option off and on again would not resend a source that had been
    // sent before.
    m_previewSent.reset();
    emit previewNextChanged();
    wantPreview();
}

void GoControl::wantPreview()
{
    // Each start() puts the zero-interval timer back, so a burst of signals ends in one
    // sendPreview(), which reads the state as it is by then.
    if (m_previewNext)
        m_previewCheck.start();
}

void GoControl::sendPreview()
{
    ATEMConnection *atem = m_model->atem();
    if (!m_previewNext || atem->status().kind != LinkStatus::connected)
        return;
    // A mix this program started takes its source from preview: never while it runs,
    // nor while a fire waits for it to end.
    const FireWatch *watch = m_model->fireWatch();
    // There is no retry here; a later signal that calls wantPreview() brings the next attempt.
    if (watch->mixRunning() || watch->holding())
        return;
    const auto id = m_core.next();
    const auto scene = id ? m_model->show()->scene(*id) : std::nullopt;
    // A scene without a program source leaves the preview bus as it is.
    if (!scene || !scene->program)
        return;
    const quint16 source = *scene->program;
    // Already there counts as sent. If source 3 is on preview and the operator then picks 5,
    // m_previewSent is still 3 and the test below leaves the 5 alone.
    if (atem->preview() == source) {
        m_previewSent = source;
        return;
    }
    // Once a fire or a step: a preview the operator changed on the panel is theirs.
    if (m_previewSent == source)
        return;
    // Remembered only when the call succeeds, so a failed attempt is made again at the next check.
    if (atem->setPreview(source))
        m_previewSent = source;
}
