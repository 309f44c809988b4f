#pragma once

// The one central model of the program: it owns the switcher link, the discovery and
// the cue client, holds the show and the view settings, and offers every operation the
// views call. Main thread only. Published fields are properties that notify only when
// their value really changes; the C++ accessors give the typed values, the properties
// give forms QML can read (lists of maps, null for none).

#include "ShowScene.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>

class ATEMConnection;
class MixerDiscovery;
class RolavoClient;
class ShowWriter;
class EditHistory;

class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList scenes READ sceneList NOTIFY scenesChanged)
    Q_PROPERTY(QVariantList showOrder READ showOrderList NOTIFY scenesChanged)
    Q_PROPERTY(int gridRows READ gridRows NOTIFY scenesChanged)
    Q_PROPERTY(bool anySceneHasCue READ anySceneHasCue NOTIFY scenesChanged)
    Q_PROPERTY(QVariantMap auxNames READ auxNameMap NOTIFY auxNamesChanged)
    Q_PROPERTY(QVariantList knownSources READ knownSourceList NOTIFY knownSourcesChanged)
    Q_PROPERTY(int auxCount READ auxCount WRITE setAuxCount NOTIFY auxCountChanged)
    Q_PROPERTY(QVariantMap sourceNames READ sourceNameMap NOTIFY sourceNamesChanged)
    Q_PROPERTY(QVariant lastHost READ lastHostValue WRITE setLastHostValue NOTIFY lastHostChanged)
    Q_PROPERTY(QString page READ pageText WRITE setPageText NOTIFY pageChanged)
    Q_PROPERTY(double editorZoom READ editorZoom WRITE setEditorZoom NOTIFY editorZoomChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY editorZoomChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY editorZoomChanged)
    Q_PROPERTY(bool showButtonsOnly READ showButtonsOnly WRITE setShowButtonsOnly NOTIFY showButtonsOnlyChanged)
    Q_PROPERTY(int showColumns READ showColumns WRITE setShowColumns NOTIFY showColumnsChanged)
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY arrangingChanged)
    Q_PROPERTY(QVariant uploadError READ uploadErrorValue WRITE setUploadErrorValue NOTIFY uploadErrorChanged)
    // Set while the show cannot be written (German, for the window); empty otherwise.
    Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
    // Undo and redo of the operator's edits, with the names of the steps.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)
    // Everything that names or lists sources: one map per catalog entry with "id",
    // "longName", "shortName", "name" and "icon". Changes whenever a name may have.
    Q_PROPERTY(QVariantList catalog READ catalogList NOTIFY namesChanged)
    // Scene ids (text) that are on air / that can be fired now.
    Q_PROPERTY(QStringList liveSceneIds READ liveSceneIds NOTIFY firingChanged)
    Q_PROPERTY(QStringList fireableSceneIds READ fireableSceneIds NOTIFY firingChanged)
    Q_PROPERTY(QObject *atem READ atemObject CONSTANT)
    Q_PROPERTY(QObject *discovery READ discoveryObject CONSTANT)
    Q_PROPERTY(QObject *rolavo READ rolavoObject CONSTANT)
    Q_PROPERTY(QString fileURL READ fileURL CONSTANT)
    Q_PROPERTY(QVariantList showChoices READ showChoiceList CONSTANT)
    Q_PROPERTY(QStringList sceneIcons READ sceneIcons CONSTANT)

public:
    // Reads the preferences and the show file and starts everything (Bonjour browsing,
    // cue polling, the start options, the connection to the last switcher).
    explicit AppModel(QObject *parent = nullptr);
    // The same with a discovery made by the caller (tests give one with a fake Bonjour
    // backend); the model takes it over.
    explicit AppModel(MixerDiscovery *discovery, QObject *parent = nullptr);
    ~AppModel() override;

    // The most aux outputs a show file can ask for.
    static constexpr int maxAuxCount = 256;

    // The input list used when neither the switcher nor the show knows one.
    static const QList<ATEMSource> &defaultSources();
    // The sources a show tile's source menu offers, in this order.
    static const QList<quint16> &showChoices();
    // Whether a switcher source is one the editor offers.
    static bool inCatalog(quint16 id);

    // --- services (constant) ---
    ATEMConnection *atem() const { return m_atem; }
    MixerDiscovery *discovery() const { return m_discovery; }
    RolavoClient *rolavo() const { return m_rolavo; }
    QString fileURL() const { return m_fileURL; }
    bool loading() const { return m_loading; }

    // --- published fields ---
    const QList<ShowScene> &scenes() const { return m_scenes; }
    void setScenes(const QList<ShowScene> &scenes); // saves
    const QMap<int, QString> &auxNames() const { return m_auxNames; }
    void setAuxNames(const QMap<int, QString> &names); // saves
    const QList<ATEMSource> &knownSources() const { return m_knownSources; }
    void setKnownSources(const QList<ATEMSource> &sources);
    int auxCount() const { return m_auxCount; }
    void setAuxCount(int count);
    const QMap<quint16, QString> &sourceNames() const { return m_sourceNames; }
    void setSourceNames(const QMap<quint16, QString> &names); // saves
    std::optional<QString> lastHost() const { return m_lastHost; }
    void setLastHost(const std::optional<QString> &host); // saves
    Page page() const { return m_page; }
    void setPage(Page page);
    double editorZoom() const { return m_editorZoom; }
    void setEditorZoom(double zoom); // writes the preference
    bool showButtonsOnly() const { return m_showButtonsOnly; }
    void setShowButtonsOnly(bool on); // writes the preference
    int showColumns() const { return m_showColumns; }
    void setShowColumns(int columns); // normalises the grid and saves
    bool arranging() const { return m_arranging; }
    void setArranging(bool on);
    std::optional<QString> uploadError() const { return m_uploadError; }
    void setUploadError(const std::optional<QString> &error);

    // --- reading ---
    QList<ATEMSource> catalog() const;
    ATEMSource source(quint16 id) const;
    Q_INVOKABLE QString name(int id) const;
    Q_INVOKABLE QString auxName(int index) const;
    Q_INVOKABLE QString defaultAuxName(int index) const;
    Q_INVOKABLE QString icon(int id) const;
    static QString iconFor(const ATEMSource &source);
    QList<ShowScene> showOrder() const;
    int gridRows() const;
    std::optional<ShowScene> sceneAt(int col, int row) const;
    std::optional<ShowScene> scene(const QUuid &id) const;

    // --- changing ---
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
    // Replaces the scene with the same id (the editor's two-way binding); saves.
    void updateScene(const ShowScene &scene);
    Q_INVOKABLE void setAuxName(int index, const QString &name); // saves
    // Stores a name for a switcher input; none removes it. Saves.
    void setSourceName(quint16 id, const std::optional<QString> &name);

    // Zoom in or out by `delta` from `zoom`: to tenths, within 0.6 … 1.6.
    static double zoomStep(double zoom, double delta);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void resetZoom();
    bool canZoomIn() const { return m_editorZoom < 1.599; }
    bool canZoomOut() const { return m_editorZoom > 0.601; }

    // --- undo and redo ---
    // Every edit an operator makes is one step; see EditHistory.
    EditHistory *history() const { return m_history; }
    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // A text field got the focus: what is typed there now is one new step.
    Q_INVOKABLE void newFieldVisit();

    // --- firing and the switcher ---
    bool fire(const ShowScene &scene);
    bool canFire(const ShowScene &scene) const;
    bool isLive(const ShowScene &scene) const;
    void mixerReady();
    void setRoute(const QUuid &id, const QString &row, std::optional<quint16> source);
    QString rolavoTitle(const ShowScene &scene) const;

    // Converts an image file on a worker and puts it into the still that media player
    // `mp` shows now. Does nothing unless connected; a conversion failure lands in
    // uploadError.
    void uploadImage(const QString &path, int mp);

    // --- the show file ---
    void load();
    Q_INVOKABLE void save();
    // Saves on a thread of their own, in order, the last one always written (the
    // window turns this on: an edit then never waits for the disk). Off by default.
    void setSaveInBackground(bool on);
    // Returns once every save made so far is on disk.
    void flushSaves();
    // Set while the last save failed; saving is tried again every saveRetryMs.
    std::optional<QString> saveError() const { return m_saveError; }
    QString saveErrorText() const { return m_saveError.value_or(QString()); }
    static constexpr int saveRetryMs = 3000;
    static void mergeRolavoTest(const QString &dir, const QString &mainPath);

    // --- the same for QML (scene ids as text, sources as ints, none as null) ---
    QVariantList sceneList() const;
    QVariantList showOrderList() const;
    bool anySceneHasCue() const;
    QVariantMap auxNameMap() const;
    QVariantList knownSourceList() const;
    QVariantMap sourceNameMap() const;
    QVariant lastHostValue() const;
    void setLastHostValue(const QVariant &host);
    QString pageText() const { return toText(m_page); }
    void setPageText(const QString &page);
    QVariant uploadErrorValue() const;
    void setUploadErrorValue(const QVariant &error);
    QVariantList catalogList() const;
    QStringList liveSceneIds() const;
    QStringList fireableSceneIds() const;
    QObject *atemObject() const;
    QObject *discoveryObject() const;
    QObject *rolavoObject() const;
    static QVariantList showChoiceList();
    static QStringList sceneIcons();
    static QVariantMap sceneToVariant(const ShowScene &scene);
    // Fields missing from the map keep the values of `base`.
    static ShowScene sceneFromVariant(const QVariantMap &map, const ShowScene &base = {});

    Q_INVOKABLE QVariant sceneById(const QString &id) const;
    Q_INVOKABLE QVariant sceneAtCell(int col, int row) const;
    Q_INVOKABLE void updateSceneMap(const QVariantMap &scene);
    Q_INVOKABLE void duplicateScene(const QString &id);
    Q_INVOKABLE void moveBy(const QString &id, int by);
    Q_INVOKABLE void deleteSceneById(const QString &id);
    Q_INVOKABLE void moveSceneBefore(const QString &id, const QString &before);
    Q_INVOKABLE void placeScene(const QString &id, int col, int row);
    Q_INVOKABLE bool fireScene(const QString &id);
    Q_INVOKABLE bool canFireScene(const QString &id) const;
    Q_INVOKABLE bool isLiveScene(const QString &id) const;
    Q_INVOKABLE void setRouteValue(const QString &id, const QString &row, const QVariant &source);
    Q_INVOKABLE QString rolavoTitleOf(const QString &id) const;
    Q_INVOKABLE void setSourceNameValue(int id, const QVariant &name);
    // Accepts a local path or a file URL.
    Q_INVOKABLE void uploadImageFile(const QVariant &file, int mp);
    Q_INVOKABLE QColor paletteColor(int index) const;

signals:
    void scenesChanged();
    void auxNamesChanged();
    void knownSourcesChanged();
    void auxCountChanged();
    void sourceNamesChanged();
    void lastHostChanged();
    void pageChanged();
    void editorZoomChanged();
    void showButtonsOnlyChanged();
    void showColumnsChanged();
    void arrangingChanged();
    void uploadErrorChanged();
    void saveErrorChanged();
    void historyChanged();
    void namesChanged();
    void firingChanged();

private:
    void construct();
    void applyStartOptions();
    // The index of the scene with that id, or -1.
    qsizetype indexOf(const QUuid &id) const;
    void setZoomStep(double delta);
    void savedAs(bool ok);

    ATEMConnection *m_atem = nullptr;
    MixerDiscovery *m_discovery = nullptr;
    RolavoClient *m_rolavo = nullptr;

    QList<ShowScene> m_scenes;
    QMap<int, QString> m_auxNames;
    QList<ATEMSource> m_knownSources;
    int m_auxCount = 4;
    QMap<quint16, QString> m_sourceNames;
    std::optional<QString> m_lastHost;
    Page m_page = Page::editor;
    double m_editorZoom = 1.0;
    bool m_showButtonsOnly = false;
    int m_showColumns = 4;
    bool m_arranging = false;
    std::optional<QString> m_uploadError;

    bool m_loading = true;
    QString m_fileURL;
    // A damaged show file whose backup copy failed: the file is not replaced until a
    // backup of it has been made.
    bool m_backupPending = false;
    ShowWriter *m_writer = nullptr;
    EditHistory *m_history = nullptr;
    std::optional<QString> m_saveError;
    QTimer m_saveRetry;
};
