/*
 * Lays a flat list of scenes out as grid cells and keeps those cells in step with it. Whatever can
 * move a scene, as well as a new column count or arrange mode, ends in rebuild(), which computes
 * the whole cell list afresh and then edits m_cells until it matches. Changes of other roles go
 * through forward(), which finds the cells by the m_cellOfScene map that the latest rebuild()
 * left. takeRoles() has to run before rebuild() for a new list, because the places are read by the
 * role numbers it finds.
 */
#include "ShowCellModel.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {
// The stepper offers 1 … 8; this only keeps a wild value from making a huge list.
constexpr int maxColumns = 64;

const QHash<int, QByteArray> ownRoles{{ShowCellModel::ColRole, "col"},
                                      {ShowCellModel::RowRole, "row"},
                                      {ShowCellModel::DisplayRowRole, "displayRow"},
                                      {ShowCellModel::SceneRowRole, "sceneRow"}};
} // namespace

// Even without a scene list this leaves one cell: one empty row of one column.
ShowCellModel::ShowCellModel(QObject *parent) : QAbstractListModel(parent)
{
    takeRoles();
    rebuild();
}

// The views read the role names once; a new scene list (set once in practice) resets.
void ShowCellModel::takeRoles()
{
    // The cell's own names win: the list's "col" and "row" are only remembered for rebuild(), and
    // a "displayRow" or "sceneRow" of the list is dropped. The rest move up by the offset, so a
    // list role 258 becomes 1258 and cannot collide with the cell roles, which start at 257.
    QHash<int, QByteArray> names = ownRoles;
    m_colRole = m_rowRole = -1;
    if (QAbstractItemModel *scenes = m_scenes.data()) {
        const QHash<int, QByteArray> theirs = scenes->roleNames();
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            if (it.value() == "col")
                m_colRole = it.key();
            else if (it.value() == "row")
                m_rowRole = it.key();
            else if (!ownRoles.values().contains(it.value()))
                names.insert(it.key() + sceneRoleOffset, it.value());
        }
    }
    m_roleNames = names;
}

// Passes a change in the scene list on to the cells showing those scenes. An empty role list means
// that everything changed and is passed on as such. A list that names only roles the cells do not
// carry must stop here, or its empty translation would be read as "everything".
void ShowCellModel::forward(const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles)
{
    QList<int> mine;
    for (int r : roles)
        if (m_roleNames.contains(r + sceneRoleOffset))
            mine << r + sceneRoleOffset;
    if (!roles.isEmpty() && mine.isEmpty())
        return;
    for (int s = top.row(); s <= bottom.row(); ++s)
        if (const int cell = m_cellOfScene.value(s, -1); cell >= 0)
            emit dataChanged(index(cell), index(cell), mine);
}

QPoint ShowCellModel::placeOf(int cell) const
{
    if (cell < 0 || cell >= m_cells.size())
        return {-1, -1};
    return {m_cells[cell].col, int(m_cells[cell].row)};
}

void ShowCellModel::setScenes(QAbstractItemModel *scenes)
{
    if (scenes == m_scenes)
        return;
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    // The role names and the emptied cells change inside one reset, so the views read the names
    // again; rebuild() then adds the new cells as ordinary inserted rows.
    beginResetModel();
    m_scenes = scenes;
    takeRoles();
    m_cells.clear();
    m_cellOfScene.clear();
    endResetModel();
    if (scenes) {
        const auto again = [this] { rebuild(); };
        m_links << connect(scenes, &QAbstractItemModel::rowsInserted, this, again)
                << connect(scenes, &QAbstractItemModel::rowsRemoved, this, again)
                << connect(scenes, &QAbstractItemModel::rowsMoved, this, again)
                << connect(scenes, &QAbstractItemModel::modelReset, this, again)
                << connect(scenes, &QAbstractItemModel::layoutChanged, this, again)
                << connect(scenes, &QAbstractItemModel::dataChanged, this,
                           [this](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                               // Names, live marks and the like do not move anything:
                               // they go to the cells of those scenes alone.
                               if (roles.isEmpty() || roles.contains(m_colRole) || roles.contains(m_rowRole))
                                   rebuild();
                               // Comes after a possible rebuild(), so the scenes are looked up in
                               // their new cells.
                               forward(top, bottom, roles);
                           })
                << connect(scenes, &QObject::destroyed, this, [this] {
                       // Tell the views first, so nobody reads the dying list.
                       beginResetModel();
                       m_scenes = nullptr;
                       takeRoles();
                       m_cells.clear();
                       m_cellOfScene.clear();
                       m_sceneAt.clear();
                       endResetModel();
                       emit scenesChanged();
                       rebuild();
                   });
    }
    emit scenesChanged();
    rebuild();
}

void ShowCellModel::setColumns(int columns)
{
    // Clamped before the comparison: at 64 columns a request for 100 changes nothing and emits
    // nothing.
    columns = std::clamp(columns, 1, maxColumns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Handlers of this signal still find the old cells; placementChanged() follows once the new
    // ones are in place.
    emit columnsChanged();
    rebuild();
}

void ShowCellModel::setArranging(bool on)
{
    if (on == m_arranging)
        return;
    m_arranging = on;
    emit arrangingChanged();
    rebuild();
}

void ShowCellModel::rebuild()
{
    // Where the scenes are: the first scene of the list at a place wins, as with the
    // model's own lookup; scenes without a place or outside the columns are not shown.
    QHash<qint64, int> sceneAt;
    QSet<qint64> usedRows;
    qint64 lastRow = -1;
    if (QAbstractItemModel *scenes = m_scenes.data()) {
        const int colRole = m_colRole;
        const int rowRole = m_rowRole;
        const int n = scenes->rowCount();
        for (int i = 0; i < n; ++i) {
            const QModelIndex index = scenes->index(i, 0);
            const QVariant col = scenes->data(index, colRole);
            const QVariant row = scenes->data(index, rowRole);
            if (!col.isValid() || col.isNull() || !row.isValid() || row.isNull())
                continue;
            const int c = col.toInt();
            const qint64 r = row.toLongLong();
            // Rows stay within int because RowRole hands them out as int. With the column below
            // 2^31 as well, each place gets a key of its own in cellKey().
            if (c < 0 || c >= m_columns || r < 0 || r > std::numeric_limits<int>::max())
                continue;
            if (!sceneAt.contains(cellKey(c, r)))
                sceneAt.insert(cellKey(c, r), i);
            usedRows.insert(r);
            lastRow = std::max(lastRow, r);
        }
    }

    // With scenes in rows 0, 2 and 500 this lays out rows 0 to 31 and then 500, which lands on
    // display row 32; gridRows is 33. Arranging adds grid row 501 as display row 33. Without
    // scenes, row 0 alone remains.
    QList<qint64> shown;
    const qint64 sceneRows = std::max<qint64>(lastRow + 1, 1);
    for (qint64 r = 0; r < std::min<qint64>(sceneRows, emptyRowLimit); ++r)
        shown.append(r);
    // The set has no order, so the far rows are sorted to appear on screen in grid order.
    QList<qint64> far(usedRows.begin(), usedRows.end());
    std::sort(far.begin(), far.end());
    for (qint64 r : std::as_const(far))
        if (r >= emptyRowLimit)
            shown.append(r);
    const int gridRows = int(shown.size());
    // The arrange row below the last one, where a tile can start a new row.
    if (m_arranging && sceneRows <= std::numeric_limits<int>::max())
        shown.append(sceneRows);

    QList<Cell> cells;
    cells.reserve(shown.size() * m_columns);
    QHash<qint64, int> displayRow;
    QHash<int, int> cellOfScene;
    for (int d = 0; d < shown.size(); ++d) {
        displayRow.insert(shown[d], d);
        for (int c = 0; c < m_columns; ++c) {
            const int scene = sceneAt.value(cellKey(c, shown[d]), -1);
            if (scene >= 0)
                cellOfScene.insert(scene, int(cells.size()));
            cells.append({c, shown[d], d, scene});
        }
    }
    m_cellOfScene = std::move(cellOfScene);

    // Compared before the members are overwritten. The lookups are then replaced ahead of the
    // first signal, so that a slot asking for rows() or a scene's cell gets the new answer.
    const bool same = cells == m_cells && gridRows == m_gridRows && sceneAt == m_sceneAt;
    m_sceneAt = std::move(sceneAt);
    m_displayRow = std::move(displayRow);
    m_shownRows = std::move(shown);
    m_gridRows = gridRows;

    // The common part changes in place; the list grows or shrinks at its end.
    const qsizetype common = std::min(cells.size(), m_cells.size());
    // Neighbouring cells that differ are reported as one range. The loop runs one step past the
    // common part to close a range reaching its end. Going from 2 to 3 columns with 2 rows, cells
    // 0 and 1 stay, 2 and 3 are reported as changed, and 4 and 5 are inserted below.
    qsizetype first = -1;
    for (qsizetype i = 0; i <= common; ++i) {
        const bool differs = i < common && !(cells[i] == m_cells[i]);
        if (differs) {
            m_cells[i] = cells[i];
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(i - 1)));
            first = -1;
        }
    }
    if (cells.size() > m_cells.size()) {
        beginInsertRows({}, int(m_cells.size()), int(cells.size() - 1));
        // The common part already matches, so taking over the whole list only adds the tail
        // announced by beginInsertRows(). The removal below works the same way.
        m_cells = cells;
        endInsertRows();
    } else if (cells.size() < m_cells.size()) {
        beginRemoveRows({}, int(cells.size()), int(m_cells.size() - 1));
        m_cells = cells;
        endRemoveRows();
    }
    // Last of all, when cells, counts and lookups agree again.
    if (!same)
        emit placementChanged();
}

int ShowCellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

QVariant ShowCellModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cells.size())
        return {};
    const Cell &cell = m_cells[index.row()];
    // Scene roles are read from the scene list on demand and not stored here, so forward() has
    // only to announce a change. A cell without a scene gives an invalid value.
    if (role >= sceneRoleOffset) {
        if (cell.sceneRow < 0 || !m_scenes)
            return {};
        return m_scenes->data(m_scenes->index(cell.sceneRow, 0), role - sceneRoleOffset);
    }
    switch (role) {
    case ColRole: return cell.col;
    case RowRole: return int(cell.row);
    case DisplayRowRole: return cell.displayRow;
    case SceneRowRole: return cell.sceneRow;
    default: return {};
    }
}

QHash<int, QByteArray> ShowCellModel::roleNames() const
{
    return m_roleNames;
}
