#pragma once

// The OSC way in: show-control tools, tablet layouts and lighting desks fire scenes as a
// key press does and get the tally back. Off unless a port is set; on loopback unless
// oscAllow names other senders, and never taking a datagram from a sender outside that
// list, since OSC has no login. The socket and the parsing (OscRules, liblo) run on a
// thread of their own; what a datagram asks for comes to the main thread by a queued
// call, and the desk is only ever touched here.

#include "OscRules.h"
#include "PressBounce.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

class AppModel;
class OscReceiver;

class OscServer : public QObject
{
    Q_OBJECT
    // "OSC: 127.0.0.1:9000 · ohne Anmeldung, nur von diesem Rechner" while on, a German
    // reason when it could not be switched on, empty while off.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)

public:
    struct Settings
    {
        QString port;     // as typed; blank or "0" is off
        QString allow;    // addresses and subnets; blank is this machine only
        QString feedback; // fixed tally targets, "host:port,…"
        static Settings fromPreferences();
    };

    explicit OscServer(AppModel *model, QObject *parent = nullptr);
    ~OscServer() override;

    // Stops what ran and listens as the settings say, or stays off and says why in
    // statusText. True while listening.
    bool start(const Settings &settings);
    void stop();

    QString statusText() const { return m_statusText; }
    bool failed() const { return m_failed; }
    quint16 port() const { return m_port; } // 0 while off
    int subscribers() const { return m_subscribers.size(); }
    // What a registered sender is told now.
    osc::Tally tally() const;

signals:
    void statusChanged();

private:
    friend class OscReceiver;

    void setStatus(const QString &text, bool failed);
    // From the receive thread: one datagram's commands, from an allowed sender.
    void handle(const QList<osc::Command> &commands, const QHostAddress &sender, quint16 senderPort);
    void press(const osc::Command &command, const QString &sender);
    void subscribe(const osc::Target &target);
    void refused(const QString &reason);
    void tallyMaybeChanged();
    void send(const QList<QByteArray> &messages, const QList<osc::Target> &targets);

    AppModel *m_model;
    QThread m_thread;
    OscReceiver *m_receiver = nullptr; // lives on m_thread
    quint16 m_port = 0;
    QString m_statusText;
    bool m_failed = false;

    QElapsedTimer m_clock;
    PressBounce m_bounce; // per sender and address
    osc::DropLog m_refusals;
    osc::Subscribers m_subscribers;
    QList<osc::Target> m_feedback;
    osc::Tally m_sent;
    QTimer m_tallyTimer;
    QTimer m_expiry;
};
