#pragma once

// The show grid as rows of cells, for a list view of rows that reuses a row's items
// (drop targets and tiles) while the grid scrolls.
//
// `ShowGridRows` is the list of screen rows of a `ShowCellModel`; it grows and shrinks
// at its end, so the rows that stay keep their items. `ShowCellRow` is the cells of one
// screen row with every role of the cell model; when its row changes (its item reused
// for another row) it says so as changed data, not as a new list, so the cells' items
// stay and only take the new values.

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ShowCellModel;

class ShowGridRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ShowCellModel *cells READ cells WRITE setCells NOTIFY cellsChanged)

public:
    explicit ShowGridRows(QObject *parent = nullptr);

    ShowCellModel *cells() const;
    void setCells(ShowCellModel *cells);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void cellsChanged();

private:
    void follow();

    QPointer<ShowCellModel> m_cells;
    QMetaObject::Connection m_link;
    int m_rows = 0;
};

class ShowCellRow : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ShowCellModel *cells READ cells WRITE setCells NOTIFY cellsChanged)
    // The screen row, from 0.
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)

public:
    explicit ShowCellRow(QObject *parent = nullptr);

    ShowCellModel *cells() const;
    void setCells(ShowCellModel *cells);
    int row() const { return m_row; }
    void setRow(int row);

    // The cell of the cell model at a place of this row, or -1.
    Q_INVOKABLE int cellAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void cellsChanged();
    void rowChanged();

private:
    int first() const;
    int span() const;
    void resize();
    void refresh();
    void forward(const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles);

    QPointer<ShowCellModel> m_cells;
    QList<QMetaObject::Connection> m_links;
    int m_row = 0;
    int m_count = 0;
};
