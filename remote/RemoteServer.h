#pragma once

// The control interface: button panels, foot switches and scripts list the show's
// scenes, fire them as a key press does and follow the tally, over HTTP and a WebSocket
// (/api/events) on one port. Off unless a port is set; on 127.0.0.1 unless another
// address is named, and then only with a token. The request rules are RemoteRoutes';
// this class listens, keeps the connections few and short, and answers from the desk.
// Main thread only; no answer waits for anything.

#include "FireRecord.h"
#include "RemoteRoutes.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class AppModel;
class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class QWebSocket;
struct ShowScene;

class RemoteServer : public QObject
{
    Q_OBJECT
    // "Fernsteuerung: 127.0.0.1:8765" while on, a German reason when it could not be
    // switched on, empty while off.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)

public:
    // Open connections at once, HTTP and event streams together.
    static constexpr int maxConnections = 8;
    // A request must have arrived complete within this.
    static constexpr int requestDeadlineMs = 10000;
    // An event stream whose reader has fallen this far behind is closed.
    static constexpr qint64 maxEventBacklog = 256 * 1024;

    struct Settings
    {
        QString port;     // as typed; blank or "0" is off
        QString address;  // blank is 127.0.0.1
        QByteArray token; // blank is none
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
    };

    void setStatus(const QString &text, bool failed);
    Reply answer(const remote::Route &route, const QString &client);
    Reply fire(const ShowScene &scene, int number, const QString &client);
    QJsonObject fireJson(const FireRecord &record) const;
    void fireChanged(const FireRecord &record);
    void respond(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void takeEventClients();
    void tallyMaybeChanged();
    void send(QWebSocket *client, const QByteArray &message);

    AppModel *m_model;
    QHttpServer *m_http = nullptr;
    remote::Access m_access;
    QString m_statusText;
    bool m_failed = false;
    QList<QWebSocket *> m_clients;
    QByteArray m_lastTally;
    QTimer m_tallyTimer;
};
