#pragma once

// The desk: the program's control layer. It owns the switcher link, the switcher
// discovery, the cue client, the show and the still uploader, reads the preferences and
// hands their values down, and does what needs more than one of them: firing a scene,
// whether a scene can fire or is on air, the names and icons of sources (the switcher's
// names over the show's), bringing a newly connected switcher's inputs into the show,
// and the start options. Main thread only.

#include "ATEMConnection.h"
#include "AsRunLog.h"
#include "FireRecord.h"
#include "FireWatch.h"
#include "LinkView.h"
#include "MixerDiscovery.h"
#include "RolavoClient.h"
#include "SceneBoard.h"
#include "Show.h"
#include "ShowScene.h"
#include "SourceCatalog.h"
#include "StillUploader.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class GoControl;

class AppModel : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("GoControl.h")
    Q_PROPERTY(Show *show READ show CONSTANT)
    Q_PROPERTY(ATEMConnection *atem READ atem CONSTANT)
    Q_PROPERTY(MixerDiscovery *discovery READ discovery CONSTANT)
    Q_PROPERTY(RolavoClient *rolavo READ rolavo CONSTANT)
    Q_PROPERTY(StillUploader *stills READ stills CONSTANT)
    Q_PROPERTY(AsRunLog *asRun READ asRun CONSTANT)
    Q_PROPERTY(LinkView *link READ link CONSTANT)
    Q_PROPERTY(GoControl *go READ go CONSTANT)

public:
    // Reads the preferences and the show file and starts everything (Bonjour browsing,
    // cue polling, the start options, the connection to the last switcher).
    explicit AppModel(QObject *parent = nullptr);
    // The same with a discovery made by the caller (tests give one with a fake Bonjour
    // backend); the model takes it over.
    explicit AppModel(MixerDiscovery *discovery, QObject *parent = nullptr);
    ~AppModel() override;

    // The input list used when neither the switcher nor the show knows one.
    static const QList<ATEMSource> &defaultSources() { return SourceCatalog::defaultSources(); }
    // The sources a show tile's source menu offers, in this order.
    static const QList<quint16> &showChoices() { return SourceCatalog::showChoices(); }
    // Whether a switcher source is one the editor offers.
    static bool inCatalog(quint16 id) { return SourceCatalog::offers(id); }
    // The folder of show.json and the desk's other files (XDG_DATA_HOME/KALOMIR Orvella).
    static QString dataFolder();
    // Starts reading the show file on a thread of its own, for the next model made
    // here: a large show is then read while the window's files load.
    static void preloadShow();
    // A test build's show and settings, taken over once into the real ones (true: it
    // took them over now).
    static bool mergeRolavoTest(const QString &dir, const QString &mainPath);

    // --- what the desk owns ---
    Show *show() const { return m_show; }
    ATEMConnection *atem() const { return m_atem; }
    MixerDiscovery *discovery() const { return m_discovery; }
    RolavoClient *rolavo() const { return m_rolavo; }
    StillUploader *stills() const { return m_stills; }
    FireWatch *fireWatch() const { return m_watch; }
    // The as-run log: a line for every settled fire.
    AsRunLog *asRun() const { return m_asRun; }
    // GO and the running order's pointer.
    GoControl *go() const { return m_go; }

    // --- what views and the control interface read ---
    // Names and symbols of sources and outputs.
    const SourceCatalog *sources() const { return m_catalog; }
    // Each scene as it is shown: number, title, can fire, live, last fired, notes, routes.
    const SceneBoard *board() const { return m_board; }
    // The switcher link as it is told: connected, lost, what it showed.
    LinkView *link() const { return m_link; }

    // --- names and icons: the switcher's, else the show's, else the defaults ---
    QList<ATEMSource> catalog() const { return m_catalog->list(); }
    ATEMSource source(quint16 id) const { return m_catalog->source(id); }
    QString name(int id) const { return m_catalog->name(id); }
    QString auxName(int index) const { return m_catalog->auxName(index); }
    QString defaultAuxName(int index) const { return m_catalog->defaultAuxName(index); }
    QString icon(int id) const { return m_catalog->icon(id); }
    static QString iconFor(const ATEMSource &source) { return SourceCatalog::iconFor(source); }
    // A scene's title: its name, or "Szene N" (N from 1) when the name is only blanks.
    static QString sceneTitle(const QString &name, int number);
    // The cue's label from the cue list, else the title stored with the scene.
    QString rolavoTitle(const ShowScene &scene) const;
    // The cue's own title, without the list's numbering: the list's, else the one stored
    // with the scene, else its id; empty for a scene without a cue.
    QString cueTitle(const ShowScene &scene) const;

    // --- firing ---
    // What a press did at once: whether anything went out, its parts as they stand
    // (the outcomes follow as fireChanged), and the note the window shows for it.
    struct Press
    {
        bool fired = false;
        FireRecord record;
        QString note; // German; empty when there is nothing to say at once
    };
    // Starts the scene's cue, then sends its switching.
    Press press(const ShowScene &scene, const FireTrigger &trigger = {});
    // The same; false when nothing went out (then fireRefused says so).
    bool fire(const ShowScene &scene, const FireTrigger &trigger = {});
    // The tile's note on the last fire of this scene, in German (failures, waiting for
    // the switcher, late takes, cue only); empty when there is nothing to say or it was
    // not the last fire.
    QString fireWarning(const QUuid &scene) const;
    // How that note is shown.
    FireWatch::Tone fireTone(const QUuid &scene) const;
    // The scene fired last, while it is still on air.
    bool isLastFired(const ShowScene &scene) const;
    std::optional<QUuid> lastFired() const;
    // The scene's position in the show order, from 1; 0 when it is not in it.
    int showNumber(const QUuid &scene) const;
    bool canFire(const ShowScene &scene) const;
    bool isLive(const ShowScene &scene) const;
    // Scene ids (text) that are on air now.
    QStringList liveSceneIds() const;
    // A switcher's first full state: its inputs and aux count go into the show.
    void mixerReady();

    // --- the switcher ---
    // Connects to `host` and keeps it as the show's last switcher.
    void connectTo(const QString &host);
    // Ends the connection; the show then names no last switcher.
    void disconnectMixer();

signals:
    // Whatever names or lists sources may have changed.
    void namesChanged();
    // Whatever can fire or is live may have changed.
    void firingChanged();
    // A fire was asked for but nothing could go out ("Nicht verbunden – Szene 3 nicht
    // geschaltet"); for a brief note in the window.
    void fireRefused(const QString &message);
    // A press that starts only part of the scene ("Nur Cue – Mischer nicht verbunden").
    void fireNoted(const QString &message);
    // A line for the as-run log: once per fire when both its parts have an outcome,
    // and once more for a take that lands after it was said not to be taken.
    void fireSettled(const FireRecord &record);
    // Something about a fire changed (its parts, its note).
    void fireChanged(const FireRecord &record);
    // fireWarning() may now answer differently for some scene.
    void fireOutcomeChanged();
    // A press sent something out (from any way in); the running order follows it.
    void sceneFired(const QUuid &scene);

private:
    void applyStartOptions();
    void logConnection();

    Show *m_show = nullptr;
    ATEMConnection *m_atem = nullptr;
    MixerDiscovery *m_discovery = nullptr;
    RolavoClient *m_rolavo = nullptr;
    StillUploader *m_stills = nullptr;
    FireWatch *m_watch = nullptr;
    AsRunLog *m_asRun = nullptr;
    SourceCatalog *m_catalog = nullptr;
    SceneBoard *m_board = nullptr;
    LinkView *m_link = nullptr;
    GoControl *m_go = nullptr;
    // The last switcher the as-run log saw connected, and whether it still is.
    QString m_loggedHost;
    bool m_loggedConnected = false;
};
