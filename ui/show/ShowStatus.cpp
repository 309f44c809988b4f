/*
 * Gathers the state of the switcher link, scene board, cue client and still uploader into texts
 * and flags for the page. Most of it passes through update(), which recomputes the banner and
 * strip values and signals only real differences. Notes take their own path through showNote(),
 * which owns the timer that clears them. The still texts are not cached: they are read from the
 * uploader on demand, and followStills() announces them and turns the end of a reload into a note.
 */
#include "ShowStatus.h"

#include "AppModel.h"
#include "LinkView.h"
#include "RolavoClient.h"
#include "SceneBoard.h"
#include "Show.h"
#include "SourceCatalog.h"

#include <tuple>

ShowStatus::ShowStatus(QObject *parent) : QObject(parent)
{
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { showNote({}, {}); });
}

void ShowStatus::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        m_model.connect(model, &AppModel::namesChanged, this, &ShowStatus::update);
        m_model.connect(model, &AppModel::fireRefused, this,
                        [this](const QString &message) { showNote(message, QStringLiteral("error")); });
        m_model.connect(model, &AppModel::fireNoted, this,
                        [this](const QString &message) { showNote(message, QStringLiteral("warn")); });
        m_model.connect(model->board(), &SceneBoard::scenesChanged, this, &ShowStatus::update);
        m_model.connect(model->link(), &LinkView::changed, this, &ShowStatus::update);
        m_model.connect(model->link(), &LinkView::back, this,
                        [this] { showNote(linkBackText(), QStringLiteral("ok")); });
        m_model.connect(model->rolavo(), &RolavoClient::onlineChanged, this, &ShowStatus::update);
        m_model.connect(model->stills(), &StillUploader::changed, this, &ShowStatus::followStills);
    }
    // Taken from the new model's uploader, so that a reload running under the former model is not
    // reported as finished here.
    m_reloading = model && model->stills()->reloading();
    emit modelChanged();
    update();
    // The still getters read through m_model, so their values may change with it; update() does
    // not announce them.
    emit stillsChanged();
}

void ShowStatus::showNote(const QString &text, const QString &tone)
{
    // Comes before the comparison below, so a repeated note gets its full time again: shown at 0 s
    // and repeated at 2 s, it goes at 5 s.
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

// Computes everything into locals first and compares afterwards. Without a model the locals keep
// their defaults, which clears the banner and the strip.
void ShowStatus::update()
{
    bool bannerVisible = false;
    QString bannerText, programName, previewName, staleText;
    QVariantList auxTiles;
    bool cueTileVisible = false;
    bool stale = false;
    if (AppModel *model = m_model.data()) {
        const LinkView *link = model->link();
        const SourceCatalog *names = model->sources();
        stale = link->stale();
        bannerVisible = !link->connected();
        switch (link->phase()) {
        case LinkView::Phase::lost:
            bannerText = QStringLiteral("Verbindung zum Mischer unterbrochen – verbinde neu …");
            break;
        case LinkView::Phase::connecting: bannerText = QStringLiteral("Verbinde mit dem Mischer …"); break;
        case LinkView::Phase::connected: break;
        case LinkView::Phase::failed:
        case LinkView::Phase::none:
            // A stale link has earlier values to show, so the text gives the reason for the loss;
            // otherwise it asks the user to choose a switcher.
            bannerText = stale ? QStringLiteral("Verbindung zum Mischer unterbrochen: %1").arg(link->statusText())
                               : QStringLiteral("Kein Mischer verbunden – oben rechts auswählen.");
            break;
        }

        const auto nameOf = [names](std::optional<quint16> id) { return id ? names->name(*id) : QStringLiteral("–"); };
        // Live while connected, as last seen while the link to that switcher is down.
        // (Not connected and nothing seen: the link's own values, which are empty.)
        const QMap<int, quint16> &aux = link->aux();
        programName = nameOf(link->program());
        previewName = nameOf(link->preview());
        // The catalog's output count decides the tiles, not the entries in aux: an output without
        // a reported source still gets its tile, with a dash as value.
        for (int i = 0; i < names->outputCount(); ++i) {
            const auto it = aux.constFind(i);
            auxTiles.append(QVariantMap{
                {QStringLiteral("label"), names->auxName(i).toUpper()},
                {QStringLiteral("value"), nameOf(it != aux.constEnd() ? std::optional(*it) : std::nullopt)},
            });
        }
        if (stale)
            staleText =
                QStringLiteral("zuletzt gesehen %1").arg(link->seenUntil().toString(QStringLiteral("HH:mm:ss")));
        cueTileVisible = model->rolavo()->online() || model->board()->anyCue();
    }
    if (auxTiles != m_auxTiles) {
        // Must be read before the assignment, which would make both sizes equal. Going from 3 to 4
        // outputs emits both signals; a new source on one of 3 emits only auxTilesChanged.
        const bool counted = auxTiles.size() != m_auxTiles.size();
        m_auxTiles = auxTiles;
        emit auxTilesChanged();
        if (counted)
            emit auxCountChanged();
    }
    // std::tie holds references, so comparing copies no strings. All members are assigned before
    // the single signal, so its receivers never read a mix of old and new values.
    const auto now = std::tie(bannerVisible, bannerText, programName, previewName, cueTileVisible, stale, staleText);
    if (now
        == std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_cueTileVisible, m_stale,
                    m_staleText))
        return;
    std::tie(m_bannerVisible, m_bannerText, m_programName, m_previewName, m_cueTileVisible, m_stale, m_staleText) = now;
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
    // stillsText() is already empty when the item is hidden and is the uploader's message during a
    // reload; neither gets the reload hint.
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
    // The callbacks turn zero-based indexes into names: mp 0 looks up source 3010, mp 1 looks up
    // 3020.
    return StillUploader::onAirQuestion(
        model->stills()->missingOnAir(), [model](int mp) { return model->name(3000 + 10 * (mp + 1)); },
        [model](int aux) { return model->auxName(aux); });
}

// Starts without asking; a caller that wants the confirmation must first check reloadQuestion().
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
    // Updated after the check above, which needs the former state: only the step from reloading to
    // idle makes a note, and later changes while idle make none.
    m_reloading = reloading;
    emit stillsChanged();
}
