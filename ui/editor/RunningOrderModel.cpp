/*
 * Lists the show's running entries as rows joined with title, icon and colour from the scene
 * board. Changes arrive by two paths: scenesChanged patches single rows for in-place edits, and
 * refresh rebuilds the list for everything else and compares it with the old one. The first finds
 * its rows through m_rowOf, an id-to-index map that only a reset rebuilds. Edits go straight to
 * the show and write no row here; the rows follow from its signals.
 */
#include "RunningOrderModel.h"

#include "SceneBoard.h"

#include "Palette.h"
#include "Show.h"

void RunningOrderModel::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        // The board's rows have the titles: it has taken the change in when it says so.
        m_model.connect(model->board(), &SceneBoard::scenesChanged, this, &RunningOrderModel::scenesChanged);
        m_model.connect(model->show(), &Show::runningOrderChanged, this, &RunningOrderModel::refresh);
    }
    emit modelChanged();
    refresh();
}

// An edit of scenes that stay in their places (a name, a symbol, a colour) touches
// their rows alone; anything else is worked out anew.
void RunningOrderModel::scenesChanged(const QList<SceneBoard::Change> &changes, bool inPlace)
{
    const AppModel *model = m_model.get();
    // Differing counts mean the rows and the board no longer pair up one to one, so patching by id
    // would leave a row missing or extra.
    if (!model || !inPlace || model->board()->count() != m_rows.size()) {
        refresh();
        return;
    }
    for (const SceneBoard::Change &c : changes) {
        const int i = m_rowOf.value(c.id, -1);
        const ShowScene *s = model->board()->scene(c.id);
        const SceneBoard::Row *row = model->board()->row(c.id);
        // Rows already patched in this loop stay; refresh compares against them and so does not
        // signal them a second time.
        if (i < 0 || !s || !row) {
            refresh();
            return;
        }
        // Place, order and follow time are carried over, as this path changes only what the board
        // supplies.
        Row r = m_rows.at(i);
        r.title = row->title;
        r.icon = s->icon;
        r.tint = Palette::color(s->color);
        if (r == m_rows.at(i))
            continue;
        m_rows[i] = r;
        emit dataChanged(index(i), index(i));
    }
}

void RunningOrderModel::refresh()
{
    QList<Row> rows;
    bool custom = false;
    if (AppModel *model = m_model.get()) {
        const Show *show = model->show();
        custom = show->runningOrderIsCustom();
        int place = 0;
        for (const RunningEntry &e : show->runningEntries()) {
            const ShowScene *s = model->board()->scene(e.id);
            const SceneBoard::Row *row = model->board()->row(e.id);
            if (!s || !row)
                continue;
            // The place counts only entries in the order: in, out, in gives 1, 0, 2. Entries
            // skipped above use up no number.
            rows.append({e.id, row->title, s->icon, Palette::color(s->color), e.inOrder, e.followSeconds.value_or(0),
                         e.inOrder ? ++place : 0});
        }
    }
    // The size test comes first because std::equal gets no end for the second range and would run
    // past a shorter m_rows.
    const bool sameRows = rows.size() == m_rows.size()
                          && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                        [](const Row &a, const Row &b) { return a.id == b.id; });
    if (sameRows) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        // Read before m_rows is replaced; afterwards the sizes would be equal.
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = rows;
        m_rowOf.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            m_rowOf.insert(m_rows.at(i).id, i);
        endResetModel();
        if (countChanges)
            emit countChanged();
    }
    // Compared on its own, since the flag can flip while every row stays the same.
    if (custom != m_custom) {
        m_custom = custom;
        emit customChanged();
    }
}

int RunningOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RunningOrderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case SceneIdRole: return uuidText(r.id);
    case TitleRole: return r.title;
    case IconRole: return r.icon;
    case TintRole: return r.tint;
    case InOrderRole: return r.inOrder;
    case FollowRole: return r.follow;
    case PlaceRole: return r.place;
    }
    return {};
}

QHash<int, QByteArray> RunningOrderModel::roleNames() const
{
    return {{SceneIdRole, "sceneId"}, {TitleRole, "title"},          {IconRole, "icon"},  {TintRole, "tint"},
            {InOrderRole, "inOrder"}, {FollowRole, "followSeconds"}, {PlaceRole, "place"}};
}

void RunningOrderModel::move(int from, int to)
{
    // A valid from means at least one row, so the clamp's upper bound is not below 0. With 5 rows,
    // to = 9 becomes 4.
    if (m_model && from >= 0 && from < m_rows.size())
        m_model->show()->moveInRunningOrder(m_rows.at(from).id, std::clamp(to, 0, int(m_rows.size()) - 1));
}

void RunningOrderModel::setInOrder(int row, bool in)
{
    if (m_model && row >= 0 && row < m_rows.size())
        m_model->show()->setInRunningOrder(m_rows.at(row).id, in);
}

void RunningOrderModel::setFollowSeconds(int row, int seconds)
{
    if (m_model && row >= 0 && row < m_rows.size())
        m_model->show()->setFollowSeconds(m_rows.at(row).id, seconds > 0 ? std::optional<int>(seconds) : std::nullopt);
}

void RunningOrderModel::reset()
{
    if (m_model)
        m_model->show()->resetRunningOrder();
}
