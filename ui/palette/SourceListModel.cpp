/*
 * Filters the source catalogue down to one section and serves it as list rows. A change of model,
 * section or catalogue ends in rebuild(), which picks the ids with members(), fills the texts with
 * rowFor() and then chooses between a reset and signals for single rows. m_ids and m_rows run in
 * parallel: the same index means the same source in both.
 */
#include "SourceListModel.h"

#include "AppModel.h"
#include "EditorRules.h"
#include "SourceCatalog.h"

SourceListModel::SourceListModel(QObject *parent) : QAbstractListModel(parent) {}

void SourceListModel::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        m_model.connect(model->sources(), &SourceCatalog::changed, this, &SourceListModel::rebuild);
    }
    rebuild();
    emit modelChanged();
}

void SourceListModel::setSection(Section section)
{
    if (section == m_section)
        return;
    m_section = section;
    rebuild();
    // Sent after rebuild(), so a handler already reads the new section's rows.
    emit sectionChanged();
}

// Sections can overlap: id 5 is in Catalog, ProgramAllowed and Inputs. Further takes what inputs,
// outputs and players leave, such as 0 or 7001.
bool SourceListModel::inSection(Section section, quint16 id)
{
    const bool input = id >= 1 && id <= 999;
    const bool output = id == 10010 || id == 10011 || id == 9001;
    const bool player = id >= 3000 && id <= 3999;
    switch (section) {
    case Catalog: return true;
    case ProgramAllowed: return id < 7000;
    case Inputs: return input;
    case Outputs: return output;
    case MediaPlayers: return player;
    case Further: return !input && !output && !player;
    }
    return false;
}

QList<quint16> SourceListModel::members(Section section, const QList<ATEMSource> &catalog)
{
    QList<quint16> ids;
    // The outer loop runs over the fixed ids, so the result has their order and not the
    // catalogue's; an id the catalogue lacks is left out.
    if (section == Outputs) {
        for (quint16 id : {quint16(10010), quint16(10011), quint16(9001)})
            for (const ATEMSource &s : catalog)
                if (s.id == id) {
                    ids.append(id);
                    break;
                }
        return ids;
    }
    for (const ATEMSource &s : catalog)
        if (inSection(section, s.id))
            ids.append(s.id);
    return ids;
}

// Needs m_model to be set; rebuild() calls it only then.
SourceListModel::Row SourceListModel::rowFor(quint16 id, const QString &longName) const
{
    Row r;
    const SourceCatalog *names = m_model->sources();
    r.name = names->name(id);
    r.longName = longName;
    r.icon = names->icon(id);
    r.ownName = names->hasOwnName(id);
    r.still = names->stillLabel(id);
    return r;
}

void SourceListModel::rebuild()
{
    QList<quint16> ids;
    QList<Row> rows;
    if (m_model) {
        const QList<ATEMSource> catalog = m_model->sources()->list();
        ids = members(m_section, catalog);
        for (quint16 id : ids) {
            QString longName;
            for (const ATEMSource &s : catalog)
                if (s.id == id)
                    longName = s.longName;
            rows.append(rowFor(id, longName));
        }
    }
    // Different ids, or the same ones in another order, reset the whole list; a changed name alone
    // goes to the loop below.
    if (ids != m_ids) {
        const bool countChanges = ids.size() != m_ids.size();
        beginResetModel();
        m_ids = ids;
        m_rows = rows;
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    // The ids are equal here, so both row lists have the same length and m_rows.at(i) stays in
    // range.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
}

int SourceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QHash<int, QByteArray> SourceListModel::roleNames() const
{
    return {{SourceIdRole, "sourceId"}, {NameRole, "name"},          {LongNameRole, "longName"},
            {IconRole, "icon"},         {OwnNameRole, "hasOwnName"}, {MediaPlayerRole, "mediaPlayer"},
            {StillRole, "stillLabel"}};
}

QVariant SourceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const quint16 id = m_ids.at(index.row());
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case SourceIdRole: return int(id);
    case NameRole: return r.name;
    case LongNameRole: return r.longName;
    case IconRole: return r.icon;
    case OwnNameRole: return r.ownName;
    case MediaPlayerRole: return EditorRules::mediaPlayerIndex(id);
    case StillRole: return r.still;
    }
    return {};
}
