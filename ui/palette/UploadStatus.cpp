/*
 * Turns the state of the still uploader and the link into a status line with its tone, and decides
 * whether a confirmed upload may still go out. confirmOpened() records the host and two counters;
 * upload() has refusal() compare them with the present ones and either hands the file over or
 * stores the reason in m_refused. followLink() and followUploader() keep the counters current by
 * comparing each new state with the one seen before.
 */
#include "UploadStatus.h"

#include "HostText.h"
#include "StillImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

void UploadStatus::setUploader(StillUploader *uploader)
{
    if (!m_uploader.reset(uploader))
        return;
    if (uploader) {
        // Connected ahead of the forwarding below: Qt calls slots in the order they were
        // connected, so the clock and counters are current when a view rereads the line.
        m_uploader.connect(uploader, &StillUploader::changed, this, &UploadStatus::followUploader);
        m_uploader.connect(uploader, &StillUploader::changed, this, &UploadStatus::changed);
    }
    // An upload already running at this point is the starting state and isn't counted as a new
    // one.
    m_wasUploading = uploading();
    emit uploaderChanged();
    emit changed();
}

void UploadStatus::setLink(ATEMConnection *link)
{
    if (!m_link.reset(link))
        return;
    if (link)
        m_link.connect(link, &ATEMConnection::statusChanged, this, &UploadStatus::followLink);
    m_wasConnected = link && link->statusKind() == ATEMConnection::Connected;
    emit linkChanged();
}

void UploadStatus::followLink()
{
    const bool connected = m_link && m_link->statusKind() == ATEMConnection::Connected;
    // Counts only the step from not connected to connected. A question opened at session 3 finds 4
    // after a drop and reconnect, and refusal() turns it down.
    if (connected && !m_wasConnected)
        ++m_session;
    m_wasConnected = connected;
}

void UploadStatus::followUploader()
{
    const bool now = uploading();
    // The clock starts with the first progress above 0, so time spent before that doesn't distort
    // the estimate; isValid() keeps later calls from restarting it.
    if (now && m_uploader->progress() > 0.0 && !m_transferClock.isValid()) {
        m_transferClock.start();
        m_resendsAtStart = m_link ? m_link->counters().resends : 0;
    } else if (!now) {
        m_transferClock.invalidate();
    }
    // A new upload, or the end of one, has its own words.
    if (now && !m_wasUploading)
        ++m_uploads;
    if (now != m_wasUploading)
        setRefused({});
    m_wasUploading = now;
}

void UploadStatus::setRefused(const QString &text)
{
    if (m_refused == text)
        return;
    m_refused = text;
    emit changed();
}

bool UploadStatus::canUpload() const
{
    return m_uploader && m_uploader->canUpload();
}

bool UploadStatus::uploading() const
{
    return m_uploader && m_uploader->uploading();
}

double UploadStatus::progress() const
{
    return m_uploader ? m_uploader->progress() : 0.0;
}

QString UploadStatus::line() const
{
    // The order sets the priority: a refusal hides a running transfer, which hides the uploader's
    // own message. tone() tests the same cases in the same order, so the two must change together.
    if (!m_uploader)
        return hint();
    if (!m_refused.isEmpty())
        return m_refused;
    if (uploading())
        return transferLine();
    const QString message = m_uploader->message();
    return message.isEmpty() || staleSuccess() ? hint() : message;
}

QString UploadStatus::transferLine() const
{
    QString text = m_uploader->message();
    const double p = m_uploader->progress();
    // At 0 there is no rate yet and at 1 nothing is left; the division by p below also needs p
    // above 0.
    if (!m_transferClock.isValid() || p <= 0.0 || p >= 1.0)
        return text;
    text += QStringLiteral(" %1 %").arg(int(p * 100));
    // An estimate once the rate means something: a few seconds and a few per cent in.
    const qint64 ms = m_transferClock.elapsed();
    if (ms >= 2000 && p >= 0.03) {
        // Elapsed time times the share left over the share done, rounded up: 5000 ms at p = 0.2
        // gives 20 s. From 60 s on minutes are shown, also rounded up, so 61 s reads as 2 min.
        const qint64 left = qint64(double(ms) * (1.0 - p) / p / 1000.0 + 0.999);
        text += left < 60 ? QStringLiteral(" – noch etwa %1 s").arg(left)
                          : QStringLiteral(" – noch etwa %1 min").arg((left + 59) / 60);
    }
    // Resends beyond a few mean lost packets: the reason it is slow.
    if (m_link && m_link->counters().resends > m_resendsAtStart + 20)
        text += QStringLiteral(" – die Verbindung verliert Pakete");
    return text;
}

QString UploadStatus::tone() const
{
    if (!m_uploader)
        return QStringLiteral("hint");
    if (!m_refused.isEmpty())
        return QStringLiteral("error");
    if (uploading())
        return QStringLiteral("progress");
    if (m_uploader->message().isEmpty() || staleSuccess())
        return QStringLiteral("hint");
    return m_uploader->failed() ? QStringLiteral("error") : QStringLiteral("ok");
}

// An earlier "is in the pool" reads wrong beside the note that stills are missing.
bool UploadStatus::staleSuccess() const
{
    // Uses m_uploader unchecked; line() and tone() test it first.
    return !m_uploader->failed() && !missingNote().isEmpty();
}

QSize UploadStatus::videoSize() const
{
    return m_uploader ? m_uploader->videoSize() : QSize();
}

int UploadStatus::slotFor(int mp) const
{
    return m_uploader ? m_uploader->slotFor(mp) : mp;
}

void UploadStatus::confirmOpened()
{
    m_asked = Asked{m_link ? m_link->host() : QString(), m_session, m_uploads};
    setRefused({});
}

QString UploadStatus::refusal() const
{
    const std::optional<Asked> asked = m_asked;
    // Without a link the uploader's own state stands in. A running upload counts as connected, so
    // it gets its own message further down.
    const bool connected = m_link ? m_link->statusKind() == ATEMConnection::Connected
                                  : m_uploader && (m_uploader->canUpload() || m_uploader->uploading());
    if (!connected)
        return QStringLiteral("Nicht geladen: Kein Mischer verbunden.");
    // Checked before the session: changing switchers can raise that counter too, and this reason
    // says more.
    if (asked && m_link && !sameHostText(asked->host, m_link->host()))
        return QStringLiteral("Nicht geladen: Inzwischen ist ein anderer Mischer verbunden. "
                              "Bitte das Bild noch einmal auf den Media Player ziehen.");
    if (asked && asked->session != m_session)
        return QStringLiteral("Nicht geladen: Die Verbindung zum Mischer war unterbrochen. "
                              "Bitte das Bild noch einmal auf den Media Player ziehen.");
    if (uploading())
        return QStringLiteral("Nicht geladen: Gerade läuft ein anderer Upload. "
                              "Danach das Bild noch einmal auf den Media Player ziehen.");
    if (asked && asked->uploads != m_uploads)
        return QStringLiteral("Nicht geladen: Inzwischen wurde ein anderes Bild geladen. "
                              "Bitte das Bild noch einmal auf den Media Player ziehen.");
    return {};
}

bool UploadStatus::upload(const QUrl &file, int mp)
{
    if (!m_uploader)
        return false;
    // Read before m_asked is cleared, since refusal() compares against it. A confirmation counts
    // for one attempt, refused or not.
    const QString why = refusal();
    m_asked.reset();
    if (!why.isEmpty()) {
        setRefused(why);
        return false;
    }
    setRefused({});
    m_uploader->uploadImage(file.isLocalFile() ? file.toLocalFile() : file.toString(), mp);
    // True means the file was handed over, not that the upload succeeded.
    return true;
}

QString UploadStatus::missingNote() const
{
    if (!m_uploader || m_uploader->uploading() || m_uploader->reloading())
        return {};
    const int n = m_uploader->missingCount();
    if (n == 0)
        return {};
    return n == 1 ? QStringLiteral("1 Standbild fehlt auf dem Mischer")
                  : QStringLiteral("%1 Standbilder fehlen auf dem Mischer").arg(n);
}

QString UploadStatus::missingFiles() const
{
    return m_uploader ? m_uploader->missingFiles().join(u'\n') : QString();
}

void UploadStatus::reloadMissing()
{
    if (m_uploader)
        m_uploader->reloadMissing();
}

void UploadStatus::setModel(AppModel *model)
{
    if (model == m_model)
        return;
    m_model = model;
    emit modelChanged();
}

QString UploadStatus::onAirNote(int mp) const
{
    const auto on = m_uploader ? m_uploader->onAirNow(mp) : std::nullopt;
    if (!on)
        return {};
    QStringList outputs;
    if (on->program)
        outputs.append(QStringLiteral("Program"));
    for (int i : on->aux)
        outputs.append(m_model ? m_model->auxName(i) : QStringLiteral("Ausgang %1").arg(i + 1));
    // Player 0 has source id 3010, player 1 has 3020.
    const QString player = m_model ? m_model->name(quint16(3000 + 10 * (mp + 1)))
                                   : QStringLiteral("Media Player %1").arg(mp + 1);
    return QStringLiteral("%1 ist gerade auf Sendung (%2): das neue Bild ist dort sofort zu sehen.")
        .arg(player, outputs.join(QStringLiteral(", ")));
}

QString UploadStatus::reloadQuestion() const
{
    if (!m_uploader)
        return {};
    // The callbacks hold a QPointer copy, so they fall back to numbered names if the model is gone
    // when they run.
    const QPointer<AppModel> model = m_model;
    return StillUploader::onAirQuestion(
        m_uploader->missingOnAir(),
        [model](int mp) {
            const quint16 id = quint16(3000 + 10 * (mp + 1));
            return model ? model->name(id) : QStringLiteral("Media Player %1").arg(mp + 1);
        },
        [model](int aux) { return model ? model->auxName(aux) : QStringLiteral("Ausgang %1").arg(aux + 1); });
}

QVariantList UploadStatus::previews() const
{
    QVariantList out;
    if (!m_uploader || !m_link || m_link->mpStill().isEmpty())
        return out;
    // mpStill() isn't empty here, which lastKey() needs. Keys 0 and 2 give three entries, so list
    // position and player number agree; the cap of 64 bounds the list if a key is large.
    const int players = m_link->mpStill().lastKey() + 1;
    for (int mp = 0; mp < players && mp < 64; ++mp) {
        QUrl url;
        if (const auto preview = m_uploader->previewFor(mp)) {
            url = QUrl::fromLocalFile(preview->path);
            // Another still in the same slot is another picture to the image cache.
            url.setQuery(QStringLiteral("md5=") + preview->md5);
        }
        out.append(url);
    }
    return out;
}

bool UploadStatus::canPreview(const QUrl &file) const
{
    // Turns away folders and missing paths before the content is probed.
    if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isFile())
        return false;
    return StillImage::readsFormat(QImageReader::imageFormat(file.toLocalFile()));
}
