/*
 * Turns a model and a source id into a name and an icon, looks both up again when either input or
 * the model's names change, and signals only when a result differs.
 */
#include "SourceInfo.h"

#include "AppModel.h"

QObject *SourceInfo::modelObject() const { return m_model; }

void SourceInfo::setModelObject(QObject *model)
{
    auto *m = qobject_cast<AppModel *>(model);
    if (m == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = m;
    if (m_model)
        connect(m_model, &AppModel::namesChanged, this, &SourceInfo::update);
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
    // An id of -1 or 65536 gives an empty name and icon, just as a null model does.
    const bool valid = m_model && m_id >= 0 && m_id <= 65535;
    const QString name = valid ? m_model->name(m_id) : QString();
    const QString icon = valid ? m_model->icon(m_id) : QString();
    if (name == m_name && icon == m_icon)
        return;
    m_name = name;
    m_icon = icon;
    emit changed();
}
