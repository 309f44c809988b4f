/*
 * Presents a flat cell model as the two levels of a nested list: one model lists the screen rows
 * by number, the other is a window of one row's width onto the cells. Neither copies cell data;
 * each keeps the length it last announced and changes it only between the begin and end calls, so
 * views and counts agree. Signals of the cell model drive both, through follow() for the rows and
 * resize(), refresh() and forward() for the cells.
 */
#include "ShowCellRows.h"

#include "ShowCellModel.h"

#include <algorithm>

ShowGridRows::ShowGridRows(QObject *parent) : QAbstractListModel(parent) {}

ShowCellModel *ShowGridRows::cells() const
{
    return m_cells.data();
}

void ShowGridRows::setCells(ShowCellModel *cells)
{
    if (m_cells == cells)
        return;
    QObject::disconnect(m_link);
    beginResetModel();
    m_cells = cells;
    m_rows = cells ? cells->rows() : 0;
    endResetModel();
    if (cells)
        m_link = connect(cells, &ShowCellModel::placementChanged, this, &ShowGridRows::follow);
    emit cellsChanged();
}

// Rows come and go at the end only: the rows above keep their items.
void ShowGridRows::follow()
{
    const int rows = m_cells ? m_cells->rows() : 0;
    // With 3 rows announced and 5 now, rows 3 to 4 are inserted; going from 5 to 3 removes the
    // same two. Equal counts emit nothing.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

int ShowGridRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ShowGridRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || role != Qt::UserRole + 1)
        return {};
    return index.row();
}

QHash<int, QByteArray> ShowGridRows::roleNames() const
{
    return {{Qt::UserRole + 1, "screenRow"}};
}

ShowCellRow::ShowCellRow(QObject *parent) : QAbstractListModel(parent) {}

ShowCellModel *ShowCellRow::cells() const
{
    return m_cells.data();
}

void ShowCellRow::setCells(ShowCellModel *cells)
{
    if (m_cells == cells)
        return;
    for (const auto &link : std::as_const(m_links))
        QObject::disconnect(link);
    m_links.clear();
    beginResetModel();
    m_cells = cells;
    // span() reads m_cells, so the new model must be stored first.
    m_count = span();
    endResetModel();
    if (cells) {
        // Cells come and go at the cell list's end, and the cell model says which of the
        // others changed: only the row's length follows. New columns move every place.
        const auto again = [this] { resize(); };
        m_links << connect(cells, &QAbstractItemModel::dataChanged, this, &ShowCellRow::forward)
                << connect(cells, &QAbstractItemModel::rowsInserted, this, again)
                << connect(cells, &QAbstractItemModel::rowsRemoved, this, again)
                << connect(cells, &QAbstractItemModel::modelReset, this,
                           [this] {
                               // A new scene list may bring other roles.
                               beginResetModel();
                               m_count = span();
                               endResetModel();
                           })
                << connect(cells, &ShowCellModel::columnsChanged, this, [this] {
                       // The length is settled first, because refresh() marks the places up to
                       // m_count - 1.
                       resize();
                       refresh();
                   });
    }
    emit cellsChanged();
}

void ShowCellRow::setRow(int row)
{
    row = std::max(0, row);
    if (m_row == row)
        return;
    // Stored before the two calls below, since both the row's length and its cells follow from
    // m_row.
    m_row = row;
    resize();
    refresh();
    emit rowChanged();
}

int ShowCellRow::first() const
{
    // Counting at least one column keeps the rows apart even when the model reports none. With 4
    // columns, row 2 starts at cell 8.
    return m_cells ? m_row * std::max(1, m_cells->columns()) : 0;
}

int ShowCellRow::span() const
{
    if (!m_cells)
        return 0;
    // For 10 cells in 4 columns, row 2 starts at 8 and holds 2 cells; row 3 would start at 12, and
    // the negative rest becomes 0.
    return std::clamp(m_cells->count() - first(), 0, std::max(1, m_cells->columns()));
}

int ShowCellRow::cellAt(int column) const
{
    return column >= 0 && column < m_count ? first() + column : -1;
}

// The row grows or shrinks at its end.
void ShowCellRow::resize()
{
    const int count = span();
    if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

// Another row or other columns: every place that stays shows another cell.
void ShowCellRow::refresh()
{
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1));
}

void ShowCellRow::forward(const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles)
{
    // Shifts the changed cells into this row's places and cuts off the rest. In a full row 1 of 4
    // columns, cells 2 to 5 become places 0 to 1; cells 8 to 9 give 4 and 3, so nothing is
    // emitted.
    const int from = std::max(top.row() - first(), 0);
    const int to = std::min(bottom.row() - first(), m_count - 1);
    if (from <= to)
        emit dataChanged(index(from), index(to), roles);
}

int ShowCellRow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant ShowCellRow::data(const QModelIndex &index, int role) const
{
    if (!m_cells || !index.isValid() || index.row() >= m_count)
        return {};
    return m_cells->data(m_cells->index(first() + index.row()), role);
}

QHash<int, QByteArray> ShowCellRow::roleNames() const
{
    return m_cells ? m_cells->roleNames() : QHash<int, QByteArray>{};
}
