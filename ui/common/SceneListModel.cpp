/*
 * Shows the board's scenes to the views as list rows. It keeps its own copy of the scenes, because
 * a change can only be told as row signals by comparing the old rows with the new list. Changes to
 * the list arrive in syncScenes, changes to derived values in rowsChanged; data() takes a scene's
 * own fields from the copy and the derived ones from the board. Edits go the other way, to the
 * show, and reach the rows only when the board reports them back. The map from id to row must be
 * rebuilt after every structural change.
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
QVariant variant(const std::optional<T> &v)
{
    return QmlValues::toVariant(v);
}

} // namespace

SceneListModel::SceneListModel(QObject *parent) : QAbstractListModel(parent)
{
    // Must be running before fire() reads the elapsed time for m_bounce.
    m_clock.start();
}

void SceneListModel::setModel(AppModel *model)
{
    // Tested before the reset begins, or views would rebuild all their rows for the same model.
    if (model == m_model)
        return;
    beginResetModel();
    // This also drops the connections to the old board, so its later signals cannot touch the new
    // rows.
    m_model.reset(model);
    m_rows = model ? model->board()->scenes() : QList<ShowScene>{};
    // Its own copy: an edit in place then writes one row instead of copying the list.
    m_rows.detach();
    reindex();
    endResetModel();
    if (model) {
        m_model.connect(model->board(), &SceneBoard::scenesChanged, this, &SceneListModel::syncScenes);
        m_model.connect(model->board(), &SceneBoard::rowsChanged, this, &SceneListModel::rowsChanged);
    }
    updateAnyCue();
    emit modelChanged();
    emit countChanged();
}

// Needed after each change of order or length, since rowOf, rowsChanged and syncRows trust the
// map. If an id occurs twice, its last row wins.
void SceneListModel::reindex()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows.at(i).id, i);
}

void SceneListModel::updateAnyCue()
{
    // Looks at all rows but signals only when the answer flips.
    const bool any = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const ShowScene &s) { return s.hasCue(); });
    if (any != m_anyCue) {
        m_anyCue = any;
        emit anySceneHasCueChanged();
    }
}

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SceneListModel::roleNames() const
{
    return {{SceneIdRole, "sceneId"},
            {NameRole, "name"},
            {IconRole, "icon"},
            {ColorRole, "color"},
            {TintRole, "tint"},
            {ProgramRole, "program"},
            {AuxRole, "aux"},
            {TransitionRole, "transition"},
            {ColRole, "col"},
            {RowRole, "row"},
            {CueRole, "rolavoCue"},
            {CueTitleRole, "rolavoTitle"},
            {CueLabelRole, "cueLabel"},
            {HasCueRole, "hasCue"},
            {CanFireRole, "canFire"},
            {LiveRole, "live"},
            {NumberRole, "number"},
            {TitleRole, "title"},
            {KeyLabelRole, "keyLabel"},
            {RoutesRole, "routes"},
            {WarningRole, "warning"},
            {HasActionRole, "hasAction"},
            {WarningToneRole, "warningTone"},
            {LastFiredRole, "lastFired"},
            {CueOnlyRole, "cueOnly"},
            {StillNoteRole, "stillNote"}};
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ShowScene &s = m_rows.at(index.row());
    const SceneBoard *b = board();
    const SceneBoard::Row *d = b ? b->row(s.id) : nullptr;
    // Without a board row only what the scene itself holds can be answered. The comparison relies
    // on the numeric order of the roles, so a new role's place in the enum matters; HasActionRole
    // is named because it too comes from the scene alone.
    if (!d)
        return role < CanFireRole || role == HasActionRole ? sceneRole(s, role) : QVariant();
    switch (role) {
    case CanFireRole: return d->canFire;
    case LiveRole: return d->live;
    // The board counts from 1 and this role from 0, so the first scene reads 0. keyLabelFor takes
    // the board's number unchanged.
    case NumberRole: return d->number - 1;
    case TitleRole: return d->title;
    case KeyLabelRole: return SceneBoard::keyLabelFor(d->number);
    case CueLabelRole: return d->cueLabel;
    case RoutesRole: return routesValue(d->routes);
    case WarningRole: return d->warning;
    case WarningToneRole: return toneWord(d->tone);
    case LastFiredRole: return d->lastFired;
    case CueOnlyRole: return d->cueOnly;
    case StillNoteRole: return d->stillNote;
    default: return sceneRole(s, role);
    }
}

QString SceneListModel::toneWord(FireWatch::Tone tone)
{
    switch (tone) {
    // No tone gives the empty text after the switch. Without a default branch, a compiler that
    // warns about switches can point out a tone added later.
    case FireWatch::Tone::none: break;
    case FireWatch::Tone::info: return QStringLiteral("info");
    case FireWatch::Tone::wait: return QStringLiteral("wait");
    case FireWatch::Tone::fail: return QStringLiteral("fail");
    }
    return {};
}

QVariantList SceneListModel::routesValue(const QList<SceneBoard::Route> &routes)
{
    QVariantList list;
    list.reserve(routes.size());
    for (const SceneBoard::Route &r : routes)
        list.append(QVariantMap{{QStringLiteral("routeId"), r.id},
                                {QStringLiteral("source"), r.source || r.isCue ? QVariant(r.sourceName) : QVariant()},
                                {QStringLiteral("target"), r.target},
                                {QStringLiteral("isRolavo"), r.isCue},
                                {QStringLiteral("sourceID"), variant(r.source)}});
    return list;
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
        // The map's keys must be text, so output 0 with source 5 reads {"0": 5}.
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

// Lists the roles that differ between two states of one scene. A field that feeds several roles
// must name them all, or a view keeps showing the old value: the name is part of the title, the
// colour index decides the tint.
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
    // HasCueRole is named even when one cue replaces another. syncRows takes it as the sign to run
    // updateAnyCue.
    if (a.rolavoCue != b.rolavoCue)
        roles << CueRole << HasCueRole;
    // Compares the outcome, not the fields, so views hear of it only when a scene gains its first
    // action or loses its last.
    if ((a.switches() || a.hasCue()) != (b.switches() || b.hasCue()))
        roles << HasActionRole;
    if (a.rolavoTitle != b.rolavoTitle)
        roles << CueTitleRole;
    return roles;
}

// Turns the model's new scene list into row signals: removals, then moves and
// insertions front to back, then one dataChanged per edited row. A single add,
// duplicate, delete or reorder comes out as exactly one structural signal.
void SceneListModel::syncScenes(const QList<SceneBoard::Change> &changes, bool inPlace)
{
    if (!board())
        return;
    // syncRows refuses before it changes a row or emits a signal, so the full comparison below can
    // still start from the old rows.
    if (inPlace && syncRows(changes))
        return;
    const QList<ShowScene> &next = board()->scenes();
    const int oldCount = int(m_rows.size());

    QSet<QUuid> nextIds;
    for (const ShowScene &s : next)
        nextIds.insert(s.id);
    // From the end, so a removal does not shift the rows still to be looked at.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (nextIds.contains(m_rows.at(i).id))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }

    // Must come before the loop, which only pulls rows up. Turning A B C D into B C D A there
    // would take three moves (B, C, then D); moveOne tells it as one.
    moveOne(next);
    // After each pass rows 0 to i carry the same ids as the new list, so the search for a row
    // starts behind i.
    for (int i = 0; i < next.size(); ++i) {
        const QUuid &id = next.at(i).id;
        if (i < m_rows.size() && m_rows.at(i).id == id)
            continue;
        int from = -1;
        for (int j = i + 1; j < m_rows.size(); ++j) {
            if (m_rows.at(j).id == id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // The row comes from below i, so the destination needs no correction here, unlike a
            // move down in moveOne.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            // Inserted with its new content, so the field comparison further down finds nothing to
            // report for it.
            m_rows.insert(i, next.at(i));
            endInsertRows();
        }
    }
    // A list with the same id twice cannot be matched row by row: start over.
    if (m_rows.size() != next.size()) {
        // Rows A, A against a new list A: neither is removed, as A is still listed, and two rows
        // stand against one.
        beginResetModel();
        m_rows = next;
        m_rows.detach();
        endResetModel();
    }

    // An edited row's own fields and what the board derived from them: one signal.
    reindex();
    // By id, because a change names its scene and not its row.
    QHash<QUuid, SceneBoard::Aspects> derived;
    for (const SceneBoard::Change &c : changes)
        derived.insert(c.id, c.what);
    for (int i = 0; i < next.size(); ++i) {
        QList<int> roles = changedRoles(m_rows.at(i), next.at(i));
        const auto it = derived.constFind(next.at(i).id);
        if (it != derived.constEnd()) {
            // A role can come from both sides, such as the title from an edited name and from a
            // new number; it is listed once.
            for (int role : rolesFor(*it))
                if (!roles.contains(role))
                    roles.append(role);
            derived.erase(it);
        }
        if (roles.isEmpty())
            continue;
        // Written before the signal, because views answer dataChanged by calling data() at once.
        m_rows[i] = next.at(i);
        emit dataChanged(index(i), index(i), roles);
    }

    // One scene replaced by another leaves the count as it was, and then no signal is due.
    if (oldCount != m_rows.size())
        emit countChanged();
    updateAnyCue();
}

// The same list with some rows edited: the signals the whole comparison would give,
// from those rows alone. False when the rows are not the board's list (nothing done).
bool SceneListModel::syncRows(const QList<SceneBoard::Change> &changes)
{
    const QList<ShowScene> &next = board()->scenes();
    if (next.size() != m_rows.size())
        return false;
    QList<int> rows;
    rows.reserve(changes.size());
    // All changes are checked before the first row is written, so a false return leaves everything
    // untouched. An id that is unknown, or that sits elsewhere in the new list, means more than an
    // edit in place.
    for (const SceneBoard::Change &c : changes) {
        const int i = m_rowOf.value(c.id, -1);
        if (i < 0 || next.at(i).id != c.id)
            return false;
        rows.append(i);
    }
    // Sorting gives the signals from top to bottom and puts repeated rows side by side, where the
    // loop can skip them by comparing neighbours.
    std::sort(rows.begin(), rows.end());
    bool cueMoved = false;
    for (int k = 0; k < rows.size(); ++k) {
        const int i = rows.at(k);
        if (k > 0 && rows.at(k - 1) == i)
            continue;
        QList<int> roles = changedRoles(m_rows.at(i), next.at(i));
        // Joins all entries for this scene: one with Number and one with Live give a single signal
        // with the roles of both.
        SceneBoard::Aspects what = 0;
        for (const SceneBoard::Change &c : changes)
            if (c.id == next.at(i).id)
                what |= c.what;
        for (int role : rolesFor(what))
            if (!roles.contains(role))
                roles.append(role);
        if (roles.isEmpty())
            continue;
        cueMoved = cueMoved || roles.contains(HasCueRole);
        m_rows[i] = next.at(i);
        emit dataChanged(index(i), index(i), roles);
    }
    // Only a changed cue can alter whether any scene has one, so other edits are spared the pass
    // over all rows.
    if (cueMoved)
        updateAnyCue();
    return true;
}

// The same scenes in another order where one scene moved (a reorder): one move signal.
void SceneListModel::moveOne(const QList<ShowScene> &next)
{
    if (next.size() != m_rows.size())
        return;
    // The first place where the orders differ is one end of the move: where the scene left if it
    // went down, where it arrived if it came up.
    int first = 0;
    while (first < next.size() && next.at(first).id == m_rows.at(first).id)
        ++first;
    if (first == next.size())
        return;
    // Replays the move on the ids alone and compares the whole order. A match at both ends is not
    // enough, since the rows between or behind could differ as well.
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
        // Swapped neighbours fit both readings; down is tried first and wins.
        const bool up = !down && m_rows.at(j).id == next.at(first).id && sameOrder(j, first);
        if (!down && !up)
            continue;
        const int from = down ? first : j;
        const int to = down ? j : first;
        // Qt counts the destination before the row is taken out, so a move down needs one more:
        // row 0 going to place 3 passes 4. QList::move below takes the final place, 3.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
        return;
    }
}

// The board's rows changed: the roles they feed, for the rows this model has.
void SceneListModel::rowsChanged(const QList<SceneBoard::Change> &changes)
{
    // Nothing is copied here: data() reads these values from the board when the views ask. An id
    // without a row is skipped.
    for (const SceneBoard::Change &c : changes) {
        const int row = m_rowOf.value(c.id, -1);
        const QList<int> roles = rolesFor(c.what);
        if (row >= 0 && !roles.isEmpty())
            emit dataChanged(index(row), index(row), roles);
    }
}

// Aspects are bits and may be combined, so each is tested by itself. A derived role missing here
// would not be refreshed when the board's rows change.
QList<int> SceneListModel::rolesFor(SceneBoard::Aspects what)
{
    QList<int> roles;
    // Title and key label are both made from the number, so they change with it.
    if (what & SceneBoard::Number)
        roles << NumberRole << TitleRole << KeyLabelRole;
    if (what & SceneBoard::Readiness)
        roles << CanFireRole << CueOnlyRole;
    if (what & SceneBoard::Live)
        roles << LiveRole;
    if (what & SceneBoard::LastFired)
        roles << LastFiredRole;
    if (what & SceneBoard::Note)
        roles << WarningRole << WarningToneRole;
    if (what & SceneBoard::Cue)
        roles << CueLabelRole;
    if (what & SceneBoard::Routes)
        roles << RoutesRole;
    if (what & SceneBoard::StillNote)
        roles << StillNoteRole;
    return roles;
}

int SceneListModel::rowOf(const QUuid &id) const
{
    return m_rowOf.value(id, -1);
}

int SceneListModel::rowOfKey(int number) const
{
    // Takes 0 to 8 and adds 1 for the board: 0 asks for scene 1, 8 for scene 9.
    if (!board() || number < 0 || number > 8)
        return -1;
    const ShowScene *s = board()->sceneNumbered(number + 1);
    // A scene that neither switches nor has a cue counts as no row, so its key finds nothing to
    // fire.
    if (!s || !(s->switches() || s->hasCue()))
        return -1;
    return rowOf(s->id);
}

std::optional<ShowScene> SceneListModel::sceneAt(int row) const
{
    // Gives a copy, so a caller can pass the scene to the show while the rows change underneath.
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

QString SceneListModel::titleFor(const QString &name, int number)
{
    // Callers count from 0, the board from 1.
    return SceneBoard::titleFor(name, number + 1);
}

QString SceneListModel::keyLabelFor(int number)
{
    return SceneBoard::keyLabelFor(number + 1);
}

// ---------------------------------------------------------------- edits

void SceneListModel::edit(int row, const QString &step, const std::function<void(ShowScene &)> &change,
                          const QString &mergeKey)
{
    if (!m_model || row < 0 || row >= m_rows.size())
        return;
    // A named object, so it lives until the function ends and updateScene still falls within its
    // scope.
    EditScope scope(m_model->show()->history(), step, mergeKey);
    // The model's copy, not the row's: the two are the same after every sync.
    const auto current = m_model->show()->scene(m_rows.at(row).id);
    if (!current)
        return;
    ShowScene s = *current;
    change(s);
    // The row is not written here; it follows when the board reports the change.
    m_model->show()->updateScene(s);
}

void SceneListModel::setName(int row, const QString &name)
{
    // The same test as in edit(), needed here because the merge key reads the row and the history
    // before edit() is entered.
    if (!m_model || row < 0 || row >= m_rows.size())
        return;
    // Typing during one visit of the field is one undo step.
    edit(
        row, QStringLiteral("Name ändern"), [&](ShowScene &s) { s.name = name; },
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
    // Null, text that is no number, or a value outside 0 to 65535 clears the program source.
    edit(row, QStringLiteral("Program ändern"), [&](ShowScene &s) { s.program = sourceIdFrom(source); });
}

void SceneListModel::setAux(int row, int index, const QVariant &source)
{
    if (index < 0)
        return;
    edit(row, QStringLiteral("Ausgang ändern"), [&](ShowScene &s) {
        // An unusable source removes the output's entry instead of storing a placeholder.
        if (const auto id = sourceIdFrom(source))
            s.aux.insert(index, *id);
        else
            s.aux.remove(index);
    });
}

void SceneListModel::setTransition(int row, const QString &transition)
{
    // An unknown word ends here, before edit() opens an undo step.
    const auto t = sceneTransitionFromText(transition);
    if (!t)
        return;
    edit(row, QStringLiteral("Übergang ändern"), [&](ShowScene &s) { s.transition = *t; });
}

void SceneListModel::setCue(int row, const QString &cueId)
{
    if (!m_model)
        return;
    // The title is stored beside the id. If the client's list does not hold the cue, it is still
    // assigned, with no title.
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
        // Both go together, so no title outlives its cue.
        s.rolavoCue.reset();
        s.rolavoTitle.reset();
    });
}

void SceneListModel::setRoute(int row, const QString &routeId, const QVariant &source)
{
    // Goes to the show directly, not through edit(), and names the scene by id.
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
    // Malformed text parses to the null id, which is refused here unless a row carries it.
    if (!m_model || rowOf(a) < 0 || rowOf(b) < 0)
        return false;
    m_model->show()->moveScene(a, b);
    return true;
}

bool SceneListModel::place(const QString &id, int col, int row)
{
    const QUuid a = QUuid::fromString(id);
    // Here col and row are the scene's cell, not a row of this list; only negative cells are
    // refused.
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
    const SceneBoard::Row *r = board() ? board()->row(s->id) : nullptr;
    const int number = r ? r->number : 0;
    // Number 3 fired by key is device "key:3", so two digit keys are told apart, while clicks on
    // different tiles all share "click".
    const QString device = via == u"key" ? QStringLiteral("key:%1").arg(number) : via;
    // A trigger refused here returns false without reaching the model.
    if (!m_bounce.accept(device, s->id, m_clock.elapsed()))
        return false;
    // Any other word for via leaves the trigger at its default.
    FireTrigger trigger;
    if (via == u"key")
        trigger = {FireTrigger::Kind::key, QString::number(number)};
    else if (via == u"click")
        trigger = {FireTrigger::Kind::click, {}};
    return m_model->fire(*s, trigger);
}
