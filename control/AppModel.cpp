// The desk: construction and wiring of what it owns, the start options, the names and
// icons of sources, and firing.

#include "AppModel.h"

#include "ATEMConnection.h"
#include "GoControl.h"
#include "HostText.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "SceneBoard.h"
#include "Show.h"
#include "ShowFile.h"
#include "SourceCatalog.h"
#include "StillUploader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <future>

// ---------------------------------------------------------------- construction

AppModel::AppModel(QObject *parent) : AppModel(nullptr, parent) {}

QString AppModel::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KALOMIR Orvella");
}

namespace {
// What a file's entry says before it is read: a write after that changes it.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    explicit FileStamp(const QString &path)
    {
        const QFileInfo info(path);
        exists = info.exists();
        size = info.size();
        modified = info.lastModified();
    }
    bool operator==(const FileStamp &) const = default;
};

// The read preloadShow() started, for the show file at `path`.
struct Preload
{
    QString path;
    std::future<std::pair<FileStamp, Show::FileRead>> read;
};
std::optional<Preload> g_preload;

// The preloaded read of `path`, waited for; none if there was none for that file or
// the file changed since.
std::optional<Show::FileRead> takePreload(const QString &path)
{
    std::optional<Preload> p = std::exchange(g_preload, std::nullopt);
    if (!p)
        return std::nullopt;
    auto [stamp, read] = p->read.get();
    if (p->path != path || !(stamp == FileStamp(path)))
        return std::nullopt;
    return read;
}

QString showPath(const QString &dir)
{
    return dir + QStringLiteral("/show.json");
}
} // namespace

void AppModel::preloadShow()
{
    const QString path = showPath(dataFolder());
    g_preload = Preload{path, std::async(std::launch::async, [path] {
                            FileStamp stamp(path);
                            return std::pair{std::move(stamp), Show::read(path)};
                        })};
}

AppModel::AppModel(MixerDiscovery *discovery, QObject *parent) : QObject(parent)
{
    // The services.
    m_atem = new ATEMConnection(this);
    m_discovery = discovery ? discovery : new MixerDiscovery(this);
    m_discovery->setParent(this);
    m_rolavo = new RolavoClient(Preferences::rolavoHost(), this);
    connect(m_rolavo, &RolavoClient::hostChosen, this, &Preferences::setRolavoHost);

    // The show file, after the one-time adoption of a test build's show.
    const QString dir = dataFolder();
    const QString path = showPath(dir);
    QDir().mkpath(dir);
    // A preloaded read is the file as it was before the adoption below: then read anew.
    std::optional<Show::FileRead> preloaded = takePreload(path);
    if (mergeRolavoTest(dir, path))
        preloaded.reset();
    // A save cut off at its very end left a full copy under a temporary name.
    ShowFile::removeInterruptedWrites(path);
    m_show = preloaded ? new Show(path, std::move(*preloaded), this) : new Show(path, this);
    m_stills = new StillUploader(m_atem, this);
    m_catalog = new SourceCatalog(m_atem, m_show, this);
    m_watch = new FireWatch(m_atem, m_rolavo, m_catalog, this);
    m_board = new SceneBoard(m_show, m_atem, m_rolavo, m_watch, m_stills, m_catalog, this);
    m_link = new LinkView(m_atem, this);
    connect(m_watch, &FireWatch::settled, this, &AppModel::fireSettled);
    connect(m_watch, &FireWatch::changed, this, &AppModel::fireChanged);
    connect(m_watch, &FireWatch::warningChanged, this, &AppModel::fireOutcomeChanged);
    m_stills->setMemoryFile(dir + QStringLiteral("/stills.json"));
    m_asRun = new AsRunLog(dir, this);
    connect(this, &AppModel::fireSettled, m_asRun, &AsRunLog::append);
    connect(m_atem, &ATEMConnection::statusChanged, this, &AppModel::logConnection);
    m_go = new GoControl(this, this);

    // Views learn of changes the desk derives from what it owns.
    connect(m_catalog, &SourceCatalog::changed, this, &AppModel::namesChanged);
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged, &ATEMConnection::auxChanged})
        connect(m_atem, signal, this, &AppModel::firingChanged);
    for (auto signal : {&RolavoClient::onlineChanged, &RolavoClient::onAirCueIDChanged,
                        &RolavoClient::onAirBlockIDChanged, &RolavoClient::cuesChanged})
        connect(m_rolavo, signal, this, &AppModel::firingChanged);
    connect(m_show, &Show::scenesChanged, this, &AppModel::firingChanged);

    // Each connect brings the switcher's inputs and aux count into the show.
    QPointer<AppModel> self(this);
    m_atem->setOnReady([self] {
        if (self)
            self->mixerReady();
    });

    // Browsing and cue polling.
    m_discovery->start();
    if (!m_rolavo->timer())
        m_rolavo->startPolling();

    applyStartOptions();
}

AppModel::~AppModel()
{
    // The link calls back into the desk; it must not outlive it doing so. The board
    // reads the watch, and the watch the catalog, while the link winds down.
    m_atem->setOnReady({});
    delete std::exchange(m_board, nullptr);
    delete std::exchange(m_watch, nullptr);
}

bool AppModel::mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    if (!ShowFile::mergeRolavoTest(dir, mainPath))
        return false;
    Preferences::adoptTestBuildSettings();
    return true;
}

// ---------------------------------------------------------------- start options

void AppModel::applyStartOptions()
{
    // The page and arrange mode are the window's; it reads those options itself.
    const int n = Preferences::fireScene();
    if (n > 0) {
        // The context object holds the model weakly: no model, no firing.
        // A precise timer: a coarse one may fire up to 5 % before the 4 s.
        QTimer::singleShot(4000, Qt::PreciseTimer, this, [this, n] {
            const ShowScene *scene = m_board->sceneNumbered(n);
            if (!scene)
                return;
            const bool result = fire(*scene, {FireTrigger::Kind::start, {}});
            std::printf("fireScene %d: %s\n", n, result ? "true" : "false");
            std::fflush(stdout);
        });
    }

    if (const auto host = Preferences::connectHost()) {
        // Text that cannot be an address is neither tried nor kept as the last switcher;
        // nor does the show's last one stand in for it: that may be another switcher.
        if (hostTextFault(*host) == HostTextFault::none) {
            connectTo(*host);
        } else {
            std::fprintf(stderr,
                         "Startoption -connect: „%s“ ist keine gültige Adresse (IP-Adresse oder "
                         "Gerätename, wahlweise mit Port, z. B. 192.168.10.240:9910) – nicht verbunden.\n",
                         host->toUtf8().constData());
            std::fflush(stderr);
        }
    } else if (m_show->lastHost()) {
        m_atem->connectTo(*m_show->lastHost());
    }
}

// ---------------------------------------------------------------- names and icons

QString AppModel::sceneTitle(const QString &name, int number)
{
    return SceneBoard::titleFor(name, number);
}

QString AppModel::rolavoTitle(const ShowScene &scene) const
{
    if (scene.rolavoCue) {
        for (const RolavoCue &cue : m_rolavo->cues())
            if (cue.id == *scene.rolavoCue)
                return cue.label();
    }
    // Reached both without a cue and when the cue is not in the current list, for example before
    // the list has arrived. The title stored with the scene then stands in.
    return scene.rolavoTitle.value_or(QStringLiteral("Cue"));
}

QString AppModel::cueTitle(const ShowScene &scene) const
{
    if (!scene.rolavoCue)
        return {};
    for (const RolavoCue &cue : m_rolavo->cues())
        if (cue.id == *scene.rolavoCue)
            return cue.title;
    // Here the last resort is the cue's id, where rolavoTitle() falls back to a general word, so a
    // fire record still identifies the cue.
    return scene.rolavoTitle.value_or(*scene.rolavoCue);
}

// ---------------------------------------------------------------- firing

int AppModel::showNumber(const QUuid &scene) const
{
    const SceneBoard::Row *r = m_board->row(scene);
    return r ? r->number : 0;
}

QString AppModel::fireWarning(const QUuid &scene) const
{
    return m_watch->warning(scene);
}

bool AppModel::fire(const ShowScene &scene, const FireTrigger &trigger)
{
    const Press p = press(scene, trigger);
    return p.fired;
}

AppModel::Press AppModel::press(const ShowScene &scene, const FireTrigger &trigger)
{
    Press result;
    if (!scene.switches() && !scene.hasCue())
        return result;

    FireRecord record;
    record.at = QDateTime::currentDateTime();
    record.sceneId = scene.id;
    record.number = showNumber(scene.id);
    record.sceneName = sceneTitle(scene.name, record.number);
    record.transition = scene.transition;
    record.trigger = trigger;
    record.mixerHost = m_atem->host();
    record.mixerName = m_atem->productName();
    if (scene.rolavoCue) {
        record.cueId = *scene.rolavoCue;
        record.cueTitle = cueTitle(scene);
    }
    const QString label = record.number > 0 ? QStringLiteral("Szene %1").arg(record.number) : record.sceneName;
    const bool connected = m_atem->status().kind == LinkStatus::connected;
    // Nothing can reach the switcher or the cue application: say so instead of staying
    // silent. The attempt below still runs as it always did. A scene with a cue starts
    // it without the switcher, and the note says that only the cue starts.
    bool refused = false;
    if (!connected && scene.switches() && scene.hasCue()) {
        result.note = QStringLiteral("Nur Cue – Mischer nicht verbunden");
    } else if (!canFire(scene)) {
        result.note = QStringLiteral("Nicht verbunden – %1 nicht geschaltet").arg(label);
        refused = true;
    }

    // The cue goes out first; its outcome reaches the fire's watch.
    if (scene.rolavoCue)
        m_rolavo->play(*scene.rolavoCue);

    QMap<int, quint16> aux;
    if (scene.switches()) {
        const int outputs = std::max(m_show->auxCount(), 1);
        const AuxMap &reported = m_atem->aux();
        for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it)
            if (it.key() < outputs || reported.contains(it.key()))
                aux.insert(it.key(), it.value());
        record.program = scene.program;
        if (scene.program)
            record.programName = name(*scene.program);
        record.aux = aux;
        for (auto it = aux.cbegin(); it != aux.cend(); ++it) {
            record.auxNames.insert(it.key(), auxName(it.key()));
            record.auxSourceNames.insert(it.key(), name(it.value()));
        }
        // Known before anything goes out: a reload cannot have mended it yet.
        record.note = m_stills->missingNote(scene.program, aux);
    }
    result.record = m_watch->fire(record, record.program, scene.transition, aux);
    const auto s = result.record.switching;
    result.fired = scene.hasCue() || s == FireRecord::Switching::pending || s == FireRecord::Switching::confirmed;
    if (result.fired) {
        m_board->setLastFired(scene.id);
        emit firingChanged();
        emit sceneFired(scene.id);
    }
    if (refused)
        emit fireRefused(result.note);
    else if (!result.note.isEmpty())
        emit fireNoted(result.note);
    // The tile says why it did not fit; the control interface's answer says it too.
    if (result.note.isEmpty() && s == FireRecord::Switching::tooLarge)
        result.note = m_watch->warning(scene.id);
    return result;
}

FireWatch::Tone AppModel::fireTone(const QUuid &scene) const
{
    return m_watch->tone(scene);
}

std::optional<QUuid> AppModel::lastFired() const
{
    return m_board->lastFired();
}

bool AppModel::isLastFired(const ShowScene &scene) const
{
    return m_board->lastFired() == scene.id && isLive(scene);
}

void AppModel::logConnection()
{
    // The as-run log tells when the switcher went and came back, and which one it was.
    const bool connected = m_atem->status().kind == LinkStatus::connected;
    if (connected == m_loggedConnected)
        return;
    m_loggedConnected = connected;
    const QString host = m_atem->host();
    QString what;
    if (connected) {
        if (m_loggedHost.isEmpty())
            what = QStringLiteral("Verbindung hergestellt");
        else if (m_loggedHost != host)
            what = QStringLiteral("Mischer gewechselt");
        else
            what = QStringLiteral("Verbindung wiederhergestellt");
        m_loggedHost = host;
    } else {
        what = m_atem->status().kind == LinkStatus::idle ? QStringLiteral("Verbindung getrennt")
                                                         : QStringLiteral("Verbindung verloren");
    }
    m_asRun->appendEvent(QDateTime::currentDateTime(), what, m_atem->productName(), m_loggedHost);
}

bool AppModel::canFire(const ShowScene &scene) const
{
    return m_board->canFire(scene);
}

bool AppModel::isLive(const ShowScene &scene) const
{
    return m_board->isLive(scene);
}

void AppModel::mixerReady()
{
    QList<ATEMSource> known;
    for (const ATEMSource &s : m_atem->sources()) // a map: already sorted by id
        if (SourceCatalog::offers(s.id))
            known.append(s);
    if (!known.isEmpty())
        m_show->setKnownSources(known);
    if (!m_atem->aux().isEmpty())
        m_show->setAuxCount(m_atem->aux().lastKey() + 1);
    m_show->save();
}

QStringList AppModel::liveSceneIds() const
{
    QStringList ids;
    for (const ShowScene &s : m_board->scenes())
        if (m_board->row(s.id)->live)
            ids.append(uuidText(s.id));
    return ids;
}

// ---------------------------------------------------------------- the switcher

void AppModel::connectTo(const QString &host)
{
    // Stored and saved before the attempt, so the address is kept for the next start even if this
    // connection does not come about.
    m_show->setLastHost(host);
    m_show->save();
    m_atem->connectTo(host);
}

void AppModel::disconnectMixer()
{
    m_atem->disconnect();
    // Forgetting the host makes the disconnect last: without it, applyStartOptions() would connect
    // to the same switcher again at the next start.
    m_show->setLastHost(std::nullopt);
    m_show->save();
}
