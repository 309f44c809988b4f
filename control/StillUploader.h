#pragma once

// Puts a picture file into a media player's still: converts it on a worker to the
// switcher's video size, then hands the still to the link, which transfers it. Holds
// the whole upload's state in one place for the views: running or not, progress, and
// the last outcome (the link's message, or why the picture could not be converted).
// Keeps what went into which slot of which switcher (StillMemory), tells which of those
// stills the connected switcher no longer holds, and loads them again when asked.
// Main thread only.

#include "StillMemory.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class ATEMConnection;
class Show;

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
    // How many of the desk's own stills the connected switcher no longer holds.
    Q_PROPERTY(int missingCount READ missingCount NOTIFY changed)
    Q_PROPERTY(QStringList missingFiles READ missingFiles NOTIFY changed)
    Q_PROPERTY(bool reloading READ reloading NOTIFY changed)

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

    // The small picture of the still media player `mp` shows now, when this desk put it
    // there and the switcher still holds those bytes: {path, MD5 in hex}. None otherwise
    // (another program's still, or not connected).
    struct Preview
    {
        QString path;
        QString md5;
    };
    std::optional<Preview> previewFor(int mp) const;
    // The longer side of the previews kept, in pixels.
    static constexpr int previewSide = 160;

    // Clears the last error, converts the file on a worker and puts it into the still
    // that media player `mp` shows now. Does nothing unless connected.
    void uploadImage(const QString &path, int mp);

    // --- the desk's own stills ---
    // The file that keeps what went into each switcher's slots (read now); without one
    // it is kept for this run only.
    void setMemoryFile(const QString &path);
    StillMemory *memory() const { return m_memory; }
    // The switcher's still pool as it reports it: every slot, a slot not listed being
    // empty. None while not known; a new connection forgets it.
    void setPool(const std::optional<PoolReport> &pool);
    // The remembered stills of the connected switcher that its pool shows empty or
    // holding other bytes, ascending by slot; empty while the pool is not known.
    QList<int> missingSlots() const;
    int missingCount() const { return int(missingSlots().size()); }
    // "Platz N: file name" for each missing still.
    QStringList missingFiles() const;
    bool reloading() const { return m_reload.has_value(); }
    // Loads the missing stills again from their files, one after another, each into its
    // old slot under its old name. A file that is gone or unreadable is named and
    // skipped; a failed transfer ends the run. Only on the operator's word: it replaces
    // whatever the switcher holds in those slots now.
    Q_INVOKABLE void reloadMissing();

    // --- missing stills where they show
    // The media player (from 0) a source id stands for: 3010 is the first, 3020 the
    // second (3000 + 10 per player); none for any other source.
    static std::optional<int> mediaPlayerOf(quint16 source);
    // The media players that `program` or `aux` (output -> source) put on air whose still
    // (the one the player shows now) is among the missing ones; ascending, each once.
    QList<int> missingPlayers(std::optional<quint16> program, const QMap<int, quint16> &aux) const;
    // missingNoteText() when a scene switching `program` and `aux` would put a missing
    // still on air; empty otherwise.
    QString missingNote(std::optional<quint16> program, const QMap<int, quint16> &aux) const;
    static QString missingNoteText() { return QStringLiteral("Standbild fehlt auf dem Mischer"); }

    // A media player with a missing still that is on air now, and where.
    struct OnAir
    {
        int mp = 0;
        bool program = false;
        QList<int> aux; // aux outputs (from 0) that show it
        bool operator==(const OnAir &) const = default;
    };
    // The media players with a missing still that the switcher has on program or on an
    // aux output right now: loading those again changes the picture on air.
    QList<OnAir> missingOnAir() const;
    // Where media player `mp` (from 0) is on air now, whatever its still; none when it
    // is on neither program nor an aux output.
    std::optional<OnAir> onAirNow(int mp) const;
    // The question to ask before "Neu laden" replaces a still on air, empty when none is.
    // `playerName` and `auxName` word a media player and an aux output (from 0).
    static QString onAirQuestion(const QList<OnAir> &onAir, const std::function<QString(int)> &playerName,
                                 const std::function<QString(int)> &auxName);
    static QString onAirTitle() { return QStringLiteral("Standbild auf Sendung ersetzen?"); }

    // --- moving a show to another computer (ShowMove: one folder) ---
    // Writes the show, the pictures of the stills remembered for its last switcher and
    // the cue application's address into `folder`. Returns what to tell the operator and
    // whether it worked: {"ok", "text"}.
    Q_INVOKABLE QVariantMap exportShow(Show *show, const QUrl &folder, const QString &rolavoHost);
    // A look into `folder` before asking, copying nothing: {"ok", "text" (the error or
    // the question's details), "rolavoHost" (empty: none)}.
    Q_INVOKABLE QVariantMap lookAtImport(const QUrl &folder) const;
    // Puts the show in `folder` in place of `show` (the old file kept as
    // "show.vor-import-<stamp>.json"), its pictures into the data folder and the stills
    // into this desk's memory, so "Neu laden" finds them. {"ok", "text", "rolavoHost"}.
    Q_INVOKABLE QVariantMap importShow(Show *show, const QUrl &folder);

signals:
    void changed();

private:
    struct Conversion;
    // A transfer this uploader started and watches to its end.
    struct Sent
    {
        int slot = 0;
        RememberedStill still;
        QByteArray preview;   // PNG; empty when none could be made
        bool started = false; // the link has published it running
    };
    // A run of "Neu laden".
    struct Reload
    {
        QList<int> queue;
        int total = 0;
        int done = 0; // loaded
        QStringList skipped;
    };

    void setError(const std::optional<QString> &error);
    // Converts on a worker, then (if still connected) hands the still to the link.
    void convertAndSend(const QString &path, int slot, const QString &name,
                        std::function<void(const QString &error)> failed);
    void linkStatusChanged();
    void progressChanged();
    void followPool();
    void reloadNext();
    void endReload(const std::optional<QString> &failure);

    QPointer<ATEMConnection> m_atem;
    std::optional<QString> m_error;
    StillMemory *m_memory = nullptr;
    QString m_switcher; // key of the connected switcher; empty while not connected
    std::optional<PoolReport> m_pool;
    std::optional<Sent> m_sent;
    std::optional<Reload> m_reload;
    std::optional<QString> m_summary; // the last reload's outcome
    bool m_summaryFailed = false;
};
