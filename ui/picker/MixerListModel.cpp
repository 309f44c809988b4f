/*
 * Mirrors a discovery's list into model rows through single removals, moves and inserts, so that a
 * view can keep the state of rows that stay. setDiscovery and the mixersChanged signal lead to
 * sync, the one place that changes m_rows; rowCount and data only read them. Each change of row
 * positions sits between its begin and end call, as Qt requires.
 */
#include "MixerListModel.h"

#include "MixerDiscovery.h"

MixerListModel::MixerListModel(QObject *parent) : QAbstractListModel(parent) {}

void MixerListModel::setDiscovery(MixerDiscovery *d)
{
    if (d == m_discovery)
        return;
    if (m_discovery)
        disconnect(m_discovery, nullptr, this, nullptr);
    m_discovery = d;
    if (m_discovery)
        connect(m_discovery, &MixerDiscovery::mixersChanged, this, &MixerListModel::sync);
    sync();
    emit discoveryChanged();
}

// Removes the rows whose host is gone, then inserts or updates in the new order.
void MixerListModel::sync()
{
    const QList<DiscoveredMixer> next = m_discovery ? m_discovery->mixers() : QList<DiscoveredMixer>{};
    const int old = int(m_rows.size());
    auto hostIn = [](const QList<DiscoveredMixer> &list, const QString &host) {
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).host == host)
                return i;
        return -1;
    };
    // Runs backwards because a removal shifts the rows after it, which have already been checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (hostIn(next, m_rows.at(i).host) >= 0)
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // After pass i, rows 0 to i equal those of next. From rows A, B, C to next C, A: B is removed
    // above, C moves from 1 to 0, and A is then in place at 1.
    for (int i = 0; i < next.size(); ++i) {
        const int at = hostIn(m_rows, next.at(i).host);
        if (at == i) {
            if (!(m_rows.at(i) == next.at(i))) {
                m_rows[i] = next.at(i);
                emit dataChanged(index(i), index(i));
            }
        } else if (at > i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
            m_rows[i] = next.at(i);
            emit dataChanged(index(i), index(i));
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            endInsertRows();
        }
    }
    // With A, A in both lists, the second A is found at row 0 and inserted again, giving three
    // rows against two.
    if (m_rows.size() != next.size()) { // the same host twice: start over
        beginResetModel();
        m_rows = next;
        endResetModel();
    }
    if (old != m_rows.size())
        emit countChanged();
}

int MixerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> MixerListModel::roleNames() const
{
    return {{NameRole, "name"}, {HostRole, "host"}, {ViaRole, "via"}};
}

QVariant MixerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DiscoveredMixer &m = m_rows.at(index.row());
    switch (role) {
    case NameRole: return m.name;
    case HostRole: return m.host;
    case ViaRole: return m.via;
    }
    return {};
}
