#include "SceneBoard.h"

#include "ATEMConnection.h"
#include "RolavoClient.h"
#include "Show.h"
#include "SourceCatalog.h"
#include "StillUploader.h"

#include <QSet>

#include <algorithm>
#include <numeric>

SceneBoard::SceneBoard(const Show *show, const ATEMConnection *atem, const RolavoClient *cues, const FireWatch *watch,
                       const StillUploader *stills, const SourceCatalog *catalog, QObject *parent)
    : QObject(parent), m_show(show), m_atem(atem), m_cues(cues), m_watch(watch), m_stills(stills), m_catalog(catalog)
{
    connect(show, &Show::scenesChanged, this, &SceneBoard::syncScenes);
    // Names: the routes; the aux count also decides which routes a scene still has.
    connect(catalog, &SourceCatalog::changed, this, [this] { refresh(Routes | StillNote); });
    // The link's state: what can fire and what is on air.
    connect(atem, &ATEMConnection::statusChanged, this, [this] { refresh(Readiness | Live | LastFired); });
    for (auto signal : {&ATEMConnection::programChanged, &ATEMConnection::auxChanged})
        connect(atem, signal, this, [this] { refresh(Live | LastFired); });
    connect(cues, &RolavoClient::onlineChanged, this, [this] { refresh(Readiness | Live | LastFired); });
    for (auto signal : {&RolavoClient::onAirCueIDChanged, &RolavoClient::onAirBlockIDChanged})
        connect(cues, signal, this, [this] { refresh(Live | LastFired); });
    connect(cues, &RolavoClient::cuesChanged, this, [this] { refresh(Cue | Routes); });
    connect(watch, &FireWatch::warningChanged, this, &SceneBoard::noteMoved);
    connect(stills, &StillUploader::changed, this, &SceneBoard::stillsChanged);
    syncScenes({});
}

bool SceneBoard::anyCue() const
{
    return std::any_of(m_scenes.cbegin(), m_scenes.cend(), [](const ShowScene &s) { return s.hasCue(); });
}

const ShowScene *SceneBoard::scene(const QUuid &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_scenes.at(*it);
}

const SceneBoard::Row *SceneBoard::row(const QUuid &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_rows.at(*it);
}

const ShowScene *SceneBoard::sceneNumbered(qint64 number) const
{
    if (number < 1 || number > m_order.size())
        return nullptr;
    return scene(m_order.at(number - 1));
}

QString SceneBoard::titleFor(const QString &name, int number)
{
    return onlyBlanks(name) ? QStringLiteral("Szene %1").arg(number) : name;
}

QString SceneBoard::keyLabelFor(int number)
{
    return number >= 1 && number <= 9 ? QString::number(number) : QStringLiteral("·");
}

// ---------------------------------------------------------------- the rules

bool SceneBoard::canFire(const ShowScene &scene) const
{
    if (!scene.switches() && !scene.hasCue())
        return false;
    if (m_atem->status().kind == LinkStatus::connected)
        return true;
    return scene.hasCue() && m_cues->online();
}

bool SceneBoard::isLive(const ShowScene &scene) const
{
    if (!scene.switches())
        return scene.hasCue() && m_cues->isOnAir(scene.rolavoCue);
    if (m_atem->statusKind() != LinkStatus::connected)
        return false;
    return showsSwitching(scene.program, scene.aux, m_atem->program(), m_atem->aux());
}

void SceneBoard::setLastFired(const QUuid &id)
{
    const std::optional<QUuid> before = m_lastFired;
    m_lastFired = id;
    if (before && *before != id)
        refreshIds(LastFired, {*before, id});
    else
        refreshIds(LastFired, {id});
}

std::optional<QUuid> SceneBoard::lastFired() const
{
    const Row *r = m_lastFired ? row(*m_lastFired) : nullptr;
    return r && r->lastFired ? m_lastFired : std::nullopt;
}

// ---------------------------------------------------------------- rows

void SceneBoard::derive(const ShowScene &s, Row &r, Aspects what) const
{
    const bool connected = m_atem->statusKind() == LinkStatus::connected;
    if (what & (Number | Scene))
        r.title = titleFor(s.name, r.number);
    if (what & (Readiness | Scene)) {
        r.canFire = canFire(s);
        r.canSwitch = s.switches() && connected;
        r.canCue = s.hasCue() && m_cues->online();
        r.cueOnly = s.switches() && s.hasCue() && !connected;
    }
    if (what & (Live | LastFired | Scene)) {
        r.live = isLive(s);
        r.lastFired = m_lastFired == s.id && r.live;
    }
    if (what & (Note | Scene)) {
        r.warning = m_watch->warning(s.id);
        r.tone = m_watch->tone(s.id);
    }
    bool cueMoved = false;
    if (what & (Cue | Scene)) {
        QString label;
        QString title;
        if (s.rolavoCue) {
            for (const RolavoCue &cue : m_cues->cues())
                if (cue.id == *s.rolavoCue) {
                    label = cue.label();
                    title = cue.title;
                    break;
                }
            if (label.isEmpty()) {
                label = s.rolavoTitle.value_or(QStringLiteral("Cue"));
                title = s.rolavoTitle.value_or(*s.rolavoCue);
            }
        }
        cueMoved = label != r.cueLabel;
        r.cueLabel = label;
        r.cueTitle = title;
    }
    if (what & (Routes | Scene) || cueMoved)
        r.routes = routesFor(s, r.cueLabel);
    if (what & (StillNote | Scene)) {
        // Only the aux outputs the show has: the others are not switched.
        QMap<int, quint16> aux;
        for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
            if (it.key() >= 0 && it.key() < m_show->auxCount())
                aux.insert(it.key(), it.value());
        r.stillNote = m_stills->missingNote(s.program, aux);
    }
}

QList<SceneBoard::Route> SceneBoard::routesFor(const ShowScene &s, const QString &cueLabel) const
{
    QList<Route> routes;
    routes.append({QStringLiteral("prg"), s.program, s.program ? m_catalog->name(*s.program) : QString(),
                   QStringLiteral("PRG"), false});
    for (int i = 0; i < m_show->auxCount(); ++i) {
        const auto it = s.aux.constFind(i);
        const std::optional<quint16> source = it != s.aux.constEnd() ? std::optional<quint16>(*it) : std::nullopt;
        const QString stored = m_show->auxNames().value(i);
        const QString target = onlyBlanks(stored) ? m_catalog->defaultAuxName(i) : stored;
        routes.append(
            {QStringLiteral("aux%1").arg(i), source, source ? m_catalog->name(*source) : QString(), target, false});
    }
    if (s.hasCue())
        routes.append({QStringLiteral("po"), std::nullopt, cueLabel, QStringLiteral("Rolavo"), true});
    return routes;
}

// Which aspects differ between two rows.
static SceneBoard::Aspects differing(const SceneBoard::Row &a, const SceneBoard::Row &b)
{
    using B = SceneBoard;
    B::Aspects what = 0;
    if (a.number != b.number || a.title != b.title)
        what |= B::Number;
    if (a.canFire != b.canFire || a.canSwitch != b.canSwitch || a.canCue != b.canCue || a.cueOnly != b.cueOnly)
        what |= B::Readiness;
    if (a.live != b.live)
        what |= B::Live;
    if (a.lastFired != b.lastFired)
        what |= B::LastFired;
    if (a.warning != b.warning || a.tone != b.tone)
        what |= B::Note;
    if (a.cueLabel != b.cueLabel || a.cueTitle != b.cueTitle)
        what |= B::Cue;
    if (a.routes != b.routes)
        what |= B::Routes;
    if (a.stillNote != b.stillNote)
        what |= B::StillNote;
    return what;
}

void SceneBoard::refresh(Aspects what, const QList<int> &indices)
{
    QList<Change> changes;
    // What is on air moves with every take and every mirrored change, over the whole
    // show: two flags a row, set in place rather than derived into a copy of each row.
    const bool onAirOnly = !(what & ~(Live | LastFired));
    auto one = [&](int i) {
        const ShowScene &s = m_scenes.at(i);
        if (onAirOnly) {
            Row &r = m_rows[i];
            const bool live = isLive(s);
            const bool lastFired = m_lastFired == s.id && live;
            const Aspects moved = (live != r.live ? Aspects(Live) : 0)
                                  | (lastFired != r.lastFired ? Aspects(LastFired) : 0);
            if (moved) {
                r.live = live;
                r.lastFired = lastFired;
                changes.append({s.id, moved});
            }
            return;
        }
        Row r = m_rows.at(i);
        derive(s, r, what);
        if (const Aspects moved = differing(m_rows.at(i), r)) {
            m_rows[i] = std::move(r);
            changes.append({s.id, moved});
        }
    };
    if (indices.isEmpty()) {
        for (int i = 0; i < m_rows.size(); ++i)
            one(i);
    } else {
        for (int i : indices)
            one(i);
    }
    publish(changes);
}

void SceneBoard::refreshIds(Aspects what, std::initializer_list<QUuid> ids)
{
    QList<int> indices;
    for (const QUuid &id : ids)
        if (const auto it = m_index.constFind(id); it != m_index.constEnd())
            indices.append(*it);
    if (!indices.isEmpty())
        refresh(what, indices);
}

void SceneBoard::noteMoved()
{
    // The note belongs to one scene: the one it was about and the one it is about now.
    const QUuid before = m_noteScene;
    m_noteScene = m_watch->noteScene();
    refreshIds(Note, {before, m_noteScene});
}

// The uploader changes with every step of an upload; the notes only when a still goes
// missing or comes back, or a player shows another still.
void SceneBoard::stillsChanged()
{
    const QList<int> missing = m_stills->missingSlots();
    const QMap<int, int> playerStills = missing.isEmpty() ? QMap<int, int>{} : m_atem->mpStill();
    if (missing == m_missingSlots && playerStills == m_playerStills)
        return;
    m_missingSlots = missing;
    m_playerStills = playerStills;
    refresh(StillNote);
}

void SceneBoard::publish(const QList<Change> &changes)
{
    if (!changes.isEmpty())
        emit rowsChanged(changes);
}

// The numbers follow the show order; a row whose number moved is a change.
void SceneBoard::renumber(QList<Change> &changes)
{
    QList<int> order(m_scenes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return Show::showsBefore(m_scenes.at(a), m_scenes.at(b)); });
    m_order.resize(order.size());
    // Where each row already has a change: a whole show renumbers every row, and a
    // search of the list for each would be quadratic in the scenes.
    QHash<QUuid, qsizetype> at;
    at.reserve(changes.size());
    for (qsizetype c = changes.size() - 1; c >= 0; --c)
        at.insert(changes.at(c).id, c); // the first wins, as a search from the front finds
    for (int k = 0; k < order.size(); ++k) {
        const int i = order.at(k);
        m_order[k] = m_scenes.at(i).id;
        Row &r = m_rows[i];
        if (r.number == k + 1)
            continue;
        r.number = k + 1;
        r.title = titleFor(m_scenes.at(i).name, r.number);
        if (const auto c = at.constFind(r.id); c != at.constEnd()) {
            changes[*c].what |= Number;
        } else {
            at.insert(r.id, changes.size());
            changes.append({r.id, Number});
        }
    }
}

// One scene edited in its place: its row alone. False when the list is not the one
// the rows were made from (the whole list is compared then).
bool SceneBoard::syncOne(const QUuid &id)
{
    const QList<ShowScene> &next = m_show->scenes();
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd() || next.size() != m_scenes.size() || *at >= next.size() || next.at(*at).id != id)
        return false;
    const int i = *at;
    const ShowScene &s = next.at(i);
    if (m_scenes.at(i) == s)
        return true;
    const bool places = m_scenes.at(i).row != s.row || m_scenes.at(i).col != s.col;
    m_scenes[i] = s;
    Row r = m_rows.at(i);
    derive(s, r, All);
    QList<Change> changes{{id, differing(m_rows.at(i), r) | Scene}};
    m_rows[i] = std::move(r);
    if (places)
        renumber(changes);
    emit scenesChanged(changes, !places);
    return true;
}

void SceneBoard::syncScenes(const QUuid &edited)
{
    // The hint holds only for the change right after the one the rows were made from;
    // a change they missed (signals blocked) needs the whole comparison.
    const bool following = m_show->scenesRevision() == m_revision + 1;
    m_revision = m_show->scenesRevision();
    if (!edited.isNull() && following && syncOne(edited))
        return;
    const QList<ShowScene> &next = m_show->scenes();
    QList<Change> changes;
    QSet<QUuid> fresh;
    bool structure = next.size() != m_scenes.size();
    if (!structure) {
        for (int i = 0; i < next.size() && !structure; ++i)
            structure = next.at(i).id != m_scenes.at(i).id;
    }
    bool places = structure;
    if (!structure) {
        // The same scenes in the same order: only the edited rows.
        QList<int> edited;
        for (int i = 0; i < next.size(); ++i) {
            const ShowScene &a = m_scenes.at(i);
            const ShowScene &b = next.at(i);
            if (a == b)
                continue;
            if (a.row != b.row || a.col != b.col)
                places = true;
            m_scenes[i] = b;
            edited.append(i);
        }
        if (edited.isEmpty())
            return;
        for (int i : edited) {
            Row r = m_rows.at(i);
            derive(m_scenes.at(i), r, All);
            changes.append({r.id, differing(m_rows.at(i), r) | Scene});
            m_rows[i] = std::move(r);
        }
    } else {
        // Scenes came, went or moved: rows of scenes already there are kept as they are
        // unless edited; new ones are made.
        QList<Row> rows;
        rows.reserve(next.size());
        QHash<QUuid, int> index;
        index.reserve(next.size());
        for (int i = 0; i < next.size(); ++i) {
            const ShowScene &s = next.at(i);
            const auto old = m_index.constFind(s.id);
            const bool known = old != m_index.constEnd() && *old < m_scenes.size();
            Row r;
            if (known) {
                r = m_rows.at(*old);
                if (!(m_scenes.at(*old) == s)) {
                    derive(s, r, All);
                    changes.append({s.id, differing(m_rows.at(*old), r) | Scene});
                }
            } else {
                r.id = s.id;
                derive(s, r, All);
                fresh.insert(s.id);
            }
            rows.append(std::move(r));
            index.insert(s.id, i);
        }
        // A copy of its own: a later edit in place then writes one scene, not the list.
        m_scenes = next;
        m_scenes.detach();
        m_rows = std::move(rows);
        m_index = std::move(index);
    }
    if (places)
        renumber(changes);
    // A new row is read whole by whoever shows it; it is no change of a row they had.
    if (!fresh.isEmpty())
        changes.removeIf([&fresh](const Change &c) { return fresh.contains(c.id); });
    emit scenesChanged(changes, !structure && !places);
}
