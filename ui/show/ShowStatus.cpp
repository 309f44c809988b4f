#include "ShowStatus.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "HostText.h"
#include "RolavoClient.h"
#include "Show.h"

#include <tuple>

ShowStatus::ShowStatus(QObject *parent)
    : QObject(parent)
{
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { showNote({}, {}); });
}

void ShowStatus::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    m_seen.reset();
    m_lost = false;
    if (model) {
        m_model.connect(model, &AppModel::namesChanged, this, &ShowStatus::update);
        m_model.connect(model, &AppModel::fireRefused, this,
                        [this](const QString &message) { showNote(message, QStringLiteral("error")); });
        m_model.connect(model, &AppModel::fireNoted, this,
                        [this](const QString &message) { showNote(message, QStringLiteral("warn")); });
        for (auto signal : {&Show::auxCountChanged, &Show::auxNamesChanged, &Show::scenesChanged})
            m_model.connect(model->show(), signal, this, &ShowStatus::update);
        ATEMConnection *atem = model->atem();
        for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                            &ATEMConnection::previewChanged, &ATEMConnection::auxChanged,
                            &ATEMConnection::sourcesChanged, &ATEMConnection::hostChanged})
            m_model.connect(atem, signal, this, &ShowStatus::update);
        m_model.connect(model->rolavo(), &RolavoClient::onlineChanged, this, &ShowStatus::update);
        m_model.connect(model->stills(), &StillUploader::changed, this, &ShowStatus::followStills);
    }
    m_reloading = model && model->stills()->reloading();
    emit modelChanged();
    update();
    emit stillsChanged();
}

void ShowStatus::showNote(const QString &text, const QString &tone)
{
    if (text.isEmpty())
        m_noteTimer.stop();
    else
        m_noteTimer.start(noteDuration);
    if (text == m_note && tone == m_noteTone)
        return;
    m_note = text;
    m_noteTone = tone;
    emit noteChanged();
}

void ShowStatus::update()
{
    bool bannerVisible = false;
    QString bannerText, programName, previewName, staleText;
    QVariantList auxTiles;
    bool cueTileVisible = false;
    bool stale = false;
    bool back = false;
    if (AppModel *model = m_model.data()) {
        const ATEMConnection *atem = model->atem();
        const int kind = atem->statusKind();

        // Keep what the switcher showed while its link is up; mark it stale once the
        // link to that same switcher drops. A link ended by hand or moved to another
        // switcher forgets it.
        if (kind == ATEMConnection::Connected) {
            back = m_lost && m_seen && sameHostText(m_seen->host, atem->host());
            m_seen = Seen{atem->host(), atem->program(), atem->preview(), atem->aux(), {}};
            m_lost = false;
        } else if (m_seen && (kind == ATEMConnection::Idle || !sameHostText(m_seen->host, atem->host()))) {
            m_seen.reset();
            m_lost = false;
        } else if (m_seen && !m_lost) {
            m_lost = true;
            // The last word from the switcher, not the moment its silence was noticed.
            const QDateTime heard = atem->lastHeard();
            const QDateTime now = QDateTime::currentDateTime();
            m_seen->until = heard.isValid() && heard <= now && heard.secsTo(now) < 60 ? heard : now;
        }
        stale = m_lost && m_seen;

        bannerVisible = kind != ATEMConnection::Connected;
        if (stale && kind == ATEMConnection::Connecting)
            bannerText = QStringLiteral("Verbindung zum Mischer unterbrochen – verbinde neu …");
        else if (kind == ATEMConnection::Connecting)
            bannerText = QStringLiteral("Verbinde mit dem Mischer …");
        else if (stale)
            bannerText = QStringLiteral("Verbindung zum Mischer unterbrochen: %1").arg(atem->statusText());
        else if (bannerVisible)
            bannerText = QStringLiteral("Kein Mischer verbunden – oben rechts auswählen.");

        const auto nameOf = [model](std::optional<quint16> id) {
            return id ? model->name(*id) : QStringLiteral("–");
        };
        const std::optional<quint16> program = stale ? m_seen->program : atem->program();
        const std::optional<quint16> preview = stale ? m_seen->preview : atem->preview();
        const QMap<int, quint16> &aux = stale ? m_seen->aux : atem->aux();
        programName = nameOf(program);
        previewName = nameOf(preview);
        for (int i = 0; i < model->show()->auxCount(); ++i) {
            const auto it = aux.constFind(i);
            auxTiles.append(QVariantMap{
                {QStringLiteral("label"), model->auxName(i).toUpper()},
                {QStringLiteral("value"), nameOf(it != aux.constEnd() ? std::optional(*it) : std::nullopt)},
            });
        }
        if (stale)
            staleText = QStringLiteral("zuletzt gesehen %1").arg(m_seen->until.toString(QStringLiteral("HH:mm:ss")));
        cueTileVisible = model->rolavo()->online() || model->show()->anySceneHasCue();
    }
    if (back)
        showNote(linkBackText(), QStringLiteral("ok"));
    const auto now = std::tie(bannerVisible, bannerText, programName, previewName, auxTiles, cueTileVisible,
                              stale, staleText);
    if (now == std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles,
                        m_cueTileVisible, m_stale, m_staleText))
        return;
    std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_auxTiles, m_cueTileVisible,
             m_stale, m_staleText) = now;
    emit statusChanged();
}

// ---------------------------------------------------------------- missing stills

QString ShowStatus::missingText(int count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 Standbild fehlt") : QStringLiteral("%1 Standbilder fehlen").arg(count);
}

bool ShowStatus::stillsVisible() const
{
    const StillUploader *stills = m_model ? m_model->stills() : nullptr;
    return stills && (stills->reloading() || stills->missingCount() > 0);
}

QString ShowStatus::stillsText() const
{
    if (!stillsVisible())
        return {};
    const StillUploader *stills = m_model->stills();
    if (stills->reloading())
        return stills->message();
    return missingText(stills->missingCount());
}

QString ShowStatus::stillsLine() const
{
    if (!stillsVisible() || m_model->stills()->reloading())
        return stillsText();
    return stillsText() + QStringLiteral(" – Neu laden");
}

QString ShowStatus::stillsFiles() const
{
    return m_model ? m_model->stills()->missingFiles().join(u'\n') : QString();
}

bool ShowStatus::canReloadStills() const
{
    return m_model && m_model->stills()->canUpload() && m_model->stills()->missingCount() > 0;
}

QString ShowStatus::reloadQuestion() const
{
    if (!m_model)
        return {};
    AppModel *model = m_model.data();
    return StillUploader::onAirQuestion(
        model->stills()->missingOnAir(),
        [model](int mp) { return model->name(3000 + 10 * (mp + 1)); },
        [model](int aux) { return model->auxName(aux); });
}

void ShowStatus::reloadStills()
{
    if (m_model)
        m_model->stills()->reloadMissing();
}

void ShowStatus::followStills()
{
    const StillUploader *stills = m_model ? m_model->stills() : nullptr;
    const bool reloading = stills && stills->reloading();
    // The run's outcome, or the page would only see the item vanish (or stay).
    if (m_reloading && !reloading && !stills->message().isEmpty())
        showNote(stills->message(), stills->failed() ? QStringLiteral("error") : QStringLiteral("ok"));
    m_reloading = reloading;
    emit stillsChanged();
}
