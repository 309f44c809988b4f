#pragma once

// The places of the show grid as a list model: one row per cell, row by row, each cell
// with its column, its grid row and the scene there (the first scene of the list at
// that place), so empty cells can show a placeholder and every cell can take a drop.
//
// The grid's rows are the rows 0 … the last row any scene uses, plus one empty row
// while the tiles are being arranged. A show file may put a scene at a very large row;
// laying out every row up to it would mean millions of cells of a few points each with
// the scene still out of sight. So only the first `emptyRowLimit` rows are laid out
// even when empty; beyond them only rows that hold a scene are. Every placed scene is
// on screen, a normal show (fewer rows than the limit) keeps the plain row-by-row grid,
// and the cell count stays below columns × (limit + scenes + 1).
//
// Each cell also carries every role of the scene shown there (empty without one), so
// the grid's view builds one delegate per visible cell, tile included, and reuses it
// while scrolling. A change of a scene's other roles becomes dataChanged for its cell
// alone, with the same roles.
//
// Changes of the scenes' places become dataChanged for the cells that differ, and the
// cell list grows or shrinks at its end, so the cells' delegates (a drop target among
// them) survive a move.

#include <QAbstractListModel>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ShowCellModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The scenes: any list model with the roles "col" and "row" (int or null).
    Q_PROPERTY(QAbstractItemModel *scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY arrangingChanged)
    // Rows laid out for the scenes (at least 1), and all rows including the arrange row.
    Q_PROPERTY(int gridRows READ gridRows NOTIFY placementChanged)
    Q_PROPERTY(int rows READ rows NOTIFY placementChanged)
    Q_PROPERTY(int count READ count NOTIFY placementChanged)

public:
    enum Role {
        ColRole = Qt::UserRole + 1, // "col"
        RowRole,                    // "row": the grid row the model knows (may be large)
        DisplayRowRole,             // "displayRow": the row on screen, from 0
        SceneRowRole,               // "sceneRow": the scene's row in `scenes`, or -1
    };

    // Empty rows laid out at most; past it only rows with a scene.
    static constexpr int emptyRowLimit = 32;

    explicit ShowCellModel(QObject *parent = nullptr);

    QAbstractItemModel *scenes() const { return m_scenes; }
    void setScenes(QAbstractItemModel *scenes);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    bool arranging() const { return m_arranging; }
    void setArranging(bool on);

    int gridRows() const { return m_gridRows; }
    int rows() const { return int(m_shownRows.size()); }
    int count() const { return int(m_cells.size()); }

    // The screen row of a grid row, or -1 when it is not laid out.
    int displayRowOf(qint64 row) const { return m_displayRow.value(row, -1); }
    // The scene shown at a place, or -1.
    int sceneRowAt(int col, qint64 row) const { return m_sceneAt.value(cellKey(col, row), -1); }
    // The cell showing a scene of the list, or -1 when it has no place on screen.
    Q_INVOKABLE int cellOfScene(int sceneRow) const { return m_cellOfScene.value(sceneRow, -1); }
    // The column and grid row of a cell, as x and y (-1, -1 past the end).
    Q_INVOKABLE QPoint placeOf(int cell) const;
    // A cell's role for a role of the scene list, or -1.
    int roleForScene(const QByteArray &name) const { return m_roleNames.key(name, -1); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void scenesChanged();
    void columnsChanged();
    void arrangingChanged();
    // The cells or the scenes' places changed.
    void placementChanged();

private:
    struct Cell
    {
        int col = 0;
        qint64 row = 0;
        int displayRow = 0;
        int sceneRow = -1;
        friend bool operator==(const Cell &, const Cell &) = default;
    };

    static qint64 cellKey(int col, qint64 row) { return (row << 31) + col; }
    // The scene list's roles, but for the places, each offset by sceneRoleOffset.
    static constexpr int sceneRoleOffset = 1000;
    void takeRoles();
    void forward(const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles);
    void rebuild();

    QPointer<QAbstractItemModel> m_scenes;
    QList<QMetaObject::Connection> m_links;
    int m_columns = 1;
    bool m_arranging = false;

    int m_gridRows = 1;
    QList<qint64> m_shownRows;
    QHash<qint64, int> m_displayRow;
    QHash<qint64, int> m_sceneAt;
    QList<Cell> m_cells;
    QHash<int, int> m_cellOfScene;
    QHash<int, QByteArray> m_roleNames;
    int m_colRole = -1;
    int m_rowRole = -1;
};
