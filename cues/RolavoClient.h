#pragma once

// The client of the cue application's small HTTP interface. Lives on the main thread;
// it polls "/api/status" (and "/api/cues" when due) on each tick() and starts cues with
// play(). Published fields are properties whose signals fire only when a value really
// changes, so views bound to them are not woken once a second for nothing.

#include "RolavoCue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class RolavoClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QVariantList cues READ cueList NOTIFY cuesChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QVariant onAirTitle READ onAirTitleValue NOTIFY onAirTitleChanged)
    Q_PROPERTY(QVariant onAirCueID READ onAirCueIDValue NOTIFY onAirCueIDChanged)
    Q_PROPERTY(QVariant onAirBlockID READ onAirBlockIDValue NOTIFY onAirBlockIDChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QVariant message READ messageValue NOTIFY messageChanged)

public:
    static constexpr int idleTimeoutMs = 2000;  // no data for this long ends a request
    static constexpr int totalTimeoutMs = 3000; // no request lives longer than this
    static constexpr int pollIntervalMs = 1000;
    // A body beyond this is dropped unread (the answer still counts as an answer, with
    // an empty body): loopback can deliver gigabytes within the 3 s limit.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;
    // Bodies up to this size are decoded in place; larger ones on a worker thread, so
    // a list of thousands of cues never holds up the window.
    static constexpr qint64 inlineDecodeBytes = 64 * 1024;
    static constexpr qint64 readSliceBytes = 256 * 1024;

    // The cue application's usual address on the operator's own machine.
    static QString defaultHost() { return QStringLiteral("127.0.0.1:8090"); }

    // Starts with the given address; nothing is polled until tick() or startPolling().
    explicit RolavoClient(const QString &host = defaultHost(), QObject *parent = nullptr);
    ~RolavoClient() override;

    QString host() const { return m_host; }
    // The operator's choice: announces it as hostChosen (for the owner to keep), then
    // empties the cue list, goes offline and polls at once. Does all of that even for
    // the same text: it is the operator's "try again".
    void setHost(const QString &host);
    // The same for this run only, without hostChosen (the practice switcher's cue
    // stand-in, which must not outlast a crash).
    void setHostForNow(const QString &host);

    const QList<RolavoCue> &cues() const { return m_cues; }
    QVariantList cueList() const { return m_cueList; }
    bool online() const { return m_online; }
    std::optional<QString> onAirTitle() const { return m_onAirTitle; }
    std::optional<QString> onAirCueID() const { return m_onAirCueID; }
    std::optional<QString> onAirBlockID() const { return m_onAirBlockID; }
    QString state() const { return m_state; }
    std::optional<QString> message() const { return m_message; }

    // The optional fields for QML (null for none).
    QVariant onAirTitleValue() const;
    QVariant onAirCueIDValue() const;
    QVariant onAirBlockIDValue() const;
    QVariant messageValue() const;

    // Polls started so far, and whether one is under way (not published).
    int ticks() const { return m_ticks; }
    bool busy() const { return m_busy; }
    // Cue list bodies actually decoded so far; a body byte-identical to the last one
    // is not decoded again (not published).
    int cueListDecodes() const { return m_cueListDecodes; }
    QTimer *timer() const { return m_timer; }

    // One poll; does nothing while the previous one is still under way.
    Q_INVOKABLE void tick();
    // Polls once now and then every second, unless polling already runs.
    void startPolling();
    // Asks the cue application to start a cue. The outcome arrives as `message`
    // (and a poll) and as playFinished; the caller does not wait for it. Start
    // requests go out one at a time in the order asked, so the cue asked for last is
    // the one that plays; one asked for while another is on its way waits, and a
    // newer one takes its place (that one is then never sent).
    Q_INVOKABLE void play(const QString &id);
    // True while online when the id is the cue or the block on air.
    bool isOnAir(const std::optional<QString> &id) const;
    Q_INVOKABLE bool isOnAirValue(const QVariant &id) const;
    // The full request address for a path on the current host, or none when the host
    // is empty or does not make a valid address.
    std::optional<QUrl> url(const QString &path) const { return urlFor(m_host, path); }
    static std::optional<QUrl> urlFor(const QString &host, const QString &path);

    // The path of the start request for a cue id. The id is one path segment,
    // percent-encoded, so an id with "/", "?" or "#" cannot reach another path or a
    // query; letters, digits, "-", "_", "." and "~" stay as they are. None for the
    // ids "." and "..", which no address can carry as a segment.
    static std::optional<QString> playPath(const QString &id);

signals:
    void hostChanged();
    // setHost() was called: the address to use again at the next start.
    void hostChosen(const QString &host);
    void cuesChanged();
    void onlineChanged();
    void onAirTitleChanged();
    void onAirCueIDChanged();
    void onAirBlockIDChanged();
    void stateChanged();
    void messageChanged();
    // A start request has ended: `failure` is empty when the cue application took it,
    // else the German reason ("Rolavo nicht erreichbar", "Rolavo lehnt ab (HTTP 404)").
    void playFinished(const QString &id, const QString &failure);

private:
    struct Answer
    {
        bool failed = true; // no HTTP answer: refused, timed out, broken
        int status = 0;
        QByteArray body;
    };
    using Continuation = std::function<void(const Answer &)>;

    // The outcome of decoding one cue list body, made off the main thread when large.
    struct CueListResult
    {
        bool readable = false;
        bool changed = false;  // differs from the list it was compared with
        QList<RolavoCue> cues; // filled only when changed
        QVariantList cueList;  // the same for QML
    };

    // Requests of a poll carry the generation they were started in; a continuation of
    // an older generation (the host changed since) changes nothing.
    void get(const QUrl &url, Continuation done, bool poll = false);
    void fetchCues(bool fetch);
    void applyStatus(const QByteArray &body);
    void applyCueList(const QByteArray &body, const CueListResult &result);
    void finishCueList(bool readable);
    void pollFailed();
    void sendPlay(const QString &id);
    void playDone(const QString &id, const QString &failure);
    void abandonPoll();
    static CueListResult decodeCues(const QByteArray &body, const QList<RolavoCue> &current);

    void setCues(const QList<RolavoCue> &cues);
    void setOnline(bool online);
    void setState(const QString &state);
    void setOnAirTitle(const std::optional<QString> &v);
    void setOnAirCueID(const std::optional<QString> &v);
    void setOnAirBlockID(const std::optional<QString> &v);
    void setMessage(const std::optional<QString> &v);
    QString unreachableMessage() const;

    QNetworkAccessManager *m_session = nullptr;
    QPointer<QTimer> m_timer;
    int m_ticks = 0;
    bool m_busy = false;
    quint64 m_generation = 0;                     // raised by every host change
    QList<QPointer<QNetworkReply>> m_pollReplies; // requests of the poll under way
    int m_cueListDecodes = 0;
    bool m_playing = false;            // a start request is on its way
    std::optional<QString> m_nextPlay; // the one to send when it has ended
    // The last cue list body decoded for this host and whether it was readable; none
    // before the first.
    QByteArray m_lastCuesBody;
    std::optional<bool> m_lastCuesReadable;

    QString m_host;
    QList<RolavoCue> m_cues;
    QVariantList m_cueList; // m_cues for QML, rebuilt only when the list changes
    bool m_online = false;
    std::optional<QString> m_onAirTitle;
    std::optional<QString> m_onAirCueID;
    std::optional<QString> m_onAirBlockID;
    QString m_state;
    std::optional<QString> m_message;
};
