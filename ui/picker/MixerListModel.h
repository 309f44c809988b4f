#pragma once

// The switchers the discovery has found, as a list model for the mixer panel: one row
// per switcher in the discovery's order, identified by its host. A switcher that
// appears or goes away is one inserted or removed row; the others stay as they are.

#include "DiscoveredMixer.h"
#include "MixerDiscovery.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class MixerListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MixerDiscovery *discovery READ discovery WRITE setDiscovery NOTIFY discoveryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, HostRole, ViaRole };

    explicit MixerListModel(QObject *parent = nullptr);

    MixerDiscovery *discovery() const { return m_discovery; }
    void setDiscovery(MixerDiscovery *discovery);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void discoveryChanged();
    void countChanged();

private:
    void sync();

    QPointer<MixerDiscovery> m_discovery;
    QList<DiscoveredMixer> m_rows;
};
