#include "AppModel.h"

#include "ATEMConnection.h"
#include "MixerDiscovery.h"
#include "Palette.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "ShowFile.h"
#include "StillImage.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Hand-typed texts: spaces and tabs at both ends do not count.
QString trimBlanks(const QString &text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && (text.at(a) == u' ' || text.at(a) == u'\t'))
        ++a;
    while (b > a && (text.at(b - 1) == u' ' || text.at(b - 1) == u'\t'))
        --b;
    return text.mid(a, b - a);
}

std::optional<QUuid> uuidFrom(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

QVariantMap sourceToVariant(const ATEMSource &s)
{
    return {{QStringLiteral("id"), int(s.id)},
            {QStringLiteral("longName"), s.longName},
            {QStringLiteral("shortName"), s.shortName}};
}

// A source id from QML: an integer 0...65535, else none.
std::optional<quint16> sourceIdFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

std::optional<int> intFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QString> textFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

QVariant variant(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant variant(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }

// The conversion's outcome, handed from the worker to the main thread.
struct Conversion
{
    std::optional<StillImage::Converted> still;
    QString error;
};

} // namespace

// ---------------------------------------------------------------- construction

AppModel::AppModel(QObject *parent) : AppModel(nullptr, parent) {}

AppModel::AppModel(MixerDiscovery *discovery, QObject *parent) : QObject(parent)
{
    // 1. Fields from the preferences.
    m_editorZoom = Preferences::editorZoom();
    m_showButtonsOnly = Preferences::showButtonsOnly();

    // 2. The services.
    m_atem = new ATEMConnection(this);
    m_discovery = discovery ? discovery : new MixerDiscovery(this);
    m_discovery->setParent(this);
    m_rolavo = new RolavoClient(this);

    // 3. The show file, after the one-time adoption of a test build's show.
    m_loading = true;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                        + QStringLiteral("/KALOMIR Orvella");
    m_fileURL = dir + QStringLiteral("/show.json");
    QDir().mkpath(dir);
    mergeRolavoTest(dir, m_fileURL);
    m_uploadError.reset();

    // 4. The show, with a cell for every scene; nothing is written during start-up.
    load();
    normalizeCells();
    m_loading = false;

    // Views learn of changes the model derives from the services.
    connect(m_atem, &ATEMConnection::sourcesChanged, this, &AppModel::namesChanged);
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                        &ATEMConnection::auxChanged})
        connect(m_atem, signal, this, &AppModel::firingChanged);
    for (auto signal : {&RolavoClient::onlineChanged, &RolavoClient::onAirCueIDChanged,
                        &RolavoClient::onAirBlockIDChanged, &RolavoClient::cuesChanged})
        connect(m_rolavo, signal, this, &AppModel::firingChanged);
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
    if (!m_rolavo->timer())
        m_rolavo->startPolling();

    // 8.
    applyStartOptions();
}

AppModel::~AppModel()
{
    // The link calls back into the model; it must not outlive it doing so.
    m_atem->setOnReady({});
}

void AppModel::applyStartOptions()
{
    if (const auto page = Preferences::startPage())
        setPage(*pageFromText(*page));
    if (Preferences::contains(QStringLiteral("arrange")))
        setArranging(Preferences::arrange());

    const int n = Preferences::fireScene();
    if (n > 0) {
        // The context object holds the model weakly: no model, no firing.
        QTimer::singleShot(4000, this, [this, n] {
            const QList<ShowScene> order = showOrder();
            if (n > order.size())
                return;
            const bool result = fire(order.at(n - 1));
            std::printf("fireScene %d: %s\n", n, result ? "true" : "false");
            std::fflush(stdout);
        });
    }

    if (const auto host = Preferences::connectHost()) {
        setLastHost(*host);
        save();
        m_atem->connectTo(*host);
    } else if (m_lastHost) {
        m_atem->connectTo(*m_lastHost);
    }
}

// ---------------------------------------------------------------- constants

const QList<ATEMSource> &AppModel::defaultSources()
{
    static const QList<ATEMSource> list = [] {
        QList<ATEMSource> l;
        l.append({0, QStringLiteral("Schwarz"), QStringLiteral("BLK")});
        for (quint16 i = 1; i <= 8; ++i)
            l.append({i, QStringLiteral("Eingang %1").arg(i), QStringLiteral("IN%1").arg(i)});
        l.append({1000, QStringLiteral("Farbbalken"), QStringLiteral("BARS")});
        l.append({2001, QStringLiteral("Farbe 1"), QStringLiteral("COL1")});
        l.append({2002, QStringLiteral("Farbe 2"), QStringLiteral("COL2")});
        l.append({3010, QStringLiteral("Media Player 1"), QStringLiteral("MP1")});
        l.append({3020, QStringLiteral("Media Player 2"), QStringLiteral("MP2")});
        l.append({6000, QStringLiteral("SuperSource"), QStringLiteral("SSRC")});
        l.append({9001, QStringLiteral("Multiview"), QStringLiteral("MV")});
        l.append({10010, QStringLiteral("Program"), QStringLiteral("PGM")});
        l.append({10011, QStringLiteral("Preview"), QStringLiteral("PVW")});
        return l;
    }();
    return list;
}

const QList<quint16> &AppModel::showChoices()
{
    static const QList<quint16> list = {1, 2, 3, 4, 5, 6, 7, 8, 3010, 3020, 10010, 9001};
    return list;
}

bool AppModel::inCatalog(quint16 id)
{
    return id <= 1000 || (id >= 2001 && id <= 2099) || (id >= 3000 && id <= 3999 && id % 10 == 0)
           || (id >= 6000 && id <= 6099) || (id >= 7001 && id <= 7099)
           || (id >= 9001 && id <= 9099) || (id >= 10010 && id <= 10099);
}

// ---------------------------------------------------------------- published fields

void AppModel::setScenes(const QList<ShowScene> &scenes)
{
    if (scenes == m_scenes)
        return;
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

void AppModel::setKnownSources(const QList<ATEMSource> &sources)
{
    if (sources == m_knownSources)
        return;
    m_knownSources = sources;
    emit knownSourcesChanged();
}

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
    if (columns == m_showColumns)
        return;
    m_showColumns = columns;
    emit showColumnsChanged();
    normalizeCells();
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

// ---------------------------------------------------------------- names and icons

QList<ATEMSource> AppModel::catalog() const
{
    QList<ATEMSource> list;
    for (const ATEMSource &s : m_atem->sources())
        if (inCatalog(s.id))
            list.append(s);
    if (list.isEmpty())
        list = m_knownSources.isEmpty() ? defaultSources() : m_knownSources;
    std::stable_sort(list.begin(), list.end(),
                     [](const ATEMSource &a, const ATEMSource &b) { return a.id < b.id; });
    return list;
}

ATEMSource AppModel::source(quint16 id) const
{
    const auto it = m_atem->sources().constFind(id);
    if (it != m_atem->sources().constEnd())
        return *it;
    for (const ATEMSource &s : m_knownSources)
        if (s.id == id)
            return s;
    for (const ATEMSource &s : defaultSources())
        if (s.id == id)
            return s;
    return {id, QStringLiteral("Quelle %1").arg(id), QString::number(id)};
}

QString AppModel::name(int id) const
{
    if (id < 0 || id > 65535)
        return {};
    const auto it = m_sourceNames.constFind(quint16(id));
    if (it != m_sourceNames.constEnd() && !trimBlanks(*it).isEmpty())
        return *it;
    const ATEMSource s = source(quint16(id));
    return s.longName.isEmpty() ? s.shortName : s.longName;
}

QString AppModel::auxName(int index) const
{
    const auto it = m_auxNames.constFind(index);
    if (it != m_auxNames.constEnd() && !trimBlanks(*it).isEmpty())
        return *it;
    return defaultAuxName(index);
}

QString AppModel::defaultAuxName(int index) const
{
    const qint64 id = 8001 + qint64(index);
    if (id >= 0 && id <= 65535) {
        const auto it = m_atem->sources().constFind(quint16(id));
        if (it != m_atem->sources().constEnd() && !it->longName.isEmpty())
            return it->longName;
    }
    static const QStringList fixed = {QStringLiteral("HDMI Out 1"), QStringLiteral("HDMI Out 2"),
                                      QStringLiteral("HDMI Out 3"), QStringLiteral("Webcam Out")};
    if (index >= 0 && index < fixed.size())
        return fixed.at(index);
    return QStringLiteral("Ausgang %1").arg(qint64(index) + 1);
}

QString AppModel::icon(int id) const
{
    if (id < 0 || id > 65535)
        return iconFor({0xFFFF, {}, {}});
    const ATEMSource s = source(quint16(id));
    const auto it = m_sourceNames.constFind(quint16(id));
    return iconFor({quint16(id), it != m_sourceNames.constEnd() ? *it : s.longName, s.shortName});
}

QString AppModel::iconFor(const ATEMSource &source)
{
    const quint16 id = source.id;
    if (id == 0)
        return QStringLiteral("rectangle.fill");
    if (id <= 999) {
        const QString t = (source.longName + u' ' + source.shortName).toLower();
        auto any = [&t](std::initializer_list<const char16_t *> words) {
            for (const char16_t *w : words)
                if (t.contains(QString::fromUtf16(w)))
                    return true;
            return false;
        };
        if (any({u"pc", u"laptop", u"mac", u"computer", u"rechner", u"folie", u"slide",
                 u"präs", u"pres", u"ppt", u"keynote"}))
            return QStringLiteral("laptopcomputer");
        if (any({u"mikro", u"mic", u"sprecher", u"redner", u"pult"}))
            return QStringLiteral("person.wave.2.fill");
        return QStringLiteral("video.fill");
    }
    if (id == 1000)
        return QStringLiteral("chart.bar.fill");
    if (id >= 2001 && id <= 2099)
        return QStringLiteral("paintpalette.fill");
    if (id >= 3000 && id <= 3999)
        return QStringLiteral("photo.fill");
    if (id >= 6000 && id <= 6099)
        return QStringLiteral("square.grid.2x2.fill");
    if (id >= 7001 && id <= 7099)
        return QStringLiteral("tv");
    if (id >= 9001 && id <= 9099)
        return QStringLiteral("rectangle.split.3x3");
    if (id == 10010)
        return QStringLiteral("tv.fill");
    if (id == 10011)
        return QStringLiteral("eye.fill");
    return QStringLiteral("rectangle.on.rectangle");
}

// ---------------------------------------------------------------- grid

QList<ShowScene> AppModel::showOrder() const
{
    QList<ShowScene> order = m_scenes;
    std::stable_sort(order.begin(), order.end(), [](const ShowScene &a, const ShowScene &b) {
        const auto ka = std::pair(a.row.value_or(0), a.col.value_or(0));
        const auto kb = std::pair(b.row.value_or(0), b.col.value_or(0));
        return ka < kb;
    });
    return order;
}

int AppModel::gridRows() const
{
    int rows = 1;
    for (const ShowScene &s : m_scenes)
        if (s.row && *s.row < std::numeric_limits<int>::max())
            rows = std::max(rows, *s.row + 1);
    return rows;
}

std::optional<ShowScene> AppModel::sceneAt(int col, int row) const
{
    for (const ShowScene &s : m_scenes)
        if (s.col == col && s.row == row)
            return s;
    return std::nullopt;
}

std::optional<ShowScene> AppModel::scene(const QUuid &id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<ShowScene>(m_scenes.at(i));
}

qsizetype AppModel::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_scenes.size(); ++i)
        if (m_scenes.at(i).id == id)
            return i;
    return -1;
}

QList<ShowScene> AppModel::normalizedCells(QList<ShowScene> list, int columns)
{
    const qint64 cols = std::max(columns, 1);
    QSet<qint64> used;
    used.reserve(list.size());
    for (ShowScene &s : list) {
        const bool keeps = s.col && s.row && *s.col >= 0 && *s.col < cols && *s.row >= 0
                           && !used.contains(qint64(*s.row) * cols + *s.col);
        if (keeps) {
            used.insert(qint64(*s.row) * cols + *s.col);
        } else {
            s.col.reset();
            s.row.reset();
        }
    }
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

void AppModel::normalizeCells()
{
    setScenes(normalizedCells(m_scenes, m_showColumns));
}

// ---------------------------------------------------------------- scene operations

void AppModel::addScene()
{
    const qsizetype n = m_scenes.size();
    ShowScene s(QStringLiteral("Szene %1").arg(n + 1), Palette::sceneIcons().at((n + 1) % 15),
                int(n % 7));
    QList<ShowScene> list = m_scenes;
    list.append(s);
    setScenes(list);
    normalizeCells();
}

void AppModel::duplicate(const ShowScene &scene)
{
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    ShowScene copy = scene;
    copy.id = QUuid::createUuid();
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
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    const qint64 j = qint64(i) + by;
    if (j < 0 || j >= m_scenes.size())
        return;
    QList<ShowScene> list = m_scenes;
    list.swapItemsAt(i, qsizetype(j));
    setScenes(list);
}

void AppModel::deleteScene(const ShowScene &scene)
{
    QList<ShowScene> list = m_scenes;
    list.removeIf([&scene](const ShowScene &s) { return s.id == scene.id; });
    setScenes(list);
}

void AppModel::moveScene(const QUuid &id, const QUuid &before)
{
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

void AppModel::place(const QUuid &id, int col, int row)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    QList<ShowScene> list = m_scenes;
    for (qsizetype k = 0; k < list.size(); ++k) {
        if (list[k].col == col && list[k].row == row) {
            if (k != i) {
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
    const qsizetype i = indexOf(scene.id);
    if (i < 0)
        return;
    QList<ShowScene> list = m_scenes;
    list[i] = scene;
    setScenes(list);
}

void AppModel::setAuxName(int index, const QString &name)
{
    QMap<int, QString> names = m_auxNames;
    names.insert(index, name);
    setAuxNames(names);
}

void AppModel::setSourceName(quint16 id, const std::optional<QString> &name)
{
    QMap<quint16, QString> names = m_sourceNames;
    if (name)
        names.insert(id, *name);
    else
        names.remove(id);
    setSourceNames(names);
}

void AppModel::setZoomStep(double delta)
{
    const double z = std::round((m_editorZoom + delta) * 10.0) / 10.0;
    setEditorZoom(std::clamp(z, 0.6, 1.6));
}

void AppModel::zoomIn() { setZoomStep(0.1); }
void AppModel::zoomOut() { setZoomStep(-0.1); }
void AppModel::resetZoom() { setEditorZoom(1.0); }

// ---------------------------------------------------------------- firing

bool AppModel::fire(const ShowScene &scene)
{
    // The cue goes out first; its outcome shows in the cue client's message.
    if (scene.rolavoCue)
        m_rolavo->play(*scene.rolavoCue);
    if (!scene.switches())
        return scene.hasCue();

    const int outputs = std::max(m_auxCount, 1);
    const AuxMap &reported = m_atem->aux();
    QMap<int, quint16> aux;
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it)
        if (it.key() < outputs || reported.contains(it.key()))
            aux.insert(it.key(), it.value());

    const bool sent = m_atem->perform(scene.program, scene.transition, aux);
    return sent || scene.hasCue();
}

bool AppModel::canFire(const ShowScene &scene) const
{
    if (!scene.switches() && !scene.hasCue())
        return false;
    if (m_atem->status().kind == LinkStatus::connected)
        return true;
    return scene.hasCue() && m_rolavo->online();
}

bool AppModel::isLive(const ShowScene &scene) const
{
    if (!scene.switches())
        return scene.hasCue() && m_rolavo->isOnAir(scene.rolavoCue);
    if (m_atem->status().kind != LinkStatus::connected)
        return false;
    if (scene.program && m_atem->program() != scene.program)
        return false;
    const AuxMap &reported = m_atem->aux();
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it) {
        const auto r = reported.constFind(it.key());
        if (r == reported.constEnd() || *r != it.value())
            return false;
    }
    return true;
}

void AppModel::mixerReady()
{
    QList<ATEMSource> known;
    for (const ATEMSource &s : m_atem->sources()) // a map: already sorted by id
        if (inCatalog(s.id))
            known.append(s);
    if (!known.isEmpty())
        setKnownSources(known);
    if (!m_atem->aux().isEmpty())
        setAuxCount(m_atem->aux().lastKey() + 1);
    save();
}

void AppModel::setRoute(const QUuid &id, const QString &row, std::optional<quint16> source)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    ShowScene s = m_scenes.at(i);
    if (row == u"prg") {
        s.program = source;
    } else if (row.startsWith(u"aux")) {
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

QString AppModel::rolavoTitle(const ShowScene &scene) const
{
    if (scene.rolavoCue) {
        for (const RolavoCue &cue : m_rolavo->cues())
            if (cue.id == *scene.rolavoCue)
                return cue.label();
    }
    return scene.rolavoTitle.value_or(QStringLiteral("Cue"));
}

// ---------------------------------------------------------------- still upload

void AppModel::uploadImage(const QString &path, int mp)
{
    if (m_atem->status().kind != LinkStatus::connected)
        return;
    // Size, slot and name are fixed now; a mode change during the conversion does not count.
    const QSize size = m_atem->videoPixelSize();
    const int slot = m_atem->mpStill().value(mp, mp);
    const QString stillName = QFileInfo(path).completeBaseName();

    // The watcher lives on the main thread, so its finished signal hands the result
    // back there before the link or uploadError is touched.
    auto *watcher = new QFutureWatcher<Conversion>(this);
    connect(watcher, &QFutureWatcher<Conversion>::finished, this, [this, watcher, slot, stillName] {
        watcher->deleteLater();
        const Conversion c = watcher->result();
        if (c.still)
            m_atem->uploadStill(c.still->data, c.still->hash, slot, stillName);
        else
            setUploadError(c.error);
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

// ---------------------------------------------------------------- the show file

void AppModel::load()
{
    if (const auto show = ShowFile::read(m_fileURL)) {
        setScenes(show->scenes);
        setAuxNames(show->auxNames);
        setKnownSources(show->knownSources);
        // An aux index is one byte on the wire; a larger count would only make the
        // editor build slots that cannot exist.
        setAuxCount(std::clamp(show->auxCount, 1, maxAuxCount));
        setLastHost(show->lastHost);
        const int cols = show->showColumns ? std::clamp(*show->showColumns, 1, 8) : 4;
        if (cols != m_showColumns) {
            m_showColumns = cols;
            emit showColumnsChanged();
        }
        setSourceNames(show->sourceNames.value_or(QMap<quint16, QString>{}));
        return;
    }
    if (QFileInfo::exists(m_fileURL))
        m_backupPending = !ShowFile::backUp(m_fileURL, ShowFile::stamp());
    setScenes({ShowScene(QStringLiteral("Vortrag"))});
}

void AppModel::save()
{
    if (m_loading)
        return;
    // A damaged file is replaced only once a copy of it exists.
    if (m_backupPending) {
        if (!ShowFile::backUp(m_fileURL, ShowFile::stamp()))
            return;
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
    const auto bytes = ShowFile::encode(show);
    if (!bytes)
        return;
    ShowFile::write(m_fileURL, *bytes);
}

void AppModel::mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    ShowFile::mergeRolavoTest(dir, mainPath);
}

// ---------------------------------------------------------------- QML forms

QVariantMap AppModel::sceneToVariant(const ShowScene &s)
{
    QVariantMap aux;
    for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
        aux.insert(QString::number(it.key()), int(it.value()));
    return {{QStringLiteral("id"), uuidText(s.id)},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("icon"), s.icon},
            {QStringLiteral("color"), s.color},
            {QStringLiteral("program"), s.program ? QVariant(int(*s.program)) : QVariant()},
            {QStringLiteral("aux"), aux},
            {QStringLiteral("transition"), toText(s.transition)},
            {QStringLiteral("col"), variant(s.col)},
            {QStringLiteral("row"), variant(s.row)},
            {QStringLiteral("rolavoCue"), variant(s.rolavoCue)},
            {QStringLiteral("rolavoTitle"), variant(s.rolavoTitle)}};
}

ShowScene AppModel::sceneFromVariant(const QVariantMap &m, const ShowScene &base)
{
    ShowScene s = base;
    auto has = [&m](const char *key) { return m.contains(QLatin1String(key)); };
    auto at = [&m](const char *key) { return m.value(QLatin1String(key)); };
    if (has("id"))
        if (const auto id = uuidFrom(at("id").toString()))
            s.id = *id;
    if (has("name"))
        s.name = at("name").toString();
    if (has("icon"))
        s.icon = at("icon").toString();
    if (has("color"))
        s.color = intFrom(at("color")).value_or(s.color);
    if (has("program"))
        s.program = sourceIdFrom(at("program"));
    if (has("aux")) {
        s.aux.clear();
        const QVariantMap aux = at("aux").toMap();
        for (auto it = aux.cbegin(); it != aux.cend(); ++it) {
            bool ok = false;
            const int index = it.key().toInt(&ok);
            if (const auto src = sourceIdFrom(it.value()); ok && src)
                s.aux.insert(index, *src);
        }
    }
    if (has("transition"))
        s.transition = sceneTransitionFromText(at("transition").toString()).value_or(SceneTransition::cut);
    if (has("col"))
        s.col = intFrom(at("col"));
    if (has("row"))
        s.row = intFrom(at("row"));
    if (has("rolavoCue"))
        s.rolavoCue = textFrom(at("rolavoCue"));
    if (has("rolavoTitle"))
        s.rolavoTitle = textFrom(at("rolavoTitle"));
    return s;
}

QVariantList AppModel::sceneList() const
{
    QVariantList list;
    list.reserve(m_scenes.size());
    for (const ShowScene &s : m_scenes)
        list.append(sceneToVariant(s));
    return list;
}

QVariantList AppModel::showOrderList() const
{
    QVariantList list;
    for (const ShowScene &s : showOrder())
        list.append(sceneToVariant(s));
    return list;
}

bool AppModel::anySceneHasCue() const
{
    return std::any_of(m_scenes.cbegin(), m_scenes.cend(),
                       [](const ShowScene &s) { return s.hasCue(); });
}

QVariantMap AppModel::auxNameMap() const
{
    QVariantMap map;
    for (auto it = m_auxNames.cbegin(); it != m_auxNames.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariantList AppModel::knownSourceList() const
{
    QVariantList list;
    for (const ATEMSource &s : m_knownSources)
        list.append(sourceToVariant(s));
    return list;
}

QVariantMap AppModel::sourceNameMap() const
{
    QVariantMap map;
    for (auto it = m_sourceNames.cbegin(); it != m_sourceNames.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariant AppModel::lastHostValue() const { return variant(m_lastHost); }
void AppModel::setLastHostValue(const QVariant &host) { setLastHost(textFrom(host)); }

void AppModel::setPageText(const QString &page)
{
    if (const auto p = pageFromText(page))
        setPage(*p);
}

QVariant AppModel::uploadErrorValue() const { return variant(m_uploadError); }
void AppModel::setUploadErrorValue(const QVariant &error) { setUploadError(textFrom(error)); }

QVariantList AppModel::catalogList() const
{
    QVariantList list;
    for (const ATEMSource &s : catalog()) {
        QVariantMap m = sourceToVariant(s);
        m.insert(QStringLiteral("name"), name(s.id));
        m.insert(QStringLiteral("icon"), icon(s.id));
        list.append(m);
    }
    return list;
}

QStringList AppModel::liveSceneIds() const
{
    QStringList ids;
    for (const ShowScene &s : m_scenes)
        if (isLive(s))
            ids.append(uuidText(s.id));
    return ids;
}

QStringList AppModel::fireableSceneIds() const
{
    QStringList ids;
    for (const ShowScene &s : m_scenes)
        if (canFire(s))
            ids.append(uuidText(s.id));
    return ids;
}

QObject *AppModel::atemObject() const { return m_atem; }
QObject *AppModel::discoveryObject() const { return m_discovery; }
QObject *AppModel::rolavoObject() const { return m_rolavo; }

QVariantList AppModel::showChoiceList()
{
    QVariantList list;
    for (quint16 id : showChoices())
        list.append(int(id));
    return list;
}

QStringList AppModel::sceneIcons() { return Palette::sceneIcons(); }

QVariant AppModel::sceneById(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? QVariant(sceneToVariant(*s)) : QVariant();
}

QVariant AppModel::sceneAtCell(int col, int row) const
{
    const auto s = sceneAt(col, row);
    return s ? QVariant(sceneToVariant(*s)) : QVariant();
}

void AppModel::updateSceneMap(const QVariantMap &map)
{
    const auto id = uuidFrom(map.value(QStringLiteral("id")).toString());
    const auto current = id ? scene(*id) : std::nullopt;
    if (current)
        updateScene(sceneFromVariant(map, *current));
}

void AppModel::duplicateScene(const QString &id)
{
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            duplicate(*s);
}

void AppModel::moveBy(const QString &id, int by)
{
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            move(*s, by);
}

void AppModel::deleteSceneById(const QString &id)
{
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            deleteScene(*s);
}

void AppModel::moveSceneBefore(const QString &id, const QString &before)
{
    const auto a = uuidFrom(id);
    const auto b = uuidFrom(before);
    if (a && b)
        moveScene(*a, *b);
}

void AppModel::placeScene(const QString &id, int col, int row)
{
    if (const auto u = uuidFrom(id))
        place(*u, col, row);
}

bool AppModel::fireScene(const QString &id)
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? fire(*s) : false;
}

bool AppModel::canFireScene(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? canFire(*s) : false;
}

bool AppModel::isLiveScene(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? isLive(*s) : false;
}

void AppModel::setRouteValue(const QString &id, const QString &row, const QVariant &source)
{
    if (const auto u = uuidFrom(id))
        setRoute(*u, row, sourceIdFrom(source));
}

QString AppModel::rolavoTitleOf(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? rolavoTitle(*s) : QStringLiteral("Cue");
}

void AppModel::setSourceNameValue(int id, const QVariant &name)
{
    if (id >= 0 && id <= 65535)
        setSourceName(quint16(id), textFrom(name));
}

void AppModel::uploadImageFile(const QVariant &file, int mp)
{
    const QUrl url = file.toUrl();
    const QString text = file.toString();
    uploadImage(url.isLocalFile() ? url.toLocalFile() : text, mp);
}

QColor AppModel::paletteColor(int index) const { return Palette::color(index); }
