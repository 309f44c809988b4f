/*
 * Keeps a row per scene in two parallel lists, m_rows for the scene itself and m_derived for what
 * is worked out from the link, the cues and the show. Edits go to the show, and the rows catch up
 * when its scenesChanged runs syncScenes, which ends in refreshDerived. Other signals run
 * refreshDerived or the shorter refreshState, and both hand each row to publish, which signals
 * only differing values. An insert, move or removal must hit both lists between the same begin and
 * end calls, since data reads them by one index.
 */
#include "SceneListModel.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "EditHistory.h"
#include "Palette.h"
#include "QmlValues.h"
#include "RolavoClient.h"
#include "Show.h"

#include <QSet>

#include <algorithm>
#include <numeric>

using QmlValues::sourceIdFrom;

namespace {

template <typename T>
QVariant variant(const std::optional<T> &v) { return QmlValues::toVariant(v); }

} // namespace

// fire reads elapsed() from this clock, which has no defined value before start().
SceneListModel::SceneListModel(QObject *parent) : QAbstractListModel(parent) { m_clock.start(); }

void SceneListModel::setModel(AppModel *model)
{
    if (model == m_model)
        return;
    // The swap happens inside the reset, so views drop their old indexes. The derived entries are
    // blank placeholders of the same length until refreshDerived fills them below.
    beginResetModel();
    m_model.reset(model);
    m_rows = model ? model->show()->scenes() : QList<ShowScene>{};
    m_derived = QList<Derived>(m_rows.size());
    endResetModel();
    if (model) {
        m_model.connect(model->show(), &Show::scenesChanged, this, &SceneListModel::syncScenes);
        // Whatever the derived roles read: the link's state, the cue client, names.
        // Live state and fire outcomes change what a row shows about its state, never
        // its routes' names (but for a cue's label): the cheaper pass.
        for (auto signal : {&AppModel::firingChanged, &AppModel::fireOutcomeChanged})
            m_model.connect(model, signal, this, &SceneListModel::refreshState);
        m_model.connect(model, &AppModel::namesChanged, this, &SceneListModel::refreshDerived);
        for (auto signal : {&Show::auxCountChanged, &Show::auxNamesChanged})
            m_model.connect(model->show(), signal, this, &SceneListModel::refreshDerived);
        m_model.connect(model->atem(), &ATEMConnection::sourcesChanged, this, &SceneListModel::refreshDerived);
        m_model.connect(model->stills(), &StillUploader::changed, this, &SceneListModel::stillsChanged);
    }
    // What was last seen of the stills belongs to the former model; left in place, it could match
    // the new one's and hide a change.
    m_missingSlots.clear();
    m_playerStills.clear();
    refreshDerived();
    emit modelChanged();
    emit countChanged();
}

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SceneListModel::roleNames() const
{
    return {{SceneIdRole, "sceneId"},       {NameRole, "name"},
            {IconRole, "icon"},             {ColorRole, "color"},
            {TintRole, "tint"},             {ProgramRole, "program"},
            {AuxRole, "aux"},               {TransitionRole, "transition"},
            {ColRole, "col"},               {RowRole, "row"},
            {CueRole, "rolavoCue"},         {CueTitleRole, "rolavoTitle"},
            {CueLabelRole, "cueLabel"},     {HasCueRole, "hasCue"},
            {CanFireRole, "canFire"},       {LiveRole, "live"},
            {NumberRole, "number"},         {TitleRole, "title"},
            {KeyLabelRole, "keyLabel"},     {RoutesRole, "routes"},
            {WarningRole, "warning"},       {HasActionRole, "hasAction"},
            {WarningToneRole, "warningTone"}, {LastFiredRole, "lastFired"},
            {CueOnlyRole, "cueOnly"},
            {StillNoteRole, "stillNote"}};
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ShowScene &s = m_rows.at(index.row());
    const Derived &d = m_derived.at(index.row());
    switch (role) {
    case CanFireRole: return d.canFire;
    case LiveRole: return d.live;
    case NumberRole: return d.number;
    case TitleRole: return titleFor(s.name, d.number);
    case KeyLabelRole: return keyLabelFor(d.number);
    case CueLabelRole: return d.cueLabel;
    case RoutesRole: return d.routes;
    case WarningRole: return d.warning;
    case WarningToneRole: return d.warningTone;
    case LastFiredRole: return d.lastFired;
    case CueOnlyRole: return d.cueOnly;
    case StillNoteRole: return d.stillNote;
    default: return sceneRole(s, role);
    }
}

QVariant SceneListModel::sceneRole(const ShowScene &s, int role) const
{
    switch (role) {
    case SceneIdRole: return uuidText(s.id);
    case NameRole: return s.name;
    case IconRole: return s.icon;
    case ColorRole: return s.color;
    case TintRole: return Palette::color(s.color);
    case ProgramRole: return variant(s.program);
    case AuxRole: {
        // QVariantMap takes only string keys, so output 1 on source 4 reads as "1": 4.
        QVariantMap aux;
        for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
            aux.insert(QString::number(it.key()), int(it.value()));
        return aux;
    }
    case TransitionRole: return toText(s.transition);
    case ColRole: return variant(s.col);
    case RowRole: return variant(s.row);
    case CueRole: return variant(s.rolavoCue);
    case CueTitleRole: return variant(s.rolavoTitle);
    case HasCueRole: return s.hasCue();
    case HasActionRole: return s.switches() || s.hasCue();
    default: return {};
    }
}

// Lists the roles fed by the scene's own fields. syncScenes stores the new scene only when this is
// non-empty, so a field left out here would be neither signalled nor copied into m_rows. The name
// also feeds the title, and the colour the tint.
QList<int> SceneListModel::changedRoles(const ShowScene &a, const ShowScene &b) const
{
    QList<int> roles;
    if (a.name != b.name)
        roles << NameRole << TitleRole;
    if (a.icon != b.icon)
        roles << IconRole;
    if (a.color != b.color)
        roles << ColorRole << TintRole;
    if (a.program != b.program)
        roles << ProgramRole;
    if (a.aux != b.aux)
        roles << AuxRole;
    if (a.transition != b.transition)
        roles << TransitionRole;
    if (a.col != b.col)
        roles << ColRole;
    if (a.row != b.row)
        roles << RowRole;
    if (a.rolavoCue != b.rolavoCue)
        roles << CueRole << HasCueRole;
    // Compared as the combined result: gaining a cue on a scene that already switches leaves
    // hasAction true and needs no signal.
    if ((a.switches() || a.hasCue()) != (b.switches() || b.hasCue()))
        roles << HasActionRole;
    if (a.rolavoTitle != b.rolavoTitle)
        roles << CueTitleRole;
    return roles;
}

// Turns the model's new scene list into row signals: removals, then moves and
// insertions front to back, then one dataChanged per edited row. A single add,
// duplicate, delete or reorder comes out as exactly one structural signal.
void SceneListModel::syncScenes()
{
    if (!m_model)
        return;
    const QList<ShowScene> &next = m_model->show()->scenes();
    const int oldCount = int(m_rows.size());

    QSet<QUuid> nextIds;
    for (const ShowScene &s : next)
        nextIds.insert(s.id);
    // Runs backwards so that a removal does not shift the rows still to be checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (nextIds.contains(m_rows.at(i).id))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        m_derived.removeAt(i);
        endRemoveRows();
    }

    // Has to run before the loop, which only pulls rows up. Taking A B C D to B C D A, the loop
    // would move B, C and D in turn, three signals; moveOne sends A from 0 to 3 in one.
    moveOne(next);
    // After step i, rows 0 to i carry the same ids as next. Going from A B to A X B, X is not
    // found at step 1 and is inserted there, and B then matches at step 2.
    for (int i = 0; i < next.size(); ++i) {
        const QUuid &id = next.at(i).id;
        if (i < m_rows.size() && m_rows.at(i).id == id)
            continue;
        int from = -1;
        // The search starts past i because the rows before it are settled. A move therefore goes
        // upwards, where the destination given to beginMoveRows is plainly i.
        for (int j = i + 1; j < m_rows.size(); ++j) {
            if (m_rows.at(j).id == id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            m_derived.move(from, i);
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            m_derived.insert(i, Derived{});
            endInsertRows();
        }
    }
    // A list with the same id twice cannot be matched row by row: start over.
    if (m_rows.size() != next.size()) {
        // With rows A A and a next of just A, nothing is removed and position 0 matches, so the
        // second A is left over and the sizes, 2 and 1, differ.
        beginResetModel();
        m_rows = next;
        m_derived = QList<Derived>(next.size());
        endResetModel();
    }

    for (int i = 0; i < next.size(); ++i) {
        const QList<int> roles = changedRoles(m_rows.at(i), next.at(i));
        if (roles.isEmpty())
            continue;
        m_rows[i] = next.at(i);
        emit dataChanged(index(i), index(i), roles);
    }

    if (oldCount != m_rows.size())
        emit countChanged();
    // Comes last, as positions, numbers and key assignments all depend on the settled rows.
    refreshDerived();
}

// The same scenes in another order where one scene moved (a reorder): one move signal.
void SceneListModel::moveOne(const QList<ShowScene> &next)
{
    if (next.size() != m_rows.size())
        return;
    // Everything before the first mismatch is in place, so one end of the move has to be here.
    int first = 0;
    while (first < next.size() && next.at(first).id == m_rows.at(first).id)
        ++first;
    if (first == next.size())
        return;
    // Tries the move on a copy of the ids and accepts it only if the whole order then equals next;
    // matching the two end positions alone would not rule out other changes between them.
    auto sameOrder = [&](int from, int to) {
        QList<QUuid> ids;
        for (const ShowScene &s : std::as_const(m_rows))
            ids.append(s.id);
        ids.move(from, to);
        for (int i = 0; i < ids.size(); ++i)
            if (ids.at(i) != next.at(i).id)
                return false;
        return true;
    };
    for (int j = first + 1; j < next.size(); ++j) {
        // The row at `first` went down to j, or the row at j came up to `first`.
        const bool down = next.at(j).id == m_rows.at(first).id && sameOrder(first, j);
        const bool up = !down && m_rows.at(j).id == next.at(first).id && sameOrder(j, first);
        if (!down && !up)
            continue;
        const int from = down ? first : j;
        const int to = down ? j : first;
        // beginMoveRows wants the row to insert before, counted while the moved row is still in
        // place. Moving 0 down to 3 therefore passes 4; moving 3 up to 0 passes 0.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        m_derived.move(from, to);
        endMoveRows();
        return;
    }
}

SceneListModel::Derived SceneListModel::derive(const ShowScene &s, int number) const
{
    Derived d;
    d.number = number;
    // Goes first because routesFor needs the cue label that this sets.
    deriveState(s, d);
    // Only the aux outputs the show has: the others are not switched.
    QMap<int, quint16> aux;
    for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
        if (it.key() >= 0 && it.key() < m_model->show()->auxCount())
            aux.insert(it.key(), it.value());
    d.stillNote = m_model->stills()->missingNote(s.program, aux);
    d.routes = routesFor(s, d.cueLabel);
    return d;
}

// What follows the link's state, the cue client and the fire watch.
void SceneListModel::deriveState(const ShowScene &s, Derived &d) const
{
    // The fields set here are overwritten in full; number, stillNote and routes are left alone,
    // which lets refreshState pass in a copy of the present entry.
    d.canFire = m_model->canFire(s);
    d.live = m_model->isLive(s);
    d.cueLabel = s.hasCue() ? m_model->rolavoTitle(s) : QString();
    d.warning = m_model->fireWarning(s.id);
    // Needed because d may be such a copy: without it, a tone of none would keep the earlier text.
    d.warningTone.clear();
    switch (m_model->fireTone(s.id)) {
    case FireWatch::Tone::none: break;
    case FireWatch::Tone::info: d.warningTone = QStringLiteral("info"); break;
    case FireWatch::Tone::wait: d.warningTone = QStringLiteral("wait"); break;
    case FireWatch::Tone::fail: d.warningTone = QStringLiteral("fail"); break;
    }
    d.lastFired = m_model->isLastFired(s);
    d.cueOnly = s.switches() && s.hasCue() && m_model->atem()->status().kind != LinkStatus::connected;
}

// Builds the routes in a fixed order: program, one per aux output of the show even when the scene
// sets none, then the cue if there is one. A stored aux beyond the show's count gets no route.
QVariantList SceneListModel::routesFor(const ShowScene &s, const QString &cueLabel) const
{
    auto route = [](const QString &id, const std::optional<quint16> &source, const QString &sourceName,
                    const QString &target, bool isRolavo) {
        // An unset source gives a null name, which differs from an empty string. The cue route has
        // no source id but still carries its label, hence the isRolavo test.
        return QVariantMap{{QStringLiteral("routeId"), id},
                           {QStringLiteral("source"), source || isRolavo ? QVariant(sourceName) : QVariant()},
                           {QStringLiteral("target"), target},
                           {QStringLiteral("isRolavo"), isRolavo},
                           {QStringLiteral("sourceID"), variant(source)}};
    };
    QVariantList routes;
    routes.append(route(QStringLiteral("prg"), s.program,
                        s.program ? m_model->name(*s.program) : QString(), QStringLiteral("PRG"), false));
    for (int i = 0; i < m_model->show()->auxCount(); ++i) {
        const auto it = s.aux.constFind(i);
        const std::optional<quint16> source =
            it != s.aux.constEnd() ? std::optional<quint16>(*it) : std::nullopt;
        const QString stored = m_model->show()->auxNames().value(i);
        const QString target = onlyBlanks(stored) ? m_model->defaultAuxName(i) : stored;
        routes.append(route(QStringLiteral("aux%1").arg(i), source,
                            source ? m_model->name(*source) : QString(), target, false));
    }
    if (s.hasCue())
        routes.append(route(QStringLiteral("po"), std::nullopt, cueLabel, QStringLiteral("Rolavo"), true));
    return routes;
}

// Recomputes what rows show besides their scene and signals only the rows whose
// values moved (a program change touches the tiles going on and off air, not all).
void SceneListModel::refreshDerived()
{
    if (!m_model)
        return;
    // The show order: rows sorted by (row, col), a missing one counting as 0; stable.
    // It changes only with the scenes, which always come through here.
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // order maps position to row, m_numbers row to position. Rows at (row, col) (0,1), (1,0),
    // (0,0) give order 2, 0, 1 and numbers 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const ShowScene &x = m_rows.at(a);
        const ShowScene &y = m_rows.at(b);
        return std::pair(x.row.value_or(0), x.col.value_or(0)) < std::pair(y.row.value_or(0), y.col.value_or(0));
    });
    m_numbers = QList<int>(m_rows.size());
    for (int k = 0; k < order.size(); ++k)
        m_numbers[order.at(k)] = k;
    // The first nine positions serve the digit keys; with fewer scenes the list is shorter and
    // rowOfKey turns the rest away.
    m_keyRows = order.mid(0, 9);

    for (int i = 0; i < m_rows.size(); ++i)
        publish(i, derive(m_rows.at(i), m_numbers.at(i)));

    const bool any = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const ShowScene &s) { return s.hasCue(); });
    if (any != m_anyCue) {
        m_anyCue = any;
        emit anySceneHasCueChanged();
    }
}

// The state part alone: live, can fire, the fire's note, the cue's label. The routes
// are built again only for a row whose cue label changed.
void SceneListModel::refreshState()
{
    if (!m_model)
        return;
    // While syncScenes has added or removed rows but not yet reached refreshDerived, m_numbers
    // still has the old length; a state signal arriving then gets the full pass.
    if (m_numbers.size() != m_rows.size()) {
        refreshDerived();
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        Derived d = m_derived.at(i);
        deriveState(m_rows.at(i), d);
        if (d.cueLabel != m_derived.at(i).cueLabel)
            d.routes = routesFor(m_rows.at(i), d.cueLabel);
        publish(i, d);
    }
}

void SceneListModel::publish(int i, const Derived &d)
{
    if (d == m_derived.at(i))
        return;
    const Derived old = m_derived.at(i);
    // Stored before dataChanged, because views read data from inside the signal; old keeps the
    // previous values for the comparisons.
    m_derived[i] = d;
    QList<int> roles;
    if (d.canFire != old.canFire)
        roles << CanFireRole;
    if (d.live != old.live)
        roles << LiveRole;
    if (d.number != old.number)
        roles << NumberRole << TitleRole << KeyLabelRole;
    if (d.cueLabel != old.cueLabel)
        roles << CueLabelRole;
    if (d.routes != old.routes)
        roles << RoutesRole;
    if (d.warning != old.warning)
        roles << WarningRole;
    if (d.warningTone != old.warningTone)
        roles << WarningToneRole;
    if (d.lastFired != old.lastFired)
        roles << LastFiredRole;
    if (d.cueOnly != old.cueOnly)
        roles << CueOnlyRole;
    if (d.stillNote != old.stillNote)
        roles << StillNoteRole;
    // An empty role list tells Qt that every role changed, so a field of Derived without a test
    // above would be announced far too broadly.
    emit dataChanged(index(i), index(i), roles);
}

// The uploader changes with every step of an upload; the notes only when a still goes
// missing or comes back, or a player shows another still.
void SceneListModel::stillsChanged()
{
    if (!m_model)
        return;
    const StillUploader *stills = m_model->stills();
    const QList<int> missing = stills->missingSlots();
    // The players' stills matter only while some slot is missing. With none missing the map stays
    // empty, so a player changing stills does not cause a refresh.
    const QMap<int, int> playerStills = missing.isEmpty() ? QMap<int, int>{} : m_model->atem()->mpStill();
    if (missing == m_missingSlots && playerStills == m_playerStills)
        return;
    m_missingSlots = missing;
    m_playerStills = playerStills;
    refreshDerived();
}

int SceneListModel::rowOf(const QUuid &id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

// number counts from 0 in show order. A scene with nothing to fire keeps its key: if the third one
// is empty, 2 gives -1 and 3 still means the fourth.
int SceneListModel::rowOfKey(int number) const
{
    if (number < 0 || number >= m_keyRows.size())
        return -1;
    const int row = m_keyRows.at(number);
    const ShowScene &s = m_rows.at(row);
    return s.switches() || s.hasCue() ? row : -1;
}

// Returns a copy, so callers can hand it to the show although the resulting sync may remove or
// move the row meanwhile.
std::optional<ShowScene> SceneListModel::sceneAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

QString SceneListModel::titleFor(const QString &name, int number)
{
    return AppModel::sceneTitle(name, number + 1);
}

QString SceneListModel::keyLabelFor(int number)
{
    // 0 gives 1, 8 gives 9, and 9 onwards gives the dot, as there are nine digit keys.
    return number >= 0 && number <= 8 ? QString::number(number + 1) : QStringLiteral("·");
}

// ---------------------------------------------------------------- edits

void SceneListModel::edit(int row, const QString &step, const std::function<void(ShowScene &)> &change,
                          const QString &mergeKey)
{
    if (!m_model || row < 0 || row >= m_rows.size())
        return;
    // The scope has to stay alive until updateScene returns, so that the change falls inside the
    // named step.
    EditScope scope(m_model->show()->history(), step, mergeKey);
    // The model's copy, not the row's: the two are the same after every sync.
    const auto current = m_model->show()->scene(m_rows.at(row).id);
    if (!current)
        return;
    ShowScene s = *current;
    change(s);
    m_model->show()->updateScene(s);
}

void SceneListModel::setName(int row, const QString &name)
{
    // Checked here as well as in edit, because the merge key below reads m_rows.at(row) before
    // edit runs.
    if (!m_model || row < 0 || row >= m_rows.size())
        return;
    // Typing during one visit of the field is one undo step.
    edit(row, QStringLiteral("Name ändern"), [&](ShowScene &s) { s.name = name; },
         QStringLiteral("name:%1:%2").arg(uuidText(m_rows.at(row).id)).arg(m_model->show()->history()->visit()));
}

void SceneListModel::setIcon(int row, const QString &icon)
{
    edit(row, QStringLiteral("Symbol ändern"), [&](ShowScene &s) { s.icon = icon; });
}

void SceneListModel::setColor(int row, int color)
{
    edit(row, QStringLiteral("Farbe ändern"), [&](ShowScene &s) { s.color = color; });
}

void SceneListModel::setProgram(int row, const QVariant &source)
{
    edit(row, QStringLiteral("Program ändern"), [&](ShowScene &s) { s.program = sourceIdFrom(source); });
}

void SceneListModel::setAux(int row, int index, const QVariant &source)
{
    if (index < 0)
        return;
    edit(row, QStringLiteral("Ausgang ändern"), [&](ShowScene &s) {
        // A value that yields no id removes the entry, so the route shows as unset instead of
        // pointing at source 0.
        if (const auto id = sourceIdFrom(source))
            s.aux.insert(index, *id);
        else
            s.aux.remove(index);
    });
}

void SceneListModel::setTransition(int row, const QString &transition)
{
    const auto t = sceneTransitionFromText(transition);
    if (!t)
        return;
    edit(row, QStringLiteral("Übergang ändern"), [&](ShowScene &s) { s.transition = *t; });
}

void SceneListModel::setCue(int row, const QString &cueId)
{
    if (!m_model)
        return;
    // The title is stored next to the id. An id the client does not list is still assigned, with
    // no title.
    std::optional<QString> title;
    for (const RolavoCue &cue : m_model->rolavo()->cues()) {
        if (cue.id == cueId) {
            title = cue.title;
            break;
        }
    }
    edit(row, QStringLiteral("Cue zuweisen"), [&](ShowScene &s) {
        s.rolavoCue = cueId;
        s.rolavoTitle = title;
    });
}

void SceneListModel::clearCue(int row)
{
    edit(row, QStringLiteral("Cue entfernen"), [](ShowScene &s) {
        s.rolavoCue.reset();
        s.rolavoTitle.reset();
    });
}

void SceneListModel::setRoute(int row, const QString &routeId, const QVariant &source)
{
    if (!m_model || row < 0 || row >= m_rows.size())
        return;
    m_model->show()->setRoute(m_rows.at(row).id, routeId, sourceIdFrom(source));
}

void SceneListModel::addScene()
{
    if (m_model)
        m_model->show()->addScene();
}

void SceneListModel::duplicate(int row)
{
    if (const auto s = sceneAt(row); s && m_model)
        m_model->show()->duplicate(*s);
}

void SceneListModel::moveBy(int row, int by)
{
    if (const auto s = sceneAt(row); s && m_model)
        m_model->show()->move(*s, by);
}

void SceneListModel::remove(int row)
{
    if (const auto s = sceneAt(row); s && m_model)
        m_model->show()->deleteScene(*s);
}

bool SceneListModel::moveBefore(const QString &id, const QString &beforeId)
{
    const QUuid a = QUuid::fromString(id);
    const QUuid b = QUuid::fromString(beforeId);
    // Text that is no UUID parses to the null QUuid, so it normally fails rowOf here. True means
    // the request was passed on, not that the order changed.
    if (!m_model || rowOf(a) < 0 || rowOf(b) < 0)
        return false;
    m_model->show()->moveScene(a, b);
    return true;
}

bool SceneListModel::place(const QString &id, int col, int row)
{
    const QUuid a = QUuid::fromString(id);
    // col and row are the grid position, not a list index; they have no upper limit here.
    if (!m_model || rowOf(a) < 0 || col < 0 || row < 0)
        return false;
    m_model->show()->place(a, col, row);
    return true;
}

bool SceneListModel::fire(int row, const QString &via)
{
    const auto s = sceneAt(row);
    if (!s || !m_model)
        return false;
    // Each digit key is a device of its own; so is clicking, whatever the tile.
    const QString device = via == u"key" ? QStringLiteral("key:%1").arg(m_derived.at(row).number + 1) : via;
    // Refused presses stop before the model is asked. The clock's milliseconds, the device and the
    // scene id go in, so key:1 and key:2 count as separate devices.
    if (!m_bounce.accept(device, s->id, m_clock.elapsed()))
        return false;
    FireTrigger trigger;
    if (via == u"key")
        trigger = {FireTrigger::Kind::key, QString::number(m_derived.at(row).number + 1)};
    else if (via == u"click")
        trigger = {FireTrigger::Kind::click, {}};
    return m_model->fire(*s, trigger);
}
