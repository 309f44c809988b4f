#pragma once

// The running order for the editor's list: every scene once, in the running order (the
// show order while the operator has set none), with whether it is in the order, its
// „weiter nach N s“ and its place. Edits go to the show as undoable steps. A change
// that keeps the rows signals their data only, so a list being dragged keeps its rows.

#include "AppModel.h"
#include "Binding.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QtQml/qqmlregistration.h>

class RunningOrderModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The operator has set an order (else it is the show order).
    Q_PROPERTY(bool custom READ custom NOTIFY customChanged)

public:
    enum Role {
        SceneIdRole = Qt::UserRole + 1, // "sceneId"
        TitleRole,                      // "title": the name, or "Szene N"
        IconRole,                       // "icon"
        TintRole,                       // "tint"
        InOrderRole,                    // "inOrder"
        FollowRole,                     // "followSeconds": 0 without auto-follow
        PlaceRole,                      // "place": from 1 among those in the order; 0 when out
    };

    explicit RunningOrderModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    int count() const { return int(m_rows.size()); }
    bool custom() const { return m_custom; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void setInOrder(int row, bool in);
    // 0 ends the auto-follow.
    Q_INVOKABLE void setFollowSeconds(int row, int seconds);
    Q_INVOKABLE void reset();

signals:
    void modelChanged();
    void countChanged();
    void customChanged();

private:
    struct Row
    {
        QUuid id;
        QString title;
        QString icon;
        QColor tint;
        bool inOrder = true;
        int follow = 0;
        int place = 0;
        friend bool operator==(const Row &, const Row &) = default;
    };
    void refresh();
    void scenesChanged(const QList<SceneBoard::Change> &changes, bool inPlace);

    Binding<AppModel> m_model;
    QList<Row> m_rows;
    QHash<QUuid, int> m_rowOf;
    bool m_custom = false;
};
