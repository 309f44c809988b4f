/*
 * Mirrors a client's cue list into rows for QML. The client's change signal runs sync, which
 * copies the new list and picks the smallest signal that fits: single-row data changes when the
 * ids line up, a model reset when they do not. data then answers from that copy without going back
 * to the client.
 */
#include "CueListModel.h"

#include "EditorRules.h"
#include "RolavoClient.h"

CueListModel::CueListModel(QObject *parent) : QAbstractListModel(parent) {}

void CueListModel::setClient(RolavoClient *client)
{
    if (client == m_client)
        return;
    // Without this, a replaced client that lives on would still trigger sync.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_client = client;
    if (m_client)
        connect(m_client, &RolavoClient::cuesChanged, this, &CueListModel::sync);
    sync();
    emit clientChanged();
}

void CueListModel::sync()
{
    const QList<RolavoCue> next = m_client ? m_client->cues() : QList<RolavoCue>{};
    const int old = int(m_cues.size());
    // Same ids in the same order: signal the rows that changed. Otherwise start over.
    bool sameIds = next.size() == m_cues.size();
    for (int i = 0; sameIds && i < next.size(); ++i)
        sameIds = next.at(i).id == m_cues.at(i).id;
    if (!sameIds) {
        beginResetModel();
        m_cues = next;
        endResetModel();
        // Sent after the reset, so a handler reading count gets the new size; swapping one cue for
        // another resets without it.
        if (old != m_cues.size())
            emit countChanged();
        return;
    }
    for (int i = 0; i < next.size(); ++i) {
        if (next.at(i) == m_cues.at(i))
            continue;
        m_cues[i] = next.at(i);
        emit dataChanged(index(i), index(i));
    }
}

int CueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cues.size());
}

QHash<int, QByteArray> CueListModel::roleNames() const
{
    return {{CueIdRole, "cueId"},     {NumberRole, "number"}, {TitleRole, "title"}, {KindRole, "kind"},
            {InBlockRole, "inBlock"}, {LabelRole, "label"},   {TextRole, "text"}};
}

QVariant CueListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cues.size())
        return {};
    const RolavoCue &c = m_cues.at(index.row());
    // A cue without a number yields an invalid QVariant, for the role and for cueText alike.
    const QVariant number = c.number ? QVariant(*c.number) : QVariant();
    switch (role) {
    case CueIdRole: return c.id;
    case NumberRole: return number;
    case TitleRole: return c.title;
    case KindRole: return c.kind;
    case InBlockRole: return c.inBlock;
    case LabelRole: return c.label();
    case TextRole: return EditorRules::cueText(number, c.title);
    }
    return {};
}
