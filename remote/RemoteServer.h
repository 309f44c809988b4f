#pragma once

// The control interface: button panels, foot switches and scripts list the show's
// scenes, fire them as a key press does and follow the tally, over HTTP and a WebSocket
// (/api/events) on one port. Off unless a port is set; on 127.0.0.1 and ::1 unless
// another address is named, and then only with a token. The connections are read on a
// thread of their own (ControlListener); each complete request comes here, to the main
// thread, where RemoteRoutes' rules decide it and the answer is read from the desk.
// No answer waits for anything.

#include "ControlListener.h"
#include "FireRecord.h"
#include "RemoteRoutes.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AppModel;
struct ShowScene;

class RemoteServer : public QObject
{
    Q_OBJECT
    // "Fernsteuerung: 127.0.0.1:8765" while on, a German reason when it could not be
    // switched on, empty while off.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)

public:
    // Connections reading or answering a request at once; beyond them 503.
    static constexpr int maxConnections = 8;
    // Open event streams, beside the request slots: tally readers never lock out fires.
    static constexpr int maxEventStreams = 16;
    // What a 503 tells the client to wait, in seconds.
    static constexpr int retryAfterSeconds = 1;
    // A request must have arrived complete within this.
    static constexpr int requestDeadlineMs = 10000;
    // Shows up to this many scenes list every scene in each tally message.
    static constexpr int fullTallyLimit = 1000;
    // An event stream whose reader has fallen this far behind is closed.
    static constexpr qint64 maxEventBacklog = 256 * 1024;

    struct Settings
    {
        QString port;     // as typed; blank or "0" is off
        QString address;  // blank (or localhost) is 127.0.0.1 and ::1
        QByteArray token; // blank is none
        // The preferences file; while a token is set it is kept readable by its owner only.
        QString file;
        static Settings fromPreferences();
    };

    explicit RemoteServer(AppModel *model, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Stops what ran and listens as the settings say, or stays off and says why in
    // statusText. True while listening.
    bool start(const Settings &settings);
    void stop();

    QString statusText() const { return m_statusText; }
    bool failed() const { return m_failed; }
    // The port listened on; 0 while off.
    quint16 port() const;
    int eventClients() const { return int(m_clients.size()); }

    // A token to put into controlToken: 32 random URL-safe characters (192 bits), the
    // same in every client's encoding.
    Q_INVOKABLE static QString generateToken();

    // What the addresses answer (also for the tests).
    QJsonArray scenesJson() const;
    QJsonObject stateJson() const;
    QJsonObject tallyJson() const;

signals:
    void statusChanged();

private:
    struct Reply
    {
        int status = 200;
        QJsonDocument body;
        QByteArray allow;
        bool challenge = false;
        bool retryLater = false;
    };

    void setStatus(const QString &text, bool failed);
    Reply answer(const remote::Route &route, const QString &client);
    // A fire from the show panel's own page is the as-run log's "Tablet".
    Reply fire(const ShowScene &scene, int number, const QString &client, bool fromPanel);
    void answerPanel(quint64 id, const QString &name);
    void showChanged();
    Reply go();
    Reply step(bool forward);
    // The running order (show numbers) and "Als Nächstes" (null at the end).
    void addRunningOrder(QJsonObject &o, bool withOrder) const;
    QJsonObject fireJson(const FireRecord &record) const;
    void fireChanged(const FireRecord &record);
    void respond(const ControlListener::Incoming &incoming);
    void openEvents(quint64 id, const QByteArray &key);
    void tallyMaybeChanged();
    void sendAll(const QByteArray &message);

    AppModel *m_model;
    std::unique_ptr<ControlListener> m_listener;
    quint16 m_port = 0;
    remote::Access m_access;
    QString m_statusText;
    bool m_failed = false;
    QList<quint64> m_clients; // open event streams
    QByteArray m_lastTally;
    QTimer m_tallyTimer;
    QTimer m_showTimer;
};
