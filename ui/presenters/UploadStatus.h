#pragma once

// The media players' status line for the views: the still uploader's state in the words
// and tones the palette shows, with the hint when there is nothing else to say.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "Binding.h"
#include "StillUploader.h"


class UploadStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StillUploader *uploader READ uploader WRITE setUploader NOTIFY uploaderChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The status line: the uploader's message, or the hint when it has none. `tone`: "error", "ok", "hint" or "progress".
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY changed)
    // "2 Standbilder fehlen auf dem Mischer" while the desk's own stills are gone from the
    // switcher and nothing is being loaded; empty otherwise. `missingFiles` for its tooltip.
    Q_PROPERTY(QString missingNote READ missingNote NOTIFY changed)
    Q_PROPERTY(QString missingFiles READ missingFiles NOTIFY changed)

public:
    explicit UploadStatus(QObject *parent = nullptr) : QObject(parent) {}

    StillUploader *uploader() const { return m_uploader; }
    void setUploader(StillUploader *uploader);

    bool canUpload() const;
    bool uploading() const;
    double progress() const;
    QString line() const;
    QString tone() const;
    QSize videoSize() const;
    QString missingNote() const;
    QString missingFiles() const;

    // The still that media player `mp` shows now, or `mp` when the switcher says none.
    Q_INVOKABLE int slotFor(int mp) const;
    // Clears the last error and converts and uploads the file into player `mp`'s still.
    Q_INVOKABLE void upload(const QUrl &file, int mp);
    // "Neu laden": the missing stills again, one after another.
    Q_INVOKABLE void reloadMissing();

    static QString hint() { return QStringLiteral("Bild aus dem Finder auf einen Media Player ziehen"); }

signals:
    void uploaderChanged();
    void changed();

private:
    bool staleSuccess() const;

    Binding<StillUploader> m_uploader;
};
