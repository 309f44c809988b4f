/*
 * Builds two lists of ids and names, one for aux and one for program, and rebuilds them when the
 * model or its names change.
 */
#include "ShowSourceChoices.h"

#include "AppModel.h"

ShowSourceChoices::ShowSourceChoices(QObject *parent)
    : QObject(parent)
{
}

void ShowSourceChoices::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model)
        m_model.connect(model, &AppModel::namesChanged, this, &ShowSourceChoices::update);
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
            // Program is a subset of aux: ids from programBelow upwards appear only in aux.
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
