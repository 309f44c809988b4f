#include "ShowSourceChoices.h"

#include "AppModel.h"
#include "SourceCatalog.h"

#include <algorithm>

ShowSourceChoices::ShowSourceChoices(QObject *parent) : QObject(parent) {}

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
    QSet<int> lacking;
    if (m_model) {
        // The switcher's inputs as the link last had them, else as the show remembers
        // them from the last switcher; neither: nothing is marked.
        const SourceCatalog *names = m_model->sources();
        for (quint16 id : SourceCatalog::showChoices()) {
            const QString name = names->name(id);
            const bool missing = !names->known(id);
            if (missing)
                lacking.insert(int(id));
            const QVariantMap entry{{QStringLiteral("id"), int(id)},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("missing"), missing},
                                    {QStringLiteral("label"), missing ? name + missingSuffix() : name}};
            aux.append(entry);
            if (id < programBelow)
                program.append(entry);
        }
        // What the switcher has first: an operator's first choice must not be a source
        // that would switch nothing.
        const auto present = [](const QVariant &v) { return !v.toMap().value(QStringLiteral("missing")).toBool(); };
        std::stable_partition(program.begin(), program.end(), present);
        std::stable_partition(aux.begin(), aux.end(), present);
    }
    if (program == m_program && aux == m_aux)
        return;
    m_program = program;
    m_aux = aux;
    m_lacking = lacking;
    ++m_revision;
    emit choicesChanged();
}

bool ShowSourceChoices::lacks(const QVariant &id) const
{
    bool ok = false;
    const int source = id.toInt(&ok);
    return ok && m_lacking.contains(source);
}
