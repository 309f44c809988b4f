#include "UploadStatus.h"

#include "ATEMConnection.h"
#include "AppModel.h"

#include <QUrl>

QObject *UploadStatus::modelObject() const { return m_model; }

void UploadStatus::setModelObject(QObject *model)
{
    auto *m = qobject_cast<AppModel *>(model);
    if (m == m_model)
        return;
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->atem(), nullptr, this, nullptr);
    }
    m_model = m;
    if (m_model) {
        connect(m_model, &AppModel::uploadErrorChanged, this, &UploadStatus::changed);
        ATEMConnection *atem = m_model->atem();
        for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::uploadProgressChanged,
                            &ATEMConnection::uploadMessageChanged, &ATEMConnection::uploadFailedChanged,
                            &ATEMConnection::videoModeChanged, &ATEMConnection::mpStillChanged})
            connect(atem, signal, this, &UploadStatus::changed);
    }
    emit modelChanged();
    emit changed();
}

bool UploadStatus::canUpload() const
{
    return m_model && m_model->atem()->status().kind == LinkStatus::connected && !uploading();
}

bool UploadStatus::uploading() const
{
    return m_model && m_model->atem()->uploadProgress().has_value();
}

double UploadStatus::progress() const
{
    return m_model ? m_model->atem()->uploadProgress().value_or(0.0) : 0.0;
}

QString UploadStatus::line() const
{
    if (!m_model)
        return hint();
    const ATEMConnection *atem = m_model->atem();
    if (uploading())
        return atem->uploadMessage().value_or(QString());
    if (const auto error = m_model->uploadError())
        return *error;
    if (const auto message = atem->uploadMessage())
        return *message;
    return hint();
}

QString UploadStatus::tone() const
{
    if (!m_model)
        return QStringLiteral("hint");
    const ATEMConnection *atem = m_model->atem();
    if (uploading())
        return QStringLiteral("progress");
    if (m_model->uploadError())
        return QStringLiteral("error");
    if (atem->uploadMessage())
        return atem->uploadFailed() ? QStringLiteral("error") : QStringLiteral("ok");
    return QStringLiteral("hint");
}

QSize UploadStatus::videoSize() const
{
    return m_model ? m_model->atem()->videoPixelSize() : QSize();
}

int UploadStatus::slotFor(int mp) const
{
    return m_model ? m_model->atem()->mpStill().value(mp, mp) : mp;
}

void UploadStatus::upload(const QUrl &file, int mp)
{
    if (!m_model)
        return;
    m_model->setUploadError(std::nullopt);
    m_model->uploadImage(file.isLocalFile() ? file.toLocalFile() : file.toString(), mp);
}
