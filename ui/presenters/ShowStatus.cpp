#include "ShowStatus.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "RolavoClient.h"

#include <tuple>

ShowStatus::ShowStatus(QObject *parent)
    : QObject(parent)
{
}

QObject *ShowStatus::modelObject() const { return m_model.data(); }

void ShowStatus::setModelObject(QObject *model) { setModel(qobject_cast<AppModel *>(model)); }

void ShowStatus::setModel(AppModel *model)
{
    if (model == m_model)
        return;
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->atem(), nullptr, this, nullptr);
        disconnect(m_model->rolavo(), nullptr, this, nullptr);
    }
    m_model = model;
    if (model) {
        for (auto signal : {&AppModel::namesChanged, &AppModel::auxCountChanged, &AppModel::auxNamesChanged,
                            &AppModel::scenesChanged})
            connect(model, signal, this, &ShowStatus::update);
        ATEMConnection *atem = model->atem();
        for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                            &ATEMConnection::previewChanged, &ATEMConnection::auxChanged,
                            &ATEMConnection::sourcesChanged})
            connect(atem, signal, this, &ShowStatus::update);
        connect(model->rolavo(), &RolavoClient::onlineChanged, this, &ShowStatus::update);
    }
    emit modelChanged();
    update();
}

void ShowStatus::update()
{
    bool bannerVisible = false;
    QString bannerText, programName, previewName;
    QVariantList auxTiles;
    bool cueTileVisible = false;
    if (AppModel *model = m_model.data()) {
        const ATEMConnection *atem = model->atem();
        const int kind = atem->statusKind();
        bannerVisible = kind != ATEMConnection::Connected;
        if (kind == ATEMConnection::Connecting)
            bannerText = QStringLiteral("Verbinde mit dem Mischer …");
        else if (bannerVisible)
            bannerText = QStringLiteral("Kein Mischer verbunden – oben rechts auswählen.");
        const auto nameOf = [model](std::optional<quint16> id) {
            return id ? model->name(*id) : QStringLiteral("–");
        };
        programName = nameOf(atem->program());
        previewName = nameOf(atem->preview());
        for (int i = 0; i < model->auxCount(); ++i) {
            const auto it = atem->aux().constFind(i);
            auxTiles.append(QVariantMap{
                {QStringLiteral("label"), model->auxName(i).toUpper()},
                {QStringLiteral("value"), nameOf(it != atem->aux().constEnd() ? std::optional(*it) : std::nullopt)},
            });
        }
        cueTileVisible = model->rolavo()->online() || model->anySceneHasCue();
    }
    const auto now = std::tie(bannerVisible, bannerText, programName, previewName, auxTiles, cueTileVisible);
    if (now == std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles, m_cueTileVisible))
        return;
    std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles, m_cueTileVisible) = now;
    emit statusChanged();
}
