#pragma once

// Puts a picture file into a media player's still: converts it on a worker to the
// switcher's video size, then hands the still to the link, which transfers it. Holds
// the whole upload's state in one place for the views: running or not, progress, and
// the last outcome (the link's message, or why the picture could not be converted).
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>

class ATEMConnection;

class StillUploader : public QObject
{
    Q_OBJECT
    // Connected and no transfer running.
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY changed)

public:
    StillUploader(ATEMConnection *atem, QObject *parent = nullptr);

    bool canUpload() const;
    bool uploading() const;
    double progress() const;
    // While uploading the link's message; otherwise the conversion error, else the
    // link's last message; empty when there is nothing to say.
    QString message() const;
    // Whether message() tells of a failure.
    bool failed() const;
    QSize videoSize() const;
    // Why the last picture could not be converted, if it could not.
    std::optional<QString> error() const { return m_error; }
    // The still that media player `mp` shows now, or `mp` when the switcher says none.
    int slotFor(int mp) const;

    // Clears the last error, converts the file on a worker and puts it into the still
    // that media player `mp` shows now. Does nothing unless connected.
    void uploadImage(const QString &path, int mp);

signals:
    void changed();

private:
    void setError(const std::optional<QString> &error);

    QPointer<ATEMConnection> m_atem;
    std::optional<QString> m_error;
};
