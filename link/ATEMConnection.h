#pragma once

// The link to one switcher: a QObject on the main thread whose published fields are
// properties, and a worker on its own thread (the connection's serial queue) that owns
// the UDP socket, the 50 ms timer and the protocol core. The two talk only by queued
// calls carrying value snapshots.

#include "LinkCore.h"
#include "SwitcherState.h"

#include <QDateTime>
#include <QObject>
#include <QSize>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <functional>
#include <optional>

class ATEMLinkWorker;

class ATEMConnection : public QObject
{
    Q_OBJECT
    // The switcher's address, for the mixer button's tooltip; everything else the
    // window shows about the link goes through typed presenters and the desk's board.
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)

public:
    using Status = LinkStatus;
    enum StatusKind {
        Failed = LinkStatus::failed,
        Idle = LinkStatus::idle,
        Connecting = LinkStatus::connecting,
        Connected = LinkStatus::connected
    };
    Q_ENUM(StatusKind)

    explicit ATEMConnection(QObject *parent = nullptr, LinkCore::Random random = {});
    ~ATEMConnection() override;

    // Published state (main thread).
    Status status() const { return m_status; }
    int statusKind() const { return m_status.kind; }
    QString statusText() const { return m_status.text; }
    QString host() const { return m_host; }
    QString productName() const { return m_productName; }
    QString version() const { return m_version; }
    const SourceMap &sources() const { return m_sources; }
    std::optional<quint16> program() const { return m_program; }
    std::optional<quint16> preview() const { return m_preview; }
    const AuxMap &aux() const { return m_aux; }
    const StillMap &mpStill() const { return m_mpStill; }
    int stillCount() const { return m_stillCount; }
    // The still slots the switcher has described (in its state dump and after each
    // change); a slot not described holds nothing.
    const StillPool &stillPool() const { return m_stillPool; }
    std::optional<int> videoMode() const { return m_videoMode; }
    std::optional<double> uploadProgress() const { return m_uploadProgress; }
    std::optional<QString> uploadMessage() const { return m_uploadMessage; }
    bool uploadFailed() const { return m_uploadFailed; }
    // A command sent to the switcher has waited half a second or more for its
    // acknowledgement: the switcher has stopped answering (the link notices it is gone
    // only after 5 s of silence).
    bool unanswered() const { return m_unanswered; }
    // When the switcher was last heard, once the link gave it up for silence; invalid
    // before that. Set before statusChanged.
    QDateTime lastHeard() const { return m_lastHeard; }
    // The steady-clock time (ms since the clock's epoch) at which a datagram from the
    // switcher last came, reported at most every 50 ms (signal heard); 0 before any.
    qint64 heardAt() const { return m_heardAt; }
    QSize videoPixelSize() const { return switcher::videoPixelSize(m_videoMode); }

    // The same fields in forms QML can read (null for none).

    // Trims the text; an empty result does nothing. Replaces any running session.
    Q_INVOKABLE void connectTo(const QString &host);
    // Stops all activity; program, preview and aux are cleared, the rest kept.
    // (Hides QObject::disconnect inside this class; call that one qualified.)
    Q_INVOKABLE void disconnect();

    // False (nothing sent) unless connected and the whole list fits one packet.
    bool send(const wire::Commands &commands);
    // One switching request: aux routes (ascending), then a cut or a mix. False when
    // not connected or when the commands do not fit one packet (about 170 aux routes).
    // The whole list travels in one packet.
    bool perform(std::optional<quint16> program, SceneTransition transition, const QMap<int, quint16> &aux);
    // Puts a source on preview only (what comes next, for the multiviewer). False when
    // not connected.
    bool setPreview(quint16 source);
    // Starts a media-pool transfer; false (nothing published) unless connected. `mode`
    // is the transfer mode announced to the switcher: 0 or anything outside 1...65535
    // means 1.
    bool uploadStill(const QByteArray &data, const QByteArray &hash, int slot, const QString &name, int mode = 1);

    // Datagrams sent so far by the link, resends and probes among them (any thread).
    LinkCore::Counters counters() const
    {
        return {m_datagrams.load(std::memory_order_relaxed), m_resends.load(std::memory_order_relaxed),
                m_probes.load(std::memory_order_relaxed)};
    }

    // Runs on the main thread each time the status turns connected.
    void setOnReady(std::function<void()> onReady) { m_onReady = std::move(onReady); }
    // Diagnostic lines; called on the connection's worker thread. Empty to remove.
    void setLog(std::function<void(const QString &)> log);

signals:
    void statusChanged();
    void hostChanged();
    void productNameChanged();
    void versionChanged();
    void sourcesChanged();
    void programChanged();
    void previewChanged();
    void auxChanged();
    void mpStillChanged();
    void stillCountChanged();
    void stillPoolChanged();
    void videoModeChanged();
    void uploadProgressChanged();
    void uploadMessageChanged();
    void uploadFailedChanged();
    void unansweredChanged();
    void heard();
    void ready(); // alongside onReady, for views

private:
    friend class ATEMLinkWorker;
    // Main-thread side of the worker's events.
    void applyEvents(quint64 generation, const std::vector<LinkCore::Event> &events);
    void publish(const SwitcherState &state);
    void setStatus(const Status &status);
    void setUnanswered(bool unanswered);
    void applyUpload(const UploadUpdate &update);
    template <typename F>
    void onWorker(F &&f);

    QThread m_thread;
    std::atomic<quint64> m_datagrams{0}, m_resends{0}, m_probes{0}; // written by the worker
    ATEMLinkWorker *m_worker = nullptr;
    bool m_wanted = false; // a connection is wanted (main thread's view)
    bool m_unanswered = false;
    QDateTime m_lastHeard;
    qint64 m_heardAt = 0;
    quint64 m_generation = 0; // bumped by connectTo()/disconnect()

    Status m_status;
    QString m_host;
    QString m_productName;
    QString m_version;
    SourceMap m_sources;
    std::optional<quint16> m_program;
    std::optional<quint16> m_preview;
    AuxMap m_aux;
    StillMap m_mpStill;
    int m_stillCount = 0;
    StillPool m_stillPool;
    std::optional<int> m_videoMode;
    std::optional<double> m_uploadProgress;
    std::optional<QString> m_uploadMessage;
    bool m_uploadFailed = false;

    std::function<void()> m_onReady;
};
