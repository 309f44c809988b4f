/*
 * Passes a scene list through unchanged and adds one role, the screen row of each scene, computed
 * on demand from the grid's cells. Changes of the list or of the cells lead to follow(), which
 * compares the new screen rows with those it last announced and signals the tiles that differ.
 * While the list is changing, follow() is held back, since row numbers here and in the cells may
 * then disagree.
 */
#include "ShowTileModel.h"

ShowTileModel::ShowTileModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
    // The cells follow the scene list before this proxy has passed a change on; the
    // screen rows are told only once the change is complete here too.
    const auto hold = [this] { m_changing = true; };
    const auto release = [this] {
        m_changing = false;
        follow();
    };
    connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(this, &QAbstractItemModel::rowsAboutToBeMoved, this, hold);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, hold);
    connect(this, &QAbstractItemModel::rowsInserted, this, release);
    connect(this, &QAbstractItemModel::rowsRemoved, this, release);
    connect(this, &QAbstractItemModel::rowsMoved, this, release);
    connect(this, &QAbstractItemModel::modelReset, this, release);
    connect(this, &QAbstractItemModel::layoutChanged, this, release);
}

void ShowTileModel::setCells(ShowCellModel *cells)
{
    if (cells == m_cells)
        return;
    if (m_cells)
        disconnect(m_cells, nullptr, this, nullptr);
    // Set before the source, because setSourceModel() resets this model and the reset runs
    // follow(), which reads m_cells.
    m_cells = cells;
    setSourceModel(cells ? cells->scenes() : nullptr);
    // With nothing remembered, the next follow() signals every tile.
    m_lastRows.clear();
    if (cells) {
        // A list that is being destroyed is let go by the proxy itself.
        connect(cells, &ShowCellModel::scenesChanged, this, [this] {
            if (m_cells->scenes())
                setSourceModel(m_cells->scenes());
            m_lastRows.clear();
        });
        connect(cells, &ShowCellModel::placementChanged, this, &ShowTileModel::follow);
    }
    emit cellsChanged();
}

int ShowTileModel::displayRowOf(int sourceRow) const
{
    QAbstractItemModel *scenes = sourceModel();
    if (!m_cells || !scenes)
        return -1;
    const QHash<int, QByteArray> names = scenes->roleNames();
    const QModelIndex index = scenes->index(sourceRow, 0);
    const QVariant col = scenes->data(index, names.key("col", -1));
    const QVariant row = scenes->data(index, names.key("row", -1));
    if (col.isNull() || row.isNull() || !col.isValid() || !row.isValid())
        return -1;
    // Of two scenes at one place only the first is found here: if rows 2 and 5 share a cell, row 5
    // gets -1.
    if (m_cells->sceneRowAt(col.toInt(), row.toLongLong()) != sourceRow)
        return -1;
    return m_cells->displayRowOf(row.toLongLong());
}

// Tells the tiles whose screen row changed; other roles reach the tiles straight from
// the scene list.
void ShowTileModel::follow()
{
    if (m_changing || !m_cells || !m_cells->scenes())
        return;
    const int n = rowCount();
    QList<int> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = displayRowOf(i);
    // Stored before signalling, so a nested call compares with the new rows. With 0, 1 before and
    // 0, 2 now, only the second tile is signalled.
    const QList<int> before = m_lastRows;
    m_lastRows = rows;
    for (int i = 0; i < n; ++i)
        if (i >= before.size() || before[i] != rows[i])
            emit dataChanged(index(i, 0), index(i, 0), {m_displayRowRole});
}

QVariant ShowTileModel::data(const QModelIndex &index, int role) const
{
    // The proxy keeps the source's row numbers, so the row needs no mapping.
    if (role == m_displayRowRole)
        return index.isValid() ? displayRowOf(index.row()) : -1;
    return QIdentityProxyModel::data(index, role);
}

QHash<int, QByteArray> ShowTileModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(m_displayRowRole, "displayRow");
    return names;
}
