/*
 * Caches one source's name and icon, looked up again whenever the model, the id or the names
 * change, and signals only real differences.
 */
#include "SourceInfo.h"

#include "AppModel.h"

void SourceInfo::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model)
        m_model.connect(model, &AppModel::namesChanged, this, &SourceInfo::update);
    emit inputChanged();
    update();
}

void SourceInfo::setSourceId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    emit inputChanged();
    update();
}

void SourceInfo::update()
{
    // No model or an id outside 0 to 65535 empties both strings.
    const bool valid = m_model && m_id >= 0 && m_id <= 65535;
    const QString name = valid ? m_model->name(m_id) : QString();
    const QString icon = valid ? m_model->icon(m_id) : QString();
    if (name == m_name && icon == m_icon)
        return;
    m_name = name;
    m_icon = icon;
    emit changed();
}
