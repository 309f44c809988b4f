/*
 * Keeps a list row for each aux output the catalogue reports and passes renames on to the show. A
 * catalogue change runs sync(), which builds the rows afresh and signals only where they differ
 * from the held ones. rename() leaves the rows alone; a new name shows up when sync() next runs.
 */
#include "AuxListModel.h"

#include "AppModel.h"
#include "EditHistory.h"
#include "Show.h"
#include "SourceCatalog.h"

AuxListModel::AuxListModel(QObject *parent) : QAbstractListModel(parent) {}

void AuxListModel::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        // Default names come from the switcher's sources 8001 and up.
        m_model.connect(model->sources(), &SourceCatalog::changed, this, &AuxListModel::sync);
    }
    sync();
    emit modelChanged();
}

void AuxListModel::sync()
{
    QList<Row> rows;
    if (m_model) {
        const SourceCatalog *names = m_model->sources();
        // Clamped, so a negative count gives no rows and one above maxAuxCount is cut to it.
        const int n = std::clamp(names->outputCount(), 0, Show::maxAuxCount);
        for (int i = 0; i < n; ++i)
            rows.append({names->ownAuxName(i), names->defaultAuxName(i), names->auxName(i)});
    }
    const int old = int(m_rows.size());
    // Going from 4 outputs to 6 compares rows 0 … 3 and inserts 4 … 5; going from 6 to 4 compares
    // the same rows and removes 4 … 5.
    const int common = std::min(old, int(rows.size()));
    for (int i = 0; i < common; ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (rows.size() > old) {
        // Both ends of the range are inclusive, hence the − 1.
        beginInsertRows({}, old, int(rows.size()) - 1);
        m_rows.append(rows.mid(old));
        endInsertRows();
        emit countChanged();
    } else if (rows.size() < old) {
        beginRemoveRows({}, int(rows.size()), old - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
        emit countChanged();
    }
}

int AuxListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> AuxListModel::roleNames() const
{
    return {{IndexRole, "auxIndex"}, {StoredRole, "storedName"}, {DefaultRole, "defaultName"}, {NameRole, "name"}};
}

QVariant AuxListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case IndexRole: return index.row();
    case StoredRole: return r.stored;
    case DefaultRole: return r.defaultName;
    case NameRole: return r.name;
    }
    return {};
}

void AuxListModel::rename(int index, const QString &text)
{
    // An index outside the current rows is dropped before an undo step is opened.
    if (!m_model || index < 0 || index >= m_rows.size())
        return;
    // Typing during one visit of the field is one undo step.
    EditScope step(m_model->show()->history(), QStringLiteral("Ausgang benennen"),
                   QStringLiteral("aux:%1:%2").arg(index).arg(m_model->show()->history()->visit()));
    m_model->show()->setAuxName(index, text);
}
