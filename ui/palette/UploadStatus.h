#pragma once

// The media players' status line for the views: the still uploader's state in the words
// and tones the palette shows, with the hint when there is nothing else to say.
//
// An upload asked for in a confirmation that was open while the link dropped, another
// switcher took its place or another upload began is not sent: what the question named
// (slot, video size, switcher) may no longer hold. The status line says why.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "ATEMConnection.h"
#include "AppModel.h"
#include "Binding.h"
#include "StillUploader.h"

#include <optional>

class UploadStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StillUploader *uploader READ uploader WRITE setUploader NOTIFY uploaderChanged)
    // The link the uploads go over: what the confirmation's answer is checked against.
    Q_PROPERTY(ATEMConnection *link READ link WRITE setLink NOTIFY linkChanged)
    // Names the media players and aux outputs in the on-air question as the show page does.
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The status line: the uploader's message, or the hint when it has none. `tone`: "error", "ok", "hint" or
    // "progress".
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY changed)
    // "2 Standbilder fehlen auf dem Mischer" while the desk's own stills are gone from the
    // switcher and nothing is being loaded; empty otherwise. `missingFiles` for its tooltip.
    Q_PROPERTY(QString missingNote READ missingNote NOTIFY changed)
    Q_PROPERTY(QString missingFiles READ missingFiles NOTIFY changed)
    // By media player (from 0): the file URL of the small picture of the still it shows,
    // when this desk put that still there; an empty URL otherwise.
    Q_PROPERTY(QVariantList previews READ previews NOTIFY changed)

public:
    explicit UploadStatus(QObject *parent = nullptr) : QObject(parent) {}

    StillUploader *uploader() const { return m_uploader; }
    void setUploader(StillUploader *uploader);
    ATEMConnection *link() const { return m_link; }
    void setLink(ATEMConnection *link);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);

    bool canUpload() const;
    bool uploading() const;
    double progress() const;
    QString line() const;
    QString tone() const;
    QSize videoSize() const;
    QString missingNote() const;
    QString missingFiles() const;
    QVariantList previews() const;

    // The still that media player `mp` shows now, or `mp` when the switcher says none.
    Q_INVOKABLE int slotFor(int mp) const;
    // Whether the confirmation may show `file` itself: a local file whose content is one
    // of the picture formats an upload takes (others are not handed to any decoder).
    Q_INVOKABLE bool canPreview(const QUrl &file) const;
    // The confirmation opens: remembers the switcher, its link and the uploads so far.
    Q_INVOKABLE void confirmOpened();
    // Clears the last error and converts and uploads the file into player `mp`'s still;
    // false when it cannot (not connected, an upload running, or the world changed
    // since confirmOpened()): then the status line says why.
    Q_INVOKABLE bool upload(const QUrl &file, int mp);
    // An upload cannot start now: the status line says why.
    Q_INVOKABLE void explainRefusal()
    {
        m_asked.reset();
        setRefused(refusal());
    }
    // The confirmation closed without an upload.
    Q_INVOKABLE void confirmCancelled() { m_asked.reset(); }
    // "Neu laden": the missing stills again, one after another.
    Q_INVOKABLE void reloadMissing();
    // What to ask before "Neu laden" replaces a still on air now; empty: reload at once.
    Q_INVOKABLE QString reloadQuestion() const;
    // For the upload's question: the media player is on air now, and where; empty when not.
    Q_INVOKABLE QString onAirNote(int mp) const;
    Q_INVOKABLE QString reloadTitle() const { return StillUploader::onAirTitle(); }

    static QString hint() { return QStringLiteral("Bild aus dem Dateimanager auf einen Media Player ziehen"); }

signals:
    void uploaderChanged();
    void linkChanged();
    void modelChanged();
    void changed();

private:
    // What a confirmation was asked under.
    struct Asked
    {
        QString host;
        int session = 0;
        int uploads = 0;
    };

    QString refusal() const;
    // "Übertrage Bild … 40 % – noch etwa 20 s – die Verbindung verliert Pakete".
    QString transferLine() const;
    void followLink();
    void followUploader();
    void setRefused(const QString &text);
    bool staleSuccess() const;

    Binding<StillUploader> m_uploader;
    Binding<ATEMConnection> m_link;
    QPointer<AppModel> m_model;
    std::optional<Asked> m_asked;
    int m_session = 0; // counts the link's turns to connected
    int m_uploads = 0; // counts uploads begun
    bool m_wasConnected = false;
    bool m_wasUploading = false;
    QString m_refused; // why the last asked-for upload was not sent
    // The running transfer: since when its bytes go, and the link's resends then.
    QElapsedTimer m_transferClock;
    quint64 m_resendsAtStart = 0;
};
