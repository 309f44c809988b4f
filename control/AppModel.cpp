// The desk: construction and wiring of what it owns, the start options, the names and
// icons of sources, and firing.

#include "AppModel.h"

#include "ATEMConnection.h"
#include "GoControl.h"
#include "HostText.h"
#include "MixerDiscovery.h"
#include "Preferences.h"
#include "RolavoClient.h"
#include "Show.h"
#include "ShowFile.h"
#include "StillUploader.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------- construction

AppModel::AppModel(QObject *parent) : AppModel(nullptr, parent) {}

QString AppModel::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/KALOMIR Orvella");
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
    const QString path = dir + QStringLiteral("/show.json");
    QDir().mkpath(dir);
    mergeRolavoTest(dir, path);
    // A save cut off at its very end left a full copy under a temporary name.
    ShowFile::removeInterruptedWrites(path);
    m_show = new Show(path, this);
    m_stills = new StillUploader(m_atem, this);
    m_watch = new FireWatch(m_atem, m_rolavo,
                            {[this](quint16 id) { return name(id); },
                             [this](int index) { return auxName(index); }},
                            this);
    connect(m_watch, &FireWatch::settled, this, &AppModel::fireSettled);
    connect(m_watch, &FireWatch::changed, this, &AppModel::fireChanged);
    connect(m_watch, &FireWatch::warningChanged, this, &AppModel::fireOutcomeChanged);
    m_stills->setMemoryFile(dir + QStringLiteral("/stills.json"));
    m_asRun = new AsRunLog(dir, this);
    connect(this, &AppModel::fireSettled, m_asRun, &AsRunLog::append);
    connect(m_atem, &ATEMConnection::statusChanged, this, &AppModel::logConnection);
    m_go = new GoControl(this, this);

    // Views learn of changes the desk derives from what it owns.
    connect(m_atem, &ATEMConnection::sourcesChanged, this, &AppModel::namesChanged);
    connect(m_show, &Show::knownSourcesChanged, this, &AppModel::namesChanged);
    connect(m_show, &Show::sourceNamesChanged, this, &AppModel::namesChanged);
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                        &ATEMConnection::auxChanged})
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
    // The link calls back into the desk; it must not outlive it doing so. The watch
    // asks the desk for names while the link winds down.
    m_atem->setOnReady({});
    delete std::exchange(m_watch, nullptr);
}

void AppModel::mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    if (ShowFile::mergeRolavoTest(dir, mainPath))
        Preferences::adoptTestBuildSettings();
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
            const QList<ShowScene> order = m_show->showOrder();
            if (n > order.size())
                return;
            const bool result = fire(order.at(n - 1), {FireTrigger::Kind::start, {}});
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
            std::fprintf(stderr, "Startoption -connect: „%s“ ist keine gültige Adresse (IP-Adresse oder "
                                 "Gerätename, wahlweise mit Port, z. B. 192.168.10.240:9910) – nicht verbunden.\n",
                         host->toUtf8().constData());
            std::fflush(stderr);
        }
    } else if (m_show->lastHost()) {
        m_atem->connectTo(*m_show->lastHost());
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

// ---------------------------------------------------------------- names and icons

QList<ATEMSource> AppModel::catalog() const
{
    QList<ATEMSource> list;
    for (const ATEMSource &s : m_atem->sources())
        if (inCatalog(s.id))
            list.append(s);
    if (list.isEmpty())
        list = m_show->knownSources().isEmpty() ? defaultSources() : m_show->knownSources();
    std::stable_sort(list.begin(), list.end(),
                     [](const ATEMSource &a, const ATEMSource &b) { return a.id < b.id; });
    return list;
}

ATEMSource AppModel::source(quint16 id) const
{
    const auto it = m_atem->sources().constFind(id);
    if (it != m_atem->sources().constEnd())
        return *it;
    for (const ATEMSource &s : m_show->knownSources())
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
    const auto it = m_show->sourceNames().constFind(quint16(id));
    if (it != m_show->sourceNames().constEnd() && !trimBlanks(*it).isEmpty())
        return *it;
    const ATEMSource s = source(quint16(id));
    return s.longName.isEmpty() ? s.shortName : s.longName;
}

QString AppModel::auxName(int index) const
{
    const auto it = m_show->auxNames().constFind(index);
    if (it != m_show->auxNames().constEnd() && !trimBlanks(*it).isEmpty())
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
    const auto it = m_show->sourceNames().constFind(quint16(id));
    return iconFor({quint16(id), it != m_show->sourceNames().constEnd() ? *it : s.longName, s.shortName});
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

QString AppModel::sceneTitle(const QString &name, int number)
{
    return onlyBlanks(name) ? QStringLiteral("Szene %1").arg(number) : name;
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

QString AppModel::cueTitle(const ShowScene &scene) const
{
    if (!scene.rolavoCue)
        return {};
    for (const RolavoCue &cue : m_rolavo->cues())
        if (cue.id == *scene.rolavoCue)
            return cue.title;
    return scene.rolavoTitle.value_or(*scene.rolavoCue);
}

// ---------------------------------------------------------------- firing

int AppModel::showNumber(const QUuid &scene) const
{
    return m_show->showNumber(scene);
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
    result.fired = scene.hasCue()
                   || s == FireRecord::Switching::pending || s == FireRecord::Switching::confirmed;
    if (result.fired) {
        m_lastFired = scene.id;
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
    if (!m_lastFired)
        return std::nullopt;
    for (const ShowScene &s : m_show->scenes())
        if (s.id == *m_lastFired)
            return isLive(s) ? m_lastFired : std::nullopt;
    return std::nullopt;
}

bool AppModel::isLastFired(const ShowScene &scene) const
{
    return m_lastFired == scene.id && isLive(scene);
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
    return showsSwitching(scene.program, scene.aux, m_atem->program(), m_atem->aux());
}

void AppModel::mixerReady()
{
    QList<ATEMSource> known;
    for (const ATEMSource &s : m_atem->sources()) // a map: already sorted by id
        if (inCatalog(s.id))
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
    for (const ShowScene &s : m_show->scenes())
        if (isLive(s))
            ids.append(uuidText(s.id));
    return ids;
}

// ---------------------------------------------------------------- the switcher

void AppModel::connectTo(const QString &host)
{
    m_show->setLastHost(host);
    m_show->save();
    m_atem->connectTo(host);
}

void AppModel::disconnectMixer()
{
    m_atem->disconnect();
    m_show->setLastHost(std::nullopt);
    m_show->save();
}
