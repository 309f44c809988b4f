// The show document: its fields, the scene operations, undo and the show file.

#include "Show.h"

#include "EditHistory.h"
#include "Palette.h"
#include "ShowFile.h"
#include "ShowWriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

// Keeps the show in memory and in step with its file. An edit opens an EditScope, builds a changed
// copy of a list or map and hands it to a setter, which compares, stores, emits and, for what the
// operator edits, calls save(). save() holds back while m_loading or m_changedElsewhere is set,
// then writes directly or through the background writer, and savedAs() takes the result. m_ownMd5
// is the last file content known here; checkFile() compares the disk with it to notice another
// program's write. Undo and redo come back through the same setters.
Show::Show(const QString &filePath, QObject *parent) : Show(filePath, read(filePath), parent) {}

// The order matters: loading runs before m_history exists, so nothing in it can become a step, and
// the setters have to test m_history for null.
Show::Show(const QString &filePath, FileRead firstRead, QObject *parent) : QObject(parent), m_fileURL(filePath)
{
    m_saveRetry.setSingleShot(true);
    m_saveRetry.setInterval(saveRetryMs);
    connect(&m_saveRetry, &QTimer::timeout, this, &Show::save);

    // The show, with a cell for every scene; nothing is written while loading.
    m_loading = true;
    load(std::move(firstRead));
    normalizeCells();
    m_loading = false;

    // Another program writing the show file is noticed shortly after, edit or not.
    m_fileCheck.setSingleShot(true);
    // A single-shot timer starts over with each start(), so a burst of notifications for one write
    // leads to one check.
    m_fileCheck.setInterval(fileCheckDelayMs);
    connect(&m_fileCheck, &QTimer::timeout, this, &Show::checkFile);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_fileCheck.start(); });
    // The folder matters only while the file itself is out of the watch (replaced or
    // gone); the as-run log and the stills' file change there all the time.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_watcher->files().contains(m_fileURL))
            m_fileCheck.start();
    });
    watch();

    // What the operator changes from here on can be undone.
    m_history = new EditHistory(
        [this] {
            // The values follow the member order of ShowState. The Qt containers are implicitly
            // shared, so this copies no scenes until one side changes.
            return ShowState{m_scenes, m_auxNames, m_sourceNames, m_showColumns, m_runningOrder};
        },
        [this](const ShowState &state) {
            // The column count is set directly, not through setShowColumns(), because that would
            // place the grid anew, while the state being put back already carries its own cells.
            if (state.showColumns != m_showColumns) {
                m_showColumns = state.showColumns;
                emit showColumnsChanged();
            }
            // These setters tell the history and save as in an edit, but the history records
            // nothing while it applies a step. The last save() is needed when only the column
            // count differed, since no setter saves then.
            setScenes(state.scenes);
            setAuxNames(state.auxNames);
            setSourceNames(state.sourceNames);
            setRunningOrderField(state.runningOrder);
            save();
        },
        this);
    connect(m_history, &EditHistory::changed, this, &Show::historyChanged);
}

Show::~Show()
{
    // Every edit reaches the disk before the show goes.
    flushSaves();
    // The writer is a child object and would otherwise go only in ~QObject, after this class's own
    // members are destroyed.
    delete m_writer;
    m_writer = nullptr;
}

// ---------------------------------------------------------------- fields

void Show::setScenes(const QList<ShowScene> &scenes)
{
    // An equal list ends here with no signal, no save and no word to the history. normalizeCells()
    // relies on this and can be called when nothing needs to move.
    if (scenes == m_scenes)
        return;
    // The history has to see the old list, so this comes before the assignment.
    if (m_history)
        m_history->scenesChanging(m_scenes);
    m_scenes = scenes;
    ++m_scenesRevision;
    // The empty argument stands for the whole list; updateScene() sends the id of the one scene it
    // changed.
    emit scenesChanged({});
    save();
}

void Show::setAuxNames(const QMap<int, QString> &names)
{
    if (names == m_auxNames)
        return;
    m_auxNames = names;
    emit auxNamesChanged();
    save();
}

void Show::setKnownSources(const QList<ATEMSource> &sources)
{
    if (sources == m_knownSources)
        return;
    // Neither the known sources nor the aux count calls save(): saved() includes both, so they
    // reach the file with the next save that something else causes.
    m_knownSources = sources;
    emit knownSourcesChanged();
}

void Show::setAuxCount(int count)
{
    if (count == m_auxCount)
        return;
    m_auxCount = count;
    emit auxCountChanged();
}

void Show::setSourceNames(const QMap<quint16, QString> &names)
{
    if (names == m_sourceNames)
        return;
    m_sourceNames = names;
    emit sourceNamesChanged();
    save();
}

void Show::setLastHost(const std::optional<QString> &host)
{
    if (host == m_lastHost)
        return;
    // The host is saved but is no part of ShowState, so undo leaves it as it is.
    m_lastHost = host;
    emit lastHostChanged();
    save();
}

void Show::setShowColumns(int columns)
{
    EditScope step(m_history, QStringLiteral("Spalten ändern"));
    if (columns == m_showColumns)
        return;
    m_showColumns = columns;
    emit showColumnsChanged();
    // normalizeCells() reads m_showColumns, so the new count must be in place. Going from 4 to 3
    // columns with row 0 full, the scene in column 3 no longer fits and gets the first free cell,
    // column 0 of row 1. If no scene has to move, setScenes() does not save, hence the save()
    // below.
    normalizeCells();
    save();
}

bool Show::anySceneHasCue() const
{
    return std::any_of(m_scenes.cbegin(), m_scenes.cend(), [](const ShowScene &s) { return s.hasCue(); });
}

// ---------------------------------------------------------------- running order

QList<RunningEntry> Show::runningEntries() const
{
    QList<RunningEntry> entries;
    entries.reserve(m_scenes.size());
    QSet<QUuid> placed;
    if (m_runningOrder) {
        QSet<QUuid> present;
        for (const ShowScene &s : m_scenes)
            present.insert(s.id);
        // The stored order comes first, without ids that have no scene and without repeats. With
        // scenes A, B, C in show order and B, X, B stored, this loop gives B, and the next one
        // appends A and C.
        for (const RunningEntry &e : *m_runningOrder)
            if (present.contains(e.id) && !placed.contains(e.id)) {
                placed.insert(e.id);
                entries.append(e);
            }
    }
    // Scenes without a stored entry follow in show order and count as in the order. With no stored
    // order at all, this loop gives the whole result.
    for (const QUuid &id : showOrderIds())
        if (!placed.contains(id))
            entries.append(RunningEntry{id, true, std::nullopt});
    return entries;
}

QList<RunningEntry> Show::runningOrder() const
{
    QList<RunningEntry> in = runningEntries();
    in.removeIf([](const RunningEntry &e) { return !e.inOrder; });
    return in;
}

void Show::setRunningOrderField(const std::optional<QList<RunningEntry>> &order)
{
    if (order == m_runningOrder)
        return;
    m_runningOrder = order;
    emit runningOrderChanged();
    save();
}

void Show::moveInRunningOrder(const QUuid &id, int to)
{
    EditScope step(m_history, QStringLiteral("Ablauf ändern"));
    // `to` is an index into runningEntries(), so entries taken out of the order count too. Storing
    // the result fixes the order: from then on it no longer follows the grid.
    QList<RunningEntry> entries = runningEntries();
    const auto from = std::find_if(entries.cbegin(), entries.cend(),
                                   [&id](const RunningEntry &e) { return e.id == id; });
    if (from == entries.cend() || to < 0 || to >= entries.size())
        return;
    const qsizetype i = from - entries.cbegin();
    if (i == to)
        return;
    entries.move(i, to);
    setRunningOrderField(entries);
}

void Show::setInRunningOrder(const QUuid &id, bool in)
{
    EditScope step(m_history, in ? QStringLiteral("In den Ablauf") : QStringLiteral("Aus dem Ablauf"));
    QList<RunningEntry> entries = runningEntries();
    for (RunningEntry &e : entries)
        if (e.id == id && e.inOrder != in) {
            // The entry keeps its place and only changes its flag, so it comes back where it was.
            // If nothing changes, nothing is stored, and an unset order goes on following the
            // grid.
            e.inOrder = in;
            setRunningOrderField(entries);
            return;
        }
}

void Show::setFollowSeconds(const QUuid &id, std::optional<int> seconds)
{
    EditScope step(m_history, QStringLiteral("Weiter nach … ändern"));
    // Zero and negative times mean no time at all, and long ones are cut to the maximum. This
    // happens before the comparison below, so a value cut to what is already stored is no change.
    if (seconds && *seconds <= 0)
        seconds.reset();
    if (seconds)
        seconds = std::min(*seconds, RunningEntry::maxFollowSeconds);
    QList<RunningEntry> entries = runningEntries();
    for (RunningEntry &e : entries)
        if (e.id == id && e.followSeconds != seconds) {
            e.followSeconds = seconds;
            setRunningOrderField(entries);
            return;
        }
}

void Show::resetRunningOrder()
{
    EditScope step(m_history, QStringLiteral("Ablauf zurücksetzen"));
    // Unset is not the same as an empty list: it makes runningEntries() follow the show order
    // again, with every scene in and no follow times.
    setRunningOrderField(std::nullopt);
}

// ---------------------------------------------------------------- grid

QList<QUuid> Show::showOrderIds() const
{
    // Sorts indices instead of scenes, so no scene is copied or moved. It must use the same
    // comparison and a stable sort, as showOrder() does, or the two would disagree on scenes that
    // compare equal.
    QList<qsizetype> at(m_scenes.size());
    std::iota(at.begin(), at.end(), qsizetype(0));
    std::stable_sort(at.begin(), at.end(),
                     [this](qsizetype a, qsizetype b) { return showsBefore(m_scenes.at(a), m_scenes.at(b)); });
    QList<QUuid> ids;
    ids.reserve(at.size());
    for (qsizetype i : at)
        ids.append(m_scenes.at(i).id);
    return ids;
}

QList<ShowScene> Show::showOrder() const
{
    QList<ShowScene> order = m_scenes;
    std::stable_sort(order.begin(), order.end(), &Show::showsBefore);
    return order;
}

int Show::gridRows() const
{
    // An empty show still has one row. The highest possible int is skipped because adding 1 to it
    // would overflow; a scene in row 2 gives 3 rows.
    int rows = 1;
    for (const ShowScene &s : m_scenes)
        if (s.row && *s.row < std::numeric_limits<int>::max())
            rows = std::max(rows, *s.row + 1);
    return rows;
}

std::optional<ShowScene> Show::sceneAt(int col, int row) const
{
    for (const ShowScene &s : m_scenes)
        if (s.col == col && s.row == row)
            return s;
    return std::nullopt;
}

std::optional<ShowScene> Show::scene(const QUuid &id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<ShowScene>(m_scenes.at(i));
}

qsizetype Show::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_scenes.size(); ++i)
        if (m_scenes.at(i).id == id)
            return i;
    return -1;
}

QList<ShowScene> Show::normalizedCells(QList<ShowScene> list, int columns)
{
    // A cell is numbered row * cols + col, in 64 bits so that a large row cannot overflow. At
    // least one column is assumed, which keeps the division below from dividing by zero.
    const qint64 cols = std::max(columns, 1);
    QSet<qint64> used;
    used.reserve(list.size());
    for (ShowScene &s : list) {
        // The first scene in the list keeps a contested cell; later ones, and those outside the
        // columns, are placed anew.
        const bool keeps = s.col && s.row && *s.col >= 0 && *s.col < cols && *s.row >= 0
                           && !used.contains(qint64(*s.row) * cols + *s.col);
        if (keeps) {
            used.insert(qint64(*s.row) * cols + *s.col);
        } else {
            // Both halves go, because the second pass looks at col alone and would pass over a
            // scene that has a column but no row.
            s.col.reset();
            s.row.reset();
        }
    }
    // Fills the gaps from the top left. With 4 columns, A and B both at column 1 of row 0 and C
    // without a cell, A stays, B gets cell 0 and C gets cell 2. `next` never has to go back, as
    // `used` only grows.
    qint64 next = 0;
    for (ShowScene &s : list) {
        if (s.col)
            continue;
        while (used.contains(next))
            ++next;
        used.insert(next);
        s.col = int(next % cols);
        s.row = int(next / cols);
    }
    return list;
}

void Show::normalizeCells()
{
    setScenes(normalizedCells(m_scenes, m_showColumns));
}

// ---------------------------------------------------------------- scene operations

void Show::addScene()
{
    EditScope step(m_history, QStringLiteral("Neue Szene"));
    const qsizetype n = m_scenes.size();
    // 15 and 7 are the lengths of Palette's icon and colour lists; at() must stay within the
    // first, so a shorter icon list needs a smaller divisor. With 6 scenes the new one is "Szene
    // 7" with icon 7 and colour 6; with 15 scenes both indices are 1.
    ShowScene s(QStringLiteral("Szene %1").arg(n + 1), Palette::sceneIcons().at((n + 1) % 15), int(n % 7));
    QList<ShowScene> list = m_scenes;
    list.append(s);
    setScenes(list);
    normalizeCells();
}

void Show::duplicate(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene duplizieren"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    ShowScene copy = scene;
    // Scenes are found by id, so the copy needs its own. Without a cell it takes the first free
    // one, while in the list it stands right after the original.
    copy.id = QUuid::createUuid();
    copy.col.reset();
    copy.row.reset();
    copy.name += QStringLiteral(" Kopie");
    QList<ShowScene> list = m_scenes;
    list.insert(i + 1, copy);
    setScenes(list);
    normalizeCells();
}

void Show::move(const ShowScene &scene, int by)
{
    EditScope step(m_history, QStringLiteral("Szene verschieben"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    // Added in 64 bits, so a large `by` cannot wrap round into a valid index.
    const qint64 j = qint64(i) + by;
    if (j < 0 || j >= m_scenes.size())
        return;
    QList<ShowScene> list = m_scenes;
    list.swapItemsAt(i, qsizetype(j));
    setScenes(list);
}

void Show::deleteScene(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene löschen"));
    QList<ShowScene> list = m_scenes;
    // The other scenes keep their cells, so the gap stays. The running order is not touched
    // either: runningEntries() skips the entry, and it counts again if undo brings the scene back.
    list.removeIf([&scene](const ShowScene &s) { return s.id == scene.id; });
    setScenes(list);
}

void Show::moveScene(const QUuid &id, const QUuid &before)
{
    EditScope step(m_history, QStringLiteral("Reihenfolge ändern"));
    if (id == before)
        return;
    const qsizetype i = indexOf(id);
    const qsizetype j = indexOf(before);
    if (i < 0 || j < 0)
        return;
    QList<ShowScene> list = m_scenes;
    list.move(i, j);
    setScenes(list);
}

void Show::place(const QUuid &id, int col, int row)
{
    EditScope step(m_history, QStringLiteral("Kachel verschieben"));
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    QList<ShowScene> list = m_scenes;
    for (qsizetype k = 0; k < list.size(); ++k) {
        if (list[k].col == col && list[k].row == row) {
            if (k != i) {
                // The scene already in the target cell gets the moved scene's old cell, so the two
                // swap. This must happen before list[i] is overwritten below. Moving A from column
                // 0, row 0 onto B at column 2, row 1 puts B at column 0, row 0.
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

void Show::updateScene(const ShowScene &scene)
{
    EditScope step(m_history, QStringLiteral("Szene ändern"));
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    const ShowScene &now = m_scenes.at(i);
    if (now == scene)
        return;
    if (now.col != scene.col || now.row != scene.row) {
        // Another cell moves the show order: every reader works it out anew.
        QList<ShowScene> list = m_scenes;
        list[i] = scene;
        setScenes(list);
        return;
    }
    // The one scene in its place: readers touch its row alone, however large the show.
    if (m_history)
        m_history->sceneChanging(i, now);
    // `now` refers into m_scenes, so the history had to be told before this line. As this path
    // goes round setScenes(), it has to raise the revision, emit and save by itself.
    m_scenes[i] = scene;
    ++m_scenesRevision;
    emit scenesChanged(scene.id);
    save();
}

void Show::setAuxName(int index, const QString &name)
{
    EditScope step(m_history, QStringLiteral("Ausgang benennen"));
    QMap<int, QString> names = m_auxNames;
    names.insert(index, name);
    setAuxNames(names);
}

void Show::setSourceName(quint16 id, const std::optional<QString> &name)
{
    EditScope step(m_history, QStringLiteral("Quelle umbenennen"));
    QMap<quint16, QString> names = m_sourceNames;
    // No name removes the entry, while an empty string would be stored as a name; renameSource()
    // therefore turns empty into none.
    if (name)
        names.insert(id, *name);
    else
        names.remove(id);
    setSourceNames(names);
}

void Show::setRoute(const QUuid &id, const QString &row, std::optional<quint16> source)
{
    EditScope step(m_history, QStringLiteral("Quelle ändern"));
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    ShowScene s = m_scenes.at(i);
    // `row` is "prg" or "aux" with a number, so "aux3" sets aux 3. No source clears the program or
    // removes the aux entry; other rows change nothing.
    if (row == u"prg") {
        s.program = source;
    } else if (row.startsWith(u"aux")) {
        // toInt() ignores spaces around a number, so the pattern turns away "aux 3". `ok` in turn
        // catches numbers too large for an int.
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
        const QString rest = row.mid(3);
        bool ok = false;
        const int n = rest.toInt(&ok);
        if (!number.match(rest).hasMatch() || !ok)
            return;
        if (source)
            s.aux.insert(n, *source);
        else
            s.aux.remove(n);
    } else {
        return;
    }
    updateScene(s);
}

void Show::renameSource(int id, const QString &name)
{
    // Checked before the cast, which would turn 65536 into source 0.
    if (id < 0 || id > 65535)
        return;
    setSourceName(quint16(id), name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

// ---------------------------------------------------------------- the show file

Show::FileRead Show::read(const QString &filePath)
{
    // One read for both: the bytes this program last saw there and the show they hold.
    // A file that cannot be read counts as no file, as md5Of() tells it.
    const auto bytes = ShowFile::readBytes(filePath);
    if (!bytes)
        return {};
    // The hash is kept even when the bytes do not decode, so a damaged file has an MD5 but no
    // show.
    return {QCryptographicHash::hash(*bytes, QCryptographicHash::Md5), ShowFile::decode(*bytes)};
}

void Show::load(FileRead read)
{
    // Set for a damaged file too, so that checkFile() does not take it for another program's
    // write.
    m_ownMd5 = read.md5;
    if (read.show) {
        install(*read.show);
        return;
    }
    // A failed backup is remembered, and save() tries it again before it replaces the file.
    if (QFileInfo::exists(m_fileURL))
        m_backupPending = !ShowFile::backUp(m_fileURL, ShowFile::stamp());
    setScenes({ShowScene(QStringLiteral("Vortrag"))});
}

void Show::install(const SavedShow &show)
{
    setScenes(show.scenes);
    setAuxNames(show.auxNames);
    setKnownSources(show.knownSources);
    // An aux index is one byte on the wire; a larger count would only make the
    // editor build slots that cannot exist.
    setAuxCount(std::clamp(show.auxCount, 1, maxAuxCount));
    setLastHost(show.lastHost);
    // Set directly, as setShowColumns() would place the grid and open a step; the callers run
    // normalizeCells() afterwards. They also hold m_loading, so the setters here do not save a
    // half-installed show. A missing count gives 4, and 12 gives 8.
    const int cols = show.showColumns ? std::clamp(*show.showColumns, 1, 8) : 4;
    if (cols != m_showColumns) {
        m_showColumns = cols;
        emit showColumnsChanged();
    }
    setSourceNames(show.sourceNames.value_or(QMap<quint16, QString>{}));
    setRunningOrderField(show.runningOrder);
}

SavedShow Show::saved() const
{
    SavedShow show;
    show.scenes = m_scenes;
    show.auxNames = m_auxNames;
    show.knownSources = m_knownSources;
    show.auxCount = m_auxCount;
    show.lastHost = m_lastHost;
    show.sourceNames = m_sourceNames;
    show.showColumns = m_showColumns;
    // Entries of deleted scenes are kept in memory for undo, not in the file.
    if (m_runningOrder) {
        QSet<QUuid> present;
        for (const ShowScene &s : m_scenes)
            present.insert(s.id);
        QList<RunningEntry> kept;
        for (const RunningEntry &e : *m_runningOrder)
            if (present.contains(e.id))
                kept.append(e);
        // Set even if no entry is left: an empty stored order stays different from none.
        show.runningOrder = kept;
    }
    return show;
}

void Show::save()
{
    // While another program's file waits for the operator's word, edits stay in memory.
    if (m_loading || m_changedElsewhere)
        return;
    // A damaged file is replaced only once a copy of it exists (or it is gone).
    if (m_backupPending) {
        if (QFileInfo::exists(m_fileURL) && !ShowFile::backUp(m_fileURL, ShowFile::stamp())) {
            savedAs(ShowFile::Guarded::Failed, {});
            return;
        }
        m_backupPending = false;
    }
    if (m_writer) {
        // One show at a time goes to the writer, taken when it is free: a copy waiting in
        // its queue would make the next edit copy every scene of the list it shares.
        m_saveWaiting = m_writer->busy();
        // While the writer is busy only the flag is kept. Its `done` signal calls save() again, so
        // several edits in that time become one write of the newest state.
        if (!m_saveWaiting)
            m_writer->save(m_fileURL, saved());
        return;
    }
    const auto bytes = ShowFile::encode(saved());
    if (!bytes) {
        savedAs(ShowFile::Guarded::Failed, {});
        return;
    }
    const ShowFile::Guarded result = ShowFile::writeOver(m_fileURL, *bytes, m_ownMd5);
    savedAs(result, result == ShowFile::Guarded::Written ? QCryptographicHash::hash(*bytes, QCryptographicHash::Md5)
                                                         : QByteArray());
}

// A failed save is said in German and tried again until it works: every edit is in
// memory, and the next save that works writes them all.
void Show::savedAs(ShowFile::Guarded result, const QByteArray &md5)
{
    // No error text and no retry here: save() stays blocked until replaceShow(), loadChangedFile()
    // or keepOwnShow() clears the flag.
    if (result == ShowFile::Guarded::ChangedElsewhere) {
        setChangedElsewhere(true);
        return;
    }
    const bool ok = result == ShowFile::Guarded::Written;
    if (ok)
        m_ownMd5 = md5;
    const std::optional<QString> error = ok ? std::nullopt
                                            : std::optional<QString>(QStringLiteral(
                                                "Die Show kann nicht gesichert werden. Die Änderungen bleiben "
                                                "erhalten, Orvella versucht es weiter."));
    // Repeated failures give the same text and so only one signal.
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // A running timer is left alone; starting it again at each failed save would push the retry
    // back while the operator keeps editing.
    if (!ok && !m_saveRetry.isActive())
        m_saveRetry.start();
}

void Show::setSaveInBackground(bool on)
{
    if (on == (m_writer != nullptr))
        return;
    if (on) {
        m_writer = new ShowWriter(m_ownMd5, this);
        connect(m_writer, &ShowWriter::finished, this, &Show::savedAs);
        connect(m_writer, &ShowWriter::done, this, [this] {
            if (m_saveWaiting && m_writer && !m_writer->busy())
                save();
        });
    } else {
        // A waiting save is only a flag, so its show must be handed over before the writer goes.
        flushSaves();
        delete m_writer; // waits for what it holds
        m_writer = nullptr;
    }
}

void Show::flushSaves()
{
    if (!m_writer)
        return;
    m_writer->flush();
    // After the first flush the writer is free, so save() hands the show over instead of marking
    // it as waiting again; the second flush waits for that write.
    if (m_saveWaiting) {
        save();
        m_writer->flush();
    }
}

// ---------------------------------------------------------------- other programs' files

void Show::watch()
{
    // A file replaced by a rename leaves the watch; the folder tells of its return.
    const QString dir = QFileInfo(m_fileURL).absolutePath();
    if (!m_watcher->directories().contains(dir) && QFileInfo::exists(dir))
        m_watcher->addPath(dir);
    // checkFile() calls this first, so a file put back by a rename is watched again before its
    // content is compared.
    if (!m_watcher->files().contains(m_fileURL) && QFileInfo::exists(m_fileURL))
        m_watcher->addPath(m_fileURL);
}

void Show::checkFile()
{
    watch();
    // Our own writes first: what they wrote is ours, not another program's.
    if (m_writer) {
        flushSaves();
        // Delivers any queued savedAs() call now, so that m_ownMd5 is up to date. Otherwise the
        // comparison below could take this program's own write for a foreign one.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (m_changedElsewhere)
        return;
    const auto now = ShowFile::md5Of(m_fileURL);
    // A file that is gone or cannot be read now holds nothing to lose; the next save
    // writes the show again.
    if (!now || now->isEmpty())
        return;
    if (*now != m_ownMd5)
        setChangedElsewhere(true);
}

void Show::setChangedElsewhere(bool on)
{
    if (on == m_changedElsewhere)
        return;
    m_changedElsewhere = on;
    emit changedElsewhereChanged();
}

// A backup name not taken yet: two in one second get "-2", "-3", … added.
static QString freeBackupPath(const QString &path, const QString &word)
{
    const QString first = ShowFile::backupPath(path, word, ShowFile::stamp());
    QString candidate = first;
    // The number goes before the ending, whose five characters are cut off: "a.json" becomes
    // "a-2.json". Each try starts from the first name, so numbers do not pile up.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = first.chopped(5) + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    return candidate;
}

// The file as it is now becomes what this program last saw there.
static QByteArray adoptFile(const QString &path, ShowWriter *writer)
{
    // A missing or unreadable file gives an empty hash. The writer holds its own baseline, which
    // has to change together with m_ownMd5.
    const QByteArray md5 = ShowFile::md5Of(path).value_or(QByteArray());
    if (writer)
        writer->setBaseline(md5);
    return md5;
}

std::optional<QString> Show::replaceShow(const SavedShow &show, const QString &backupTag)
{
    flushSaves();
    QString backup;
    if (QFileInfo::exists(m_fileURL)) {
        backup = freeBackupPath(m_fileURL, backupTag);
        // If the copy fails, the show and the flags are still as they were. An empty string as the
        // result, unlike nullopt, means there was no file to copy.
        if (!QFile::copy(m_fileURL, backup))
            return std::nullopt;
    }
    m_ownMd5 = adoptFile(m_fileURL, m_writer);
    m_backupPending = false;
    // Has to be cleared before save() below, which does nothing while it is set.
    setChangedElsewhere(false);
    m_loading = true;
    install(show);
    normalizeCells();
    m_loading = false;
    if (m_history)
        m_history->clear();
    save();
    return backup;
}

QString Show::loadChangedFile()
{
    flushSaves();
    // What this program held goes beside the file first: nothing typed here is lost.
    const QString kept = freeBackupPath(m_fileURL, QStringLiteral("vor-laden"));
    // While the other file waits, edits exist only in memory, so the copy is made from saved() and
    // not from the disk. If it fails, nothing is loaded.
    const auto bytes = ShowFile::encode(saved());
    if (!bytes || !ShowFile::write(kept, *bytes))
        return {};
    const auto other = ShowFile::read(m_fileURL);
    if (!other) {
        // Not a show: it is kept as a damaged file, and this show stays.
        ShowFile::backUp(m_fileURL, ShowFile::stamp());
        keepOwnShow();
        return kept;
    }
    m_ownMd5 = adoptFile(m_fileURL, m_writer);
    setChangedElsewhere(false);
    m_loading = true;
    install(*other);
    normalizeCells();
    m_loading = false;
    if (m_history)
        m_history->clear();
    // There is no save() here, unlike in replaceShow(): the file already holds this show, and
    // cells changed by normalizeCells() go out with the next save.
    return kept;
}

QString Show::keepOwnShow()
{
    flushSaves();
    QString kept;
    if (QFileInfo::exists(m_fileURL)) {
        kept = freeBackupPath(m_fileURL, QStringLiteral("fremd"));
        // A failed copy leaves m_changedElsewhere set, so the other program's file is not written
        // over.
        if (!QFile::copy(m_fileURL, kept))
            return {};
    }
    // With the other file's hash as the baseline, save() can replace that file, which now exists
    // as a copy.
    m_ownMd5 = adoptFile(m_fileURL, m_writer);
    setChangedElsewhere(false);
    save();
    return kept;
}

// ---------------------------------------------------------------- undo and redo

bool Show::canUndo() const
{
    return m_history && m_history->canUndo();
}
bool Show::canRedo() const
{
    return m_history && m_history->canRedo();
}
QString Show::undoText() const
{
    return m_history ? m_history->undoName() : QString();
}
QString Show::redoText() const
{
    return m_history ? m_history->redoName() : QString();
}

void Show::undo()
{
    // The history calls back into the apply function given in the constructor, which sets the
    // fields, emits and saves.
    if (m_history)
        m_history->undo();
}

void Show::redo()
{
    if (m_history)
        m_history->redo();
}

void Show::newFieldVisit()
{
    if (m_history)
        m_history->newVisit();
}
