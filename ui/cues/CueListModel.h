#pragma once

// The cue client's playlist as a list model: a row per cue in list order. The client
// publishes a new list only when it differs; rows that stay the same stay untouched.

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "RolavoClient.h"
#include "RolavoCue.h"

class CueListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RolavoClient *client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CueIdRole = Qt::UserRole + 1, // "cueId"
        NumberRole,                   // "number": int or null
        TitleRole,                    // "title"
        KindRole,                     // "kind"
        InBlockRole,                  // "inBlock"
        LabelRole,                    // "label": "3. Intro", "↳ Intro" (menus)
        TextRole,                     // "text": "3. Intro" or the title (chips)
    };

    explicit CueListModel(QObject *parent = nullptr);

    RolavoClient *client() const { return m_client; }
    void setClient(RolavoClient *client);
    int count() const { return int(m_cues.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void clientChanged();
    void countChanged();

private:
    void sync();

    QPointer<RolavoClient> m_client;
    QList<RolavoCue> m_cues;
};
