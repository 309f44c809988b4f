#pragma once

// The show document and every edit of it: the scenes, the names the operator gave to
// aux outputs and sources, the sources and aux count last learnt from a switcher, the
// grid's columns and the last switcher's address. Every edit saves; every edit an
// operator makes is one undoable step. The file is written by a background writer when
// the window asks for it; a failed save is said in German and tried again.
//
// Knows nothing of the switcher link or the cue client: the control layer reads the
// document and fires its scenes. Main thread only.

#include "ShowFile.h"
#include "ShowScene.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

class EditHistory;
class ShowWriter;

class Show : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int auxCount READ auxCount NOTIFY auxCountChanged)
    // How many inputs the last switcher reported (its names stay usable offline).
    Q_PROPERTY(int knownSourceCount READ knownSourceCount NOTIFY knownSourcesChanged)
    Q_PROPERTY(int showColumns READ showColumns WRITE setShowColumns NOTIFY showColumnsChanged)
    // Set while the show cannot be written (German, for the window); empty otherwise.
    Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
    // Undo and redo of the operator's edits, with the names of the steps.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)
    // Another program changed the show file since this one last read or wrote it; until
    // the operator loads it or keeps this show, edits stay in memory and the file alone.
    Q_PROPERTY(bool changedElsewhere READ changedElsewhere NOTIFY changedElsewhereChanged)

public:
    // Reads the show from `filePath` (a damaged or missing file gives the one-scene
    // show and keeps a backup of the damaged one); nothing is written while loading.
    explicit Show(const QString &filePath, QObject *parent = nullptr);
    // What one read of a show file found: the checksum of its bytes (empty: no file
    // that could be read) and the show they hold, if they are one. Touches nothing
    // else, so it may run on another thread while the window is made.
    struct FileRead
    {
        QByteArray md5;
        std::optional<SavedShow> show;
    };
    static FileRead read(const QString &filePath);
    // The same, from a read of `filePath` already made.
    Show(const QString &filePath, FileRead read, QObject *parent = nullptr);
    ~Show() override;

    // The most aux outputs a show file can ask for.
    static constexpr int maxAuxCount = 256;
    static constexpr int saveRetryMs = 3000;

    QString fileURL() const { return m_fileURL; }
    // True only while the constructor reads the file.
    bool loading() const { return m_loading; }

    // --- the document ---
    const QList<ShowScene> &scenes() const { return m_scenes; }
    void setScenes(const QList<ShowScene> &scenes); // saves
    // Counts the changes of the scene list: an edit's `edited` (see scenesChanged) holds
    // for a reader only when it saw the change before it, one count less.
    quint64 scenesRevision() const { return m_scenesRevision; }
    const QMap<int, QString> &auxNames() const { return m_auxNames; }
    void setAuxNames(const QMap<int, QString> &names); // saves
    const QList<ATEMSource> &knownSources() const { return m_knownSources; }
    void setKnownSources(const QList<ATEMSource> &sources);
    int knownSourceCount() const { return int(m_knownSources.size()); }
    int auxCount() const { return m_auxCount; }
    void setAuxCount(int count);
    const QMap<quint16, QString> &sourceNames() const { return m_sourceNames; }
    void setSourceNames(const QMap<quint16, QString> &names); // saves
    std::optional<QString> lastHost() const { return m_lastHost; }
    void setLastHost(const std::optional<QString> &host); // saves
    int showColumns() const { return m_showColumns; }
    void setShowColumns(int columns); // normalises the grid and saves
    bool anySceneHasCue() const;

    // --- the running order ("Ablauf"): the order GO walks, beside the grid ---
    // As the file holds it; none while it is the show order.
    const std::optional<QList<RunningEntry>> &runningOrderField() const { return m_runningOrder; }
    // Every scene once: the operator's order (scenes added since at its end, in show
    // order), or the show order, all in, while the operator has not set one.
    QList<RunningEntry> runningEntries() const;
    // The entries GO walks: those in the running order.
    QList<RunningEntry> runningOrder() const;
    bool runningOrderIsCustom() const { return m_runningOrder.has_value(); }

    // --- reading ---
    // The scenes in the show order: by (row, col), a missing one counting as 0; ties in
    // list order.
    QList<ShowScene> showOrder() const;
    // The same order as ids, without copying the scenes.
    QList<QUuid> showOrderIds() const;
    // The rule of that order: whether `a` comes before `b` (a stable sort keeps ties).
    static bool showsBefore(const ShowScene &a, const ShowScene &b)
    {
        return std::pair(a.row.value_or(0), a.col.value_or(0)) < std::pair(b.row.value_or(0), b.col.value_or(0));
    }
    int gridRows() const;
    std::optional<ShowScene> sceneAt(int col, int row) const;
    std::optional<ShowScene> scene(const QUuid &id) const;
    // The index of the scene with that id, or -1.
    qsizetype indexOf(const QUuid &id) const;

    // --- changing (each is one undoable step and saves) ---
    Q_INVOKABLE void addScene();
    void duplicate(const ShowScene &scene);
    void move(const ShowScene &scene, int by);
    void deleteScene(const ShowScene &scene);
    void moveScene(const QUuid &id, const QUuid &before);
    void place(const QUuid &id, int col, int row);
    Q_INVOKABLE void normalizeCells();
    // The cell rule itself: every scene a distinct cell within `columns` (at least 1);
    // scenes keep a valid cell in list order, the rest take the lowest free ones.
    static QList<ShowScene> normalizedCells(QList<ShowScene> scenes, int columns);
    // The running order's edits; `to` is a place in runningEntries().
    void moveInRunningOrder(const QUuid &id, int to);
    void setInRunningOrder(const QUuid &id, bool in);
    // None or 0 ends the auto-follow; clamped to 1…RunningEntry::maxFollowSeconds.
    void setFollowSeconds(const QUuid &id, std::optional<int> seconds);
    // Back to the show order: the file then holds no running order.
    Q_INVOKABLE void resetRunningOrder();
    // Replaces the scene with the same id (the editor's two-way binding).
    void updateScene(const ShowScene &scene);
    // One route of a scene: row "prg" or "auxN"; none removes it.
    void setRoute(const QUuid &id, const QString &row, std::optional<quint16> source);
    Q_INVOKABLE void setAuxName(int index, const QString &name);
    // Stores a name for a switcher input; none removes it.
    void setSourceName(quint16 id, const std::optional<QString> &name);
    // The same for the views: an empty text removes the name; ids outside 0…65535 do nothing.
    Q_INVOKABLE void renameSource(int id, const QString &name);

    // --- undo and redo ---
    EditHistory *history() const { return m_history; }
    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // A text field got the focus: what is typed there now is one new step.
    Q_INVOKABLE void newFieldVisit();

    // --- the file ---
    Q_INVOKABLE void save();
    // Saves on a thread of their own, in order, the last one always written (the
    // window turns this on: an edit then never waits for the disk). Off by default.
    void setSaveInBackground(bool on);
    // Returns once every save made so far is on disk.
    void flushSaves();
    // The show as it would be written now.
    SavedShow saved() const;
    // Puts a whole other show in place of this one (an imported one): the file as it is
    // now is first copied to "show.<backupTag>-<stamp>.json" beside it (the path is
    // returned; empty when there was no file), then the new show is installed, its cells
    // normalised and saved. Undo starts afresh. None when the copy failed: nothing changed.
    std::optional<QString> replaceShow(const SavedShow &show, const QString &backupTag);

    // --- a show file changed by another program ---
    bool changedElsewhere() const { return m_changedElsewhere; }
    // Loads the changed file; the show held in memory is kept as
    // "show.vor-laden-<stamp>.json" first. Returns the backup's path (empty: none made).
    Q_INVOKABLE QString loadChangedFile();
    // Keeps this show: the other file is kept as "show.fremd-<stamp>.json", then this
    // show is written again.
    Q_INVOKABLE QString keepOwnShow();
    // Looks at the file now (the watcher does this shortly after each change).
    Q_INVOKABLE void checkFile();
    static constexpr int fileCheckDelayMs = 300;

    // Set while the last save failed; saving is tried again every saveRetryMs.
    std::optional<QString> saveError() const { return m_saveError; }
    QString saveErrorText() const { return m_saveError.value_or(QString()); }

signals:
    // Every change of the scene list. `edited` names the scene when that one scene was
    // all that changed, in its place in the list and in the grid (typing a name), so a
    // reader can touch its row alone; it is null for anything else (scenes added,
    // removed, moved or placed, several at once, undo and redo, loading).
    void scenesChanged(const QUuid &edited);
    void auxNamesChanged();
    void knownSourcesChanged();
    void auxCountChanged();
    void sourceNamesChanged();
    void lastHostChanged();
    void showColumnsChanged();
    // The running order as set (not emitted for scene edits: those emit scenesChanged).
    void runningOrderChanged();
    void saveErrorChanged();
    void historyChanged();
    void changedElsewhereChanged();

private:
    void load(FileRead read);
    void install(const SavedShow &show);
    void savedAs(ShowFile::Guarded result, const QByteArray &md5);
    void watch();
    void setChangedElsewhere(bool on);
    void setRunningOrderField(const std::optional<QList<RunningEntry>> &order);

    QList<ShowScene> m_scenes;
    quint64 m_scenesRevision = 0;
    QMap<int, QString> m_auxNames;
    QList<ATEMSource> m_knownSources;
    int m_auxCount = 4;
    QMap<quint16, QString> m_sourceNames;
    std::optional<QString> m_lastHost;
    int m_showColumns = 4;
    std::optional<QList<RunningEntry>> m_runningOrder;

    bool m_loading = true;
    QString m_fileURL;
    // A damaged show file whose backup copy failed: the file is not replaced until a
    // backup of it has been made.
    bool m_backupPending = false;
    ShowWriter *m_writer = nullptr;
    bool m_saveWaiting = false; // an edit made while the writer was busy
    EditHistory *m_history = nullptr;
    std::optional<QString> m_saveError;
    QTimer m_saveRetry;

    // The MD5 of the file as this program last read or wrote it (empty: no file yet).
    QByteArray m_ownMd5;
    bool m_changedElsewhere = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_fileCheck;
};
