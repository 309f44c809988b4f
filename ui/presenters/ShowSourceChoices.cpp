#include "ShowSourceChoices.h"

#include "AppModel.h"

ShowSourceChoices::ShowSourceChoices(QObject *parent)
    : QObject(parent)
{
}

QObject *ShowSourceChoices::modelObject() const { return m_model.data(); }

void ShowSourceChoices::setModelObject(QObject *model) { setModel(qobject_cast<AppModel *>(model)); }

void ShowSourceChoices::setModel(AppModel *model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model)
        connect(model, &AppModel::namesChanged, this, &ShowSourceChoices::update);
    emit modelChanged();
    update();
}

void ShowSourceChoices::update()
{
    QVariantList program, aux;
    if (m_model) {
        for (quint16 id : AppModel::showChoices()) {
            const QVariantMap entry{{QStringLiteral("id"), int(id)}, {QStringLiteral("name"), m_model->name(id)}};
            aux.append(entry);
            if (id < programBelow)
                program.append(entry);
        }
    }
    if (program == m_program && aux == m_aux)
        return;
    m_program = program;
    m_aux = aux;
    emit choicesChanged();
}
