#include "StillUploader.h"

#include "ATEMConnection.h"
#include "LinkMessages.h"
#include "Preferences.h"
#include "StillImage.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

// The conversion's outcome, handed from the worker to the main thread.
struct Conversion
{
    std::optional<StillImage::Converted> still;
    QString error;
};

} // namespace

StillUploader::StillUploader(ATEMConnection *atem, QObject *parent) : QObject(parent), m_atem(atem)
{
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::uploadProgressChanged,
                        &ATEMConnection::uploadMessageChanged, &ATEMConnection::uploadFailedChanged,
                        &ATEMConnection::videoModeChanged, &ATEMConnection::mpStillChanged})
        connect(atem, signal, this, &StillUploader::changed);
}

bool StillUploader::canUpload() const
{
    return m_atem && m_atem->status().kind == LinkStatus::connected && !uploading();
}

bool StillUploader::uploading() const { return m_atem && m_atem->uploadProgress().has_value(); }

double StillUploader::progress() const { return m_atem ? m_atem->uploadProgress().value_or(0.0) : 0.0; }

QString StillUploader::message() const
{
    if (!m_atem)
        return {};
    if (uploading())
        return m_atem->uploadMessage().value_or(QString());
    if (m_error)
        return *m_error;
    return m_atem->uploadMessage().value_or(QString());
}

bool StillUploader::failed() const
{
    if (!m_atem || uploading())
        return false;
    return m_error || (m_atem->uploadMessage() && m_atem->uploadFailed());
}

QSize StillUploader::videoSize() const { return m_atem ? m_atem->videoPixelSize() : QSize(); }

int StillUploader::slotFor(int mp) const { return m_atem ? m_atem->mpStill().value(mp, mp) : mp; }

void StillUploader::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit changed();
}

void StillUploader::uploadImage(const QString &path, int mp)
{
    setError(std::nullopt);
    if (!m_atem || m_atem->status().kind != LinkStatus::connected)
        return;
    // Size, slot and name are fixed now; a mode change during the conversion does not count.
    const QSize size = m_atem->videoPixelSize();
    const int slot = slotFor(mp);
    const QString stillName = QFileInfo(path).completeBaseName();

    // The watcher lives on the main thread, so its finished signal hands the result
    // back there before the link or the error is touched.
    auto *watcher = new QFutureWatcher<Conversion>(this);
    connect(watcher, &QFutureWatcher<Conversion>::finished, this, [this, watcher, slot, stillName] {
        watcher->deleteLater();
        const Conversion c = watcher->result();
        if (!c.still)
            setError(c.error);
        else if (m_atem && !m_atem->uploadStill(c.still->data, c.still->hash, slot, stillName,
                                                Preferences::intValue(QStringLiteral("stillUploadMode"), 0)))
            // The link went away during the conversion: say so rather than drop the
            // picture without a word.
            setError(uploadMessageText(UploadMessage{UploadMessage::interrupted}));
    });
    watcher->setFuture(QtConcurrent::task([path, size]() -> Conversion {
                           try {
                               return {StillImage::convert(path, size.width(), size.height()), {}};
                           } catch (const StillImage::Failure &) {
                               return {std::nullopt, StillImage::Failure::text()};
                           } catch (const std::exception &) {
                               // Out of memory on a huge image reads like an unreadable one.
                               return {std::nullopt, StillImage::Failure::text()};
                           }
                       })
                           .withPriority(1)
                           .spawn());
}
