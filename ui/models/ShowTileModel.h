#pragma once

// The scenes as the show grid's tiles: the scene list itself (every role of it), plus
// where each tile sits on screen. One tile per scene, kept across moves, so a tile
// glides to its new place instead of being rebuilt there.

#include "ShowCellModel.h"

#include <QIdentityProxyModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ShowTileModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    // The grid's cells; their scene list is this model's source.
    Q_PROPERTY(ShowCellModel *cells READ cells WRITE setCells NOTIFY cellsChanged)

public:
    explicit ShowTileModel(QObject *parent = nullptr);

    ShowCellModel *cells() const { return m_cells; }
    void setCells(ShowCellModel *cells);

    // The screen row of the tile, or -1 when the scene has no place on screen (no cell,
    // a column past the last, or a place another scene holds first).
    int displayRowRole() const { return m_displayRowRole; }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void cellsChanged();

private:
    void follow();
    int displayRowOf(int sourceRow) const;

    QPointer<ShowCellModel> m_cells;
    QList<int> m_lastRows;
    bool m_changing = false;
    int m_displayRowRole = Qt::UserRole + 1000;
};
