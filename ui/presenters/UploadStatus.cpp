/*
 * Puts a still uploader's state into a line of text and a tone, working out each value on request
 * and keeping no copy. The uploader's change signal is passed on as this object's own, so the
 * views read everything again. The line and the tone test the same conditions in the same order;
 * change them together, or a hint could appear in an error's tone.
 */
#include "UploadStatus.h"

#include <QUrl>

void UploadStatus::setUploader(StillUploader *uploader)
{
    if (!m_uploader.reset(uploader))
        return;
    if (uploader)
        m_uploader.connect(uploader, &StillUploader::changed, this, &UploadStatus::changed);
    emit uploaderChanged();
    // The new uploader's values can differ from the old one's without it having signalled anything
    // yet.
    emit changed();
}

bool UploadStatus::canUpload() const { return m_uploader && m_uploader->canUpload(); }

bool UploadStatus::uploading() const { return m_uploader && m_uploader->uploading(); }

double UploadStatus::progress() const { return m_uploader ? m_uploader->progress() : 0.0; }

QString UploadStatus::line() const
{
    if (!m_uploader)
        return hint();
    if (uploading())
        return m_uploader->message();
    const QString message = m_uploader->message();
    return message.isEmpty() || staleSuccess() ? hint() : message;
}

QString UploadStatus::tone() const
{
    if (!m_uploader)
        return QStringLiteral("hint");
    if (uploading())
        return QStringLiteral("progress");
    if (m_uploader->message().isEmpty() || staleSuccess())
        return QStringLiteral("hint");
    return m_uploader->failed() ? QStringLiteral("error") : QStringLiteral("ok");
}

// An earlier "is in the pool" reads wrong beside the note that stills are missing.
bool UploadStatus::staleSuccess() const
{
    // Callers check the uploader for null first. With one still missing, a success message gives
    // way to the hint, but an error stays.
    return !m_uploader->failed() && !missingNote().isEmpty();
}

QSize UploadStatus::videoSize() const { return m_uploader ? m_uploader->videoSize() : QSize(); }

int UploadStatus::slotFor(int mp) const { return m_uploader ? m_uploader->slotFor(mp) : mp; }

void UploadStatus::upload(const QUrl &file, int mp)
{
    if (m_uploader)
        m_uploader->uploadImage(file.isLocalFile() ? file.toLocalFile() : file.toString(), mp);
}

QString UploadStatus::missingNote() const
{
    // Being empty during a reload also keeps staleSuccess() false, so a success message stays on
    // the line meanwhile.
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
