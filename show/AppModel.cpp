// The model itself: construction, its published fields, the scene operations and the show file.

#include "AppModel.h"
#include "AppModelSupport.h"

#include "ATEMConnection.h"
#include "MixerDiscovery.h"
#include "Palette.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "ShowFile.h"
#include "ShowWriter.h"
#include "EditHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace AppModelSupport;

// ---------------------------------------------------------------- construction

AppModel::AppModel(QObject *parent) : AppModel(nullptr, parent) {}

// The order of the steps matters. The services exist before the signals that name them are
// connected, the show is loaded before the undo history is made, and browsing and polling start
// only once the model can take what they report.
AppModel::AppModel(MixerDiscovery *discovery, QObject *parent) : QObject(parent)
{
    // 1. Fields from the preferences.
    m_editorZoom = Preferences::editorZoom();
    m_showButtonsOnly = Preferences::showButtonsOnly();

    // 2. The services.
    m_atem = new ATEMConnection(this);
    m_discovery = discovery ? discovery : new MixerDiscovery(this);
    // Ownership passes to the model here, so a discovery handed in by the caller must not be
    // deleted by it. For the one made above this changes nothing.
    m_discovery->setParent(this);
    m_rolavo = new RolavoClient(Preferences::rolavoHost(), this);
    connect(m_rolavo, &RolavoClient::hostChosen, this, &Preferences::setRolavoHost);

    // 3. The show file, after the one-time adoption of a test build's show.
    m_loading = true;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                        + QStringLiteral("/KALOMIR Orvella");
    m_fileURL = dir + QStringLiteral("/show.json");
    QDir().mkpath(dir);
    mergeRolavoTest(dir, m_fileURL);
    // A save cut off at its very end left a full copy under a temporary name.
    ShowFile::removeInterruptedWrites(m_fileURL);
    m_uploadError.reset();

    // One shot per failure: savedAs starts the timer again after each save that fails, so the
    // retries end by themselves with the first that works.
    m_saveRetry.setSingleShot(true);
    m_saveRetry.setInterval(saveRetryMs);
    connect(&m_saveRetry, &QTimer::timeout, this, &AppModel::save);

    // 4. The show, with a cell for every scene; nothing is written during start-up.
    load();
    // Must come before m_loading is cleared, since cells handed out here would otherwise cause a
    // write during start-up.
    normalizeCells();
    m_loading = false;

    // What the operator changes from here on can be undone.
    m_history = new EditHistory(
        [this] { return ShowState{m_scenes, m_auxNames, m_sourceNames, m_showColumns}; },
        [this](const ShowState &state) {
            // Set directly and not through setShowColumns, which would open an undo step of its
            // own and rearrange scenes that are about to be replaced. The restored scenes bring
            // the cells that belong to this column count.
            if (state.showColumns != m_showColumns) {
                m_showColumns = state.showColumns;
                emit showColumnsChanged();
            }
            // These setters open no EditScope, so a restore does not record itself as a new edit.
            // Known sources, aux count and last host are not part of ShowState and stay as they
            // are through undo and redo.
            setScenes(state.scenes);
            setAuxNames(state.auxNames);
            setSourceNames(state.sourceNames);
            // The setters above save only if their own value differs; this call covers a step that
            // changed nothing but the column count.
            save();
        },
        this);
    connect(m_history, &EditHistory::changed, this, &AppModel::historyChanged);

    // Views learn of changes the model derives from the services.
    connect(m_atem, &ATEMConnection::sourcesChanged, this, &AppModel::namesChanged);
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                        &ATEMConnection::auxChanged})
        connect(m_atem, signal, this, &AppModel::firingChanged);
    for (auto signal : {&RolavoClient::onlineChanged, &RolavoClient::onAirCueIDChanged,
                        &RolavoClient::onAirBlockIDChanged, &RolavoClient::cuesChanged})
        connect(m_rolavo, signal, this, &AppModel::firingChanged);
    // The lists of live and fireable scene ids are announced by firingChanged alone, so a changed
    // scene list has to raise it too.
    connect(this, &AppModel::scenesChanged, this, &AppModel::firingChanged);
    connect(this, &AppModel::knownSourcesChanged, this, &AppModel::namesChanged);
    connect(this, &AppModel::sourceNamesChanged, this, &AppModel::namesChanged);

    // 5. Each connect brings the switcher's inputs and aux count into the show.
    QPointer<AppModel> self(this);
    m_atem->setOnReady([self] {
        if (self)
            self->mixerReady();
    });

    // 6, 7. Browsing and cue polling.
    m_discovery->start();
    // A client that already has its timer is left alone and not started a second time.
    if (!m_rolavo->timer())
        m_rolavo->startPolling();

    // 8.
    applyStartOptions();
}

// The writer is a child object and would be deleted anyway, but only in the QObject destructor,
// when the fields of this class are already gone. Deleting it here lets it finish while the model
// is still whole.
AppModel::~AppModel()
{
    // Every edit reaches the disk before the model goes.
    delete m_writer;
    m_writer = nullptr;
    // The link calls back into the model; it must not outlive it doing so.
    m_atem->setOnReady({});
}

// ---------------------------------------------------------------- published fields

void AppModel::setScenes(const QList<ShowScene> &scenes)
{
    if (scenes == m_scenes)
        return;
    // The field is set before the signal goes out, so a slot that reads the model back sees the
    // new list.
    m_scenes = scenes;
    emit scenesChanged();
    save();
}

void AppModel::setAuxNames(const QMap<int, QString> &names)
{
    if (names == m_auxNames)
        return;
    m_auxNames = names;
    emit auxNamesChanged();
    save();
}

// Does not save, unlike the setters for scenes and names. The list reaches the disk with the next
// save that something else causes.
void AppModel::setKnownSources(const QList<ATEMSource> &sources)
{
    if (sources == m_knownSources)
        return;
    m_knownSources = sources;
    emit knownSourcesChanged();
}

// Does not save and does not limit the count; load clamps what it read from the file before
// calling this.
void AppModel::setAuxCount(int count)
{
    if (count == m_auxCount)
        return;
    m_auxCount = count;
    emit auxCountChanged();
}

void AppModel::setSourceNames(const QMap<quint16, QString> &names)
{
    if (names == m_sourceNames)
        return;
    m_sourceNames = names;
    emit sourceNamesChanged();
    save();
}

void AppModel::setLastHost(const std::optional<QString> &host)
{
    if (host == m_lastHost)
        return;
    m_lastHost = host;
    emit lastHostChanged();
    save();
}

void AppModel::setPage(Page page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
}

// Takes the value as given. Rounding and limits belong to zoomStep, which the zoom buttons go
// through.
void AppModel::setEditorZoom(double zoom)
{
    if (zoom == m_editorZoom)
        return;
    m_editorZoom = zoom;
    Preferences::setEditorZoom(zoom);
    emit editorZoomChanged();
}

void AppModel::setShowButtonsOnly(bool on)
{
    if (on == m_showButtonsOnly)
        return;
    m_showButtonsOnly = on;
    Preferences::setShowButtonsOnly(on);
    emit showButtonsOnlyChanged();
}

void AppModel::setShowColumns(int columns)
{
    // The scope spans the new count and the cells that move because of it, so both belong to one
    // undo step.
    EditScope step(m_history, QStringLiteral("Spalten ändern"));
    if (columns == m_showColumns)
        return;
    m_showColumns = columns;
    emit showColumnsChanged();
    normalizeCells();
    // Needed even though setScenes saves: going from 4 to 6 columns leaves every valid cell where
    // it is, so the scene list may not change at all.
    save();
}

void AppModel::setArranging(bool on)
{
    if (on == m_arranging)
        return;
    m_arranging = on;
    emit arrangingChanged();
}

void AppModel::setUploadError(const std::optional<QString> &error)
{
    if (error == m_uploadError)
        return;
    m_uploadError = error;
    emit uploadErrorChanged();
}

// ---------------------------------------------------------------- scene operations

void AppModel::addScene()
{
    EditScope step(m_history, QStringLiteral("Neue Szene"));
    const qsizetype n = m_scenes.size();
    // Everything follows from the count before adding. With 14 scenes the new one is "Szene 15",
    // takes icon 15 % 15 = 0 and the number 14 % 7 = 0. The icon list must hold at least 15
    // entries.
    ShowScene s(QStringLiteral("Szene %1").arg(n + 1), Palette::sceneIcons().at((n + 1) % 15),
                int(n % 7));
    QList<ShowScene> list = m_scenes;
    list.append(s);
    setScenes(list);
    normalizeCells();
}

void AppModel::duplicate(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene duplizieren"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    ShowScene copy = scene;
    // Scenes are looked up by id, so the copy needs its own, or edits meant for it would reach the
    // original.
    copy.id = QUuid::createUuid();
    // Two scenes may not share a cell. The copy gives up the inherited one, and normalizeCells
    // below finds it the lowest free cell.
    copy.col.reset();
    copy.row.reset();
    copy.name += QStringLiteral(" Kopie");
    QList<ShowScene> list = m_scenes;
    list.insert(i + 1, copy);
    setScenes(list);
    normalizeCells();
}

void AppModel::move(const ShowScene &scene, int by)
{
    EditScope step(m_history, QStringLiteral("Szene verschieben"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    // Widened to 64 bits so that an extreme `by` cannot overflow before the range check. The first
    // scene moved by -1 gives -1 and stays where it is.
    const qint64 j = qint64(i) + by;
    if (j < 0 || j >= m_scenes.size())
        return;
    QList<ShowScene> list = m_scenes;
    // Trades two places in the list; with `by` = 2 the scene in between keeps its position. Grid
    // cells are not touched.
    list.swapItemsAt(i, qsizetype(j));
    setScenes(list);
}

// The other scenes keep their cells, so the grid shows a gap. An unknown id leaves the list equal,
// and setScenes then neither signals nor saves.
void AppModel::deleteScene(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene löschen"));
    QList<ShowScene> list = m_scenes;
    list.removeIf([&scene](const ShowScene &s) { return s.id == scene.id; });
    setScenes(list);
}

void AppModel::moveScene(const QUuid &id, const QUuid &before)
{
    EditScope step(m_history, QStringLiteral("Reihenfolge ändern"));
    if (id == before)
        return;
    const qsizetype i = indexOf(id);
    const qsizetype j = indexOf(before);
    if (i < 0 || j < 0)
        return;
    QList<ShowScene> list = m_scenes;
    // The scene ends at the index the other one held; those in between shift by one.
    list.move(i, j);
    setScenes(list);
}

void AppModel::place(const QUuid &id, int col, int row)
{
    EditScope step(m_history, QStringLiteral("Kachel verschieben"));
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    QList<ShowScene> list = m_scenes;
    for (qsizetype k = 0; k < list.size(); ++k) {
        // An unset column or row never equals a number, so scenes without a cell are passed over.
        // Cells are distinct, so the search can stop at the first match.
        if (list[k].col == col && list[k].row == row) {
            if (k != i) {
                // The occupant takes over the mover's old cell, which makes the drop a swap. This
                // has to happen before the mover's cell is overwritten below. Moving a scene from
                // (0,0) to (2,1) sends the one at (2,1) to (0,0).
                list[k].col = list[i].col;
                list[k].row = list[i].row;
            }
            break;
        }
    }
    list[i].col = col;
    list[i].row = row;
    setScenes(list);
}

void AppModel::updateScene(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene ändern"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    QList<ShowScene> list = m_scenes;
    list[i] = scene;
    setScenes(list);
}

void AppModel::setAuxName(int index, const QString &name)
{
    EditScope step(m_history, QStringLiteral("Ausgang benennen"));
    QMap<int, QString> names = m_auxNames;
    names.insert(index, name);
    setAuxNames(names);
}

void AppModel::setSourceName(quint16 id, const std::optional<QString> &name)
{
    EditScope step(m_history, QStringLiteral("Quelle umbenennen"));
    QMap<quint16, QString> names = m_sourceNames;
    if (name)
        names.insert(id, *name);
    else
        names.remove(id);
    setSourceNames(names);
}

void AppModel::setZoomStep(double delta) { setEditorZoom(zoomStep(m_editorZoom, delta)); }

void AppModel::zoomIn() { setZoomStep(0.1); }
void AppModel::zoomOut() { setZoomStep(-0.1); }
void AppModel::resetZoom() { setEditorZoom(1.0); }

// ---------------------------------------------------------------- the show file

void AppModel::load()
{
    if (const auto show = ShowFile::read(m_fileURL)) {
        // Each saving setter calls save(), which returns at once while m_loading is set. Without
        // that, the first call would write a file with the new scenes but the other fields still
        // at their defaults.
        setScenes(show->scenes);
        setAuxNames(show->auxNames);
        setKnownSources(show->knownSources);
        // An aux index is one byte on the wire; a larger count would only make the
        // editor build slots that cannot exist.
        setAuxCount(std::clamp(show->auxCount, 1, maxAuxCount));
        setLastHost(show->lastHost);
        // A file without a column count gets 4; others are brought into 1 to 8, so 0 becomes 1 and
        // 20 becomes 8.
        const int cols = show->showColumns ? std::clamp(*show->showColumns, 1, 8) : 4;
        if (cols != m_showColumns) {
            m_showColumns = cols;
            emit showColumnsChanged();
        }
        setSourceNames(show->sourceNames.value_or(QMap<quint16, QString>{}));
        return;
    }
    // Reached when the show could not be read. A missing file needs no copy; one that exists is
    // backed up first, and if that fails save() must not replace it yet.
    if (QFileInfo::exists(m_fileURL))
        m_backupPending = !ShowFile::backUp(m_fileURL, ShowFile::stamp());
    setScenes({ShowScene(QStringLiteral("Vortrag"))});
}

void AppModel::save()
{
    if (m_loading)
        return;
    // A damaged file is replaced only once a copy of it exists (or it is gone).
    if (m_backupPending) {
        if (QFileInfo::exists(m_fileURL) && !ShowFile::backUp(m_fileURL, ShowFile::stamp())) {
            // Counts as a failed save, so the retry timer comes back here and tries the copy
            // again.
            savedAs(false);
            return;
        }
        m_backupPending = false;
    }
    SavedShow show;
    show.scenes = m_scenes;
    show.auxNames = m_auxNames;
    show.knownSources = m_knownSources;
    show.auxCount = m_auxCount;
    show.lastHost = m_lastHost;
    show.sourceNames = m_sourceNames;
    show.showColumns = m_showColumns;
    // With a writer the outcome arrives later through its finished signal; without one, savedAs is
    // called before save() returns.
    if (m_writer) {
        m_writer->save(m_fileURL, show);
        return;
    }
    const auto bytes = ShowFile::encode(show);
    // If encoding gives no bytes, nothing is written and the existing file stays untouched.
    savedAs(bytes && ShowFile::write(m_fileURL, *bytes));
}

// A failed save is said in German and tried again until it works: every edit is in
// memory, and the next save that works writes them all.
void AppModel::savedAs(bool ok)
{
    const std::optional<QString> error =
        ok ? std::nullopt
           : std::optional<QString>(QStringLiteral("Die Show kann nicht gesichert werden. Die Änderungen bleiben "
                                                   "erhalten, Orvella versucht es weiter."));
    // Repeated failures carry the same text, so the window is told once when saving breaks and
    // once when it works again.
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // A running timer is not restarted; otherwise edits less than three seconds apart would keep
    // pushing the retry away.
    if (!ok && !m_saveRetry.isActive())
        m_saveRetry.start();
}

void AppModel::setSaveInBackground(bool on)
{
    if (on == (m_writer != nullptr))
        return;
    if (on) {
        m_writer = new ShowWriter(this);
        connect(m_writer, &ShowWriter::finished, this, &AppModel::savedAs);
    } else {
        delete m_writer; // waits for what it holds
        // A null writer sends the next save back to writing directly.
        m_writer = nullptr;
    }
}

void AppModel::flushSaves()
{
    // Without a writer each save has already done its writing when it returns, so there is nothing
    // to wait for.
    if (m_writer)
        m_writer->flush();
}

void AppModel::mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    ShowFile::mergeRolavoTest(dir, mainPath);
}

// ---------------------------------------------------------------- undo and redo

bool AppModel::canUndo() const { return m_history && m_history->canUndo(); }
// The history is null until the constructor has loaded the show, yet signals sent during loading
// may already cause these to be read.
bool AppModel::canRedo() const { return m_history && m_history->canRedo(); }
QString AppModel::undoText() const { return m_history ? m_history->undoName() : QString(); }
QString AppModel::redoText() const { return m_history ? m_history->redoName() : QString(); }

void AppModel::undo()
{
    if (m_history)
        m_history->undo();
}

void AppModel::redo()
{
    if (m_history)
        m_history->redo();
}

void AppModel::newFieldVisit()
{
    if (m_history)
        m_history->newVisit();
}
