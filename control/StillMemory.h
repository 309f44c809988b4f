#pragma once

// What Orvella put into the still slots of each switcher: per slot the picture file, the
// still's name and the MD5 of the bytes sent. A switcher loses its stills when it loses
// power; with this the desk can tell which of its own stills are gone and load them
// again. Kept in a small JSON file of its own beside the show, written atomically on a
// thread of its own. Main thread only.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

struct RememberedStill
{
    QString path;   // the picture file
    QString name;   // the still's name in the pool
    QByteArray md5; // of the still bytes sent, 16 bytes
    bool operator==(const RememberedStill &) const = default;
};

// A slot of the switcher's still pool as the switcher reports it.
struct PoolStill
{
    bool used = false;
    QByteArray md5;
    bool operator==(const PoolStill &) const = default;
};
// Slot -> content; a slot not listed holds no still.
using PoolReport = QMap<int, PoolStill>;

class StillMemory : public QObject
{
    Q_OBJECT

public:
    // slot -> still, for one switcher
    using Slots = QMap<int, RememberedStill>;
    // switcher key -> its slots
    using Switchers = QMap<QString, Slots>;

    // Reads `path` (none or damaged: an empty memory; a damaged file is kept as a backup
    // copy beside it). An empty path keeps everything in memory only.
    explicit StillMemory(const QString &path = {}, QObject *parent = nullptr);
    // Waits until the last write is on disk.
    ~StillMemory() override;

    // The key of one switcher: its address and its product name.
    static QString key(const QString &host, const QString &productName);

    Slots stills(const QString &switcher) const { return m_switchers.value(switcher); }
    // Every switcher remembered at `host` (whatever product answered there), by key.
    Switchers switchersAt(const QString &host) const;
    // Keeps what went into `slot` (replacing what was there before) and saves.
    void remember(const QString &switcher, int slot, const RememberedStill &still);
    // The small picture of what this desk last put into `slot` of `switcher`: a PNG in
    // "standbild-vorschau/" beside the memory file, named from the slot and a tame form
    // of the key only. Empty without a memory file.
    QString previewPath(const QString &switcher, int slot) const;
    // Keeps `png` as that picture (none: removes the old one, which shows another still
    // now) on the writer's thread; previewsChanged() once it is on disk.
    void keepPreview(const QString &switcher, int slot, const QByteArray &png);
    // Whether a write of that picture is still on its way (the file may be the old one).
    bool previewPending(const QString &path) const { return m_pendingPreviews.contains(path); }
    // Whether the last write failed.
    bool saveFailed() const { return m_saveFailed; }
    // Returns once every write so far is done (tests).
    void flush() { m_saver.waitForDone(); }

    // Remembered slots that the pool shows empty or holding other bytes, ascending. Slots
    // at or beyond `stillCount` (when known, above 0) are left out: nothing can go there.
    static QList<int> missing(const Slots &remembered, const PoolReport &pool, int stillCount);

    static QByteArray encode(const Switchers &switchers);
    // None when the bytes are not such a file.
    static std::optional<Switchers> decode(const QByteArray &bytes);

signals:
    void saveFailedChanged();
    void previewsChanged();

private:
    void save();

    QString m_path;
    Switchers m_switchers;
    bool m_saveFailed = false;
    QHash<QString, int> m_pendingPreviews; // path -> writes not yet done
    QThreadPool m_saver;                   // one thread: writes land in the order they were made
};
