#pragma once

// The aux outputs, one row per index 0 … auxCount − 1: the operator's stored name, the
// default name as a placeholder, and the name shown. A rename signals its row only,
// so a name field being typed into keeps its cursor; a new count inserts or removes
// rows at the end.

#include "AppModel.h"
#include "Binding.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AuxListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IndexRole = Qt::UserRole + 1, // "auxIndex"
        StoredRole,                   // "storedName": the operator's text, "" when none
        DefaultRole,                  // "defaultName"
        NameRole,                     // "name": what every view shows
    };

    explicit AuxListModel(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Stores the text as the output's name, an empty one too; saves.
    Q_INVOKABLE void rename(int index, const QString &text);

signals:
    void modelChanged();
    void countChanged();

private:
    struct Row
    {
        QString stored;
        QString defaultName;
        QString name;
        friend bool operator==(const Row &, const Row &) = default;
    };
    void sync();

    Binding<AppModel> m_model;
    QList<Row> m_rows;
};
