/*
 * Condenses the model's connection, program, preview, aux and cue state into display values.
 * setModel wires the source signals to update, which computes the whole set anew and signals once,
 * only if something differs. Without a model the local defaults apply: no banner, empty names, no
 * tiles.
 */
#include "ShowStatus.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "RolavoClient.h"
#include "Show.h"

#include <tuple>

ShowStatus::ShowStatus(QObject *parent)
    : QObject(parent)
{
}

void ShowStatus::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        m_model.connect(model, &AppModel::namesChanged, this, &ShowStatus::update);
        // The braced list needs signals of one member pointer type; one with other parameters has
        // to be connected separately.
        for (auto signal : {&Show::auxCountChanged, &Show::auxNamesChanged, &Show::scenesChanged})
            m_model.connect(model->show(), signal, this, &ShowStatus::update);
        ATEMConnection *atem = model->atem();
        for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                            &ATEMConnection::previewChanged, &ATEMConnection::auxChanged,
                            &ATEMConnection::sourcesChanged})
            m_model.connect(atem, signal, this, &ShowStatus::update);
        m_model.connect(model->rolavo(), &RolavoClient::onlineChanged, this, &ShowStatus::update);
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
        // Any state but Connected shows the banner; only Connecting has a text of its own.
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
        for (int i = 0; i < model->show()->auxCount(); ++i) {
            // An aux without a known source shows a dash but keeps its tile, so the number of
            // tiles follows auxCount.
            const auto it = atem->aux().constFind(i);
            auxTiles.append(QVariantMap{
                {QStringLiteral("label"), model->auxName(i).toUpper()},
                {QStringLiteral("value"), nameOf(it != atem->aux().constEnd() ? std::optional(*it) : std::nullopt)},
            });
        }
        // Either condition is enough, so the tile survives going offline in a show whose scenes
        // use cues.
        cueTileVisible = model->rolavo()->online() || model->show()->anySceneHasCue();
    }
    // std::tie holds references, so the values are copied only once a difference is found. All
    // three ties must list them in the same order.
    const auto now = std::tie(bannerVisible, bannerText, programName, previewName, auxTiles, cueTileVisible);
    if (now == std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles, m_cueTileVisible))
        return;
    std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles, m_cueTileVisible) = now;
    emit statusChanged();
}
