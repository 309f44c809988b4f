/*
 * Connects the fire logic in m_fate to Qt: changes on the switcher link, finished cues and timer
 * expiry go in, stamped with one steady clock, and signals carrying German text come out. Apart
 * from the first snapshot in the constructor, each input is followed by drain(), which takes the
 * queued events, updates the single stored tile note, emits the signals and sets the timer. An
 * input added without that call would leave its events waiting and the timer on an old deadline.
 * worded() writes the lasting reason into the record, noteFor() the text the tile shows meanwhile.
 */
#include "FireWatch.h"

#include "ATEMConnection.h"
#include "RolavoClient.h"
#include "SourceCatalog.h"

#include <QStringList>

using S = FireRecord::Switching;

// The lambda is how m_fate sends switching without knowing the connection. It keeps the bare
// pointer, so the connection must outlive this object.
FireWatch::FireWatch(ATEMConnection *atem, RolavoClient *rolavo, const SourceCatalog *names, QObject *parent)
    : QObject(parent), m_atem(atem), m_rolavo(rolavo), m_names(names),
      m_fate([atem](const FireFate::Switching &s) { return atem->perform(s.program, s.transition, s.aux); })
{
    // One shot is enough because drain() starts the timer again for whatever deadline comes next.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_fate.tick(now());
        drain();
    });
    // The id set is rebuilt before feedMirror(), since mirror() copies m_sourceIds and would
    // otherwise pass on the old list.
    connect(m_atem, &ATEMConnection::sourcesChanged, this, [this] {
        m_sourceIds.clear();
        for (auto it = m_atem->sources().cbegin(); it != m_atem->sources().cend(); ++it)
            m_sourceIds.insert(it.key());
        feedMirror();
    });
    // The braced list needs one common pointer type, so these signals must share a signature; one
    // with other parameters needs its own connect.
    for (auto signal :
         {&ATEMConnection::statusChanged, &ATEMConnection::programChanged, &ATEMConnection::previewChanged,
          &ATEMConnection::auxChanged, &ATEMConnection::unansweredChanged, &ATEMConnection::heard})
        connect(m_atem, signal, this, &FireWatch::feedMirror);
    connect(m_rolavo, &RolavoClient::playFinished, this, [this](const QString &id, const QString &failure) {
        m_fate.cueFinished(id, failure, now());
        drain();
    });
    // Gives the core the present link state, so that a first fire is not judged against an empty
    // snapshot.
    m_fate.mirror(mirror(), now());
}

FireRecord FireWatch::fire(FireRecord record, std::optional<quint16> program, SceneTransition transition,
                           const QMap<int, quint16> &aux)
{
    // The local `now` hides the function of that name, hence the qualified call. The copy is taken
    // before drain(), whose signals therefore reach listeners before the caller gets the record
    // back.
    const FireRecord now = m_fate.fire(std::move(record), {program, transition, aux}, FireWatch::now());
    drain();
    return worded(now);
}

FireFate::Mirror FireWatch::mirror() const
{
    // The values are matched to the members of Mirror by position, so their order here must follow
    // its declaration.
    return {m_atem->status().kind == LinkStatus::connected,
            m_atem->unanswered(),
            m_atem->program(),
            m_atem->preview(),
            m_atem->aux(),
            m_sourceIds,
            m_atem->heardAt()};
}

void FireWatch::feedMirror()
{
    m_fate.mirror(mirror(), now());
    drain();
}

void FireWatch::drain()
{
    for (const FireFate::Event &event : m_fate.takeEvents()) {
        if (const auto *c = std::get_if<FireFate::Changed>(&event)) {
            const FireRecord r = worded(c->record);
            // An older fire can still report a change; it is passed on through changed() but must
            // not overwrite the note of the latest fire.
            if (last() && last()->serial == r.serial) {
                const QString note = noteFor(r);
                Tone tone = Tone::none;
                if (r.switchingFailed() || r.cue == FireRecord::Cue::notStarted)
                    tone = r.switching == S::notConnected && r.cue != FireRecord::Cue::notStarted ? Tone::wait
                                                                                                  : Tone::fail;
                else if (r.switching == S::waiting || r.switching == S::takenLate)
                    tone = Tone::wait;
                else if (!note.isEmpty())
                    tone = Tone::info;
                // The note counts whole seconds, so a wait of 3200 ms and one of 3900 ms give the
                // same text and the tile is not told again.
                if (note != m_note || tone != m_tone || r.sceneId != m_noteScene) {
                    m_note = note;
                    m_tone = note.isEmpty() ? Tone::none : tone;
                    m_noteScene = r.sceneId;
                    emit warningChanged();
                }
            }
            // Emitted after the note is stored, so a slot that calls warning() from here already
            // gets the new text.
            emit changed(r);
        } else if (const auto *l = std::get_if<FireFate::Logged>(&event)) {
            emit settled(worded(l->record));
        }
    }
    // A deadline already past gives 0 and fires on the next turn of the event loop. One 90 s away
    // wakes after 60 s, and drain() then sets the remaining 30 s.
    if (const auto next = m_fate.nextDeadline())
        m_timer.start(int(std::clamp<qint64>(*next - now(), 0, 60000)));
    else
        m_timer.stop();
}

// `id` is a source id or an aux index depending on the cause, which is why two different catalog
// lookups are used; the other causes ignore it.
QString FireWatch::causeText(FireRecord::Cause cause, int id) const
{
    using C = FireRecord::Cause;
    switch (cause) {
    case C::none: return {};
    case C::noAnswer: return QStringLiteral("der Mischer antwortet nicht");
    case C::connectionLost: return QStringLiteral("Verbindung zum Mischer verloren");
    case C::sourceMissing: return m_names->name(id) + QStringLiteral(" gibt es am Mischer nicht");
    case C::outputMissing: return QStringLiteral("Ausgang „%1“ gibt es am Mischer nicht").arg(m_names->auxName(id));
    case C::mixNotStarted: return QStringLiteral("der Mischer hat die Blende nicht begonnen");
    case C::showsOther: return QStringLiteral("der Mischer zeigt %1").arg(m_names->name(id));
    case C::notSwitched: return QStringLiteral("der Mischer hat nicht umgeschaltet");
    case C::tooLarge: return QStringLiteral("zu viele Befehle für ein Paket");
    }
    return {};
}

FireRecord FireWatch::worded(FireRecord r) const
{
    // The reason is what failed, one line a part; the log's "Grund".
    QStringList reasons;
    // Passing both texts to one arg() call fills them in a single pass, so a scene name that
    // contains "%2" is not itself replaced.
    if (r.switching == S::notTaken || r.switching == S::tooLarge)
        reasons.append(QStringLiteral("Nicht übernommen: %1 – %2").arg(r.sceneName, causeText(r.cause, r.causeId)));
    else if (r.switching == S::takenLate)
        reasons.append(
            QStringLiteral("Zuvor gemeldet: nicht übernommen – %1").arg(causeText(r.firstCause, r.firstCauseId)));
    else if (r.switching == S::waiting && r.closed)
        reasons.append(QStringLiteral("Keine Bestätigung: %1").arg(causeText(r.cause, r.causeId)));
    if (r.cue == FireRecord::Cue::notStarted) {
        const QString title = r.cueTitle.isEmpty() ? r.cueId : r.cueTitle;
        reasons.append(QStringLiteral("Cue „%1“ nicht gestartet – %2").arg(title, r.cueFailure));
    }
    // Built afresh from the other fields, so wording a record twice gives the same reason.
    r.reason = reasons.join(u'\n');
    return r;
}

QString FireWatch::noteFor(const FireRecord &r) const
{
    // A number and its unit stay on one line of the tile's band.
    const auto seconds = [](qint64 ms) { return secondsText(ms).replace(u' ', QChar(0x00A0)); };
    QStringList lines;
    // Unlike the reason, the note also covers open waits and late confirmations. States that reach
    // the default add no line of their own.
    switch (r.switching) {
    case S::waiting:
        if (r.closed)
            lines.append(
                QStringLiteral("Keine Antwort vom Mischer – ob %1 geschaltet hat, ist unbekannt").arg(r.sceneName));
        else if (r.cause == FireRecord::Cause::connectionLost)
            lines.append(
                QStringLiteral("Wartet auf den Mischer – Verbindung unterbrochen (%1\u00A0s)").arg(r.waitingMs / 1000));
        else
            lines.append(QStringLiteral("Wartet auf den Mischer (%1\u00A0s)").arg(r.waitingMs / 1000));
        break;
    case S::lateConfirmed: lines.append(QStringLiteral("Spät bestätigt nach ") + seconds(r.delayMs)); break;
    case S::takenLate: lines.append(QStringLiteral("Spät übernommen nach ") + seconds(r.delayMs)); break;
    case S::notTaken:
    case S::tooLarge:
        lines.append(QStringLiteral("Nicht übernommen: %1 – %2").arg(r.sceneName, causeText(r.cause, r.causeId)));
        break;
    case S::notConnected:
        // Without a cue nothing is added here, so the note stays empty and drain() stores no tone
        // for it.
        if (r.cue != FireRecord::Cue::none)
            lines.append(QStringLiteral("Nur Cue – Mischer nicht verbunden"));
        break;
    default: break;
    }
    if (r.cue == FireRecord::Cue::notStarted) {
        const QString title = r.cueTitle.isEmpty() ? r.cueId : r.cueTitle;
        lines.append(QStringLiteral("Cue „%1“ nicht gestartet – %2").arg(title, r.cueFailure));
    }
    return lines.join(u'\n');
}

// Just one note is kept, so a fire of another scene takes the place of the previous one.
QString FireWatch::warning(const QUuid &scene) const
{
    return scene == m_noteScene ? m_note : QString();
}

FireWatch::Tone FireWatch::tone(const QUuid &scene) const
{
    return scene == m_noteScene ? m_tone : Tone::none;
}
