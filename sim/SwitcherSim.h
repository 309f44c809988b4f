#pragma once

// The switcher side of the UDP control protocol: sessions for several clients at once,
// the initial state dump, switching (cut, preview, mix, aux), the still pool, and
// switches for faults (loss, duplicates, reordering, refusal, silence, missing acks, a
// held pool, transfer errors). State changes go to every connected client.

#include "MediaPool.h"
#include "SimConfig.h"
#include "SimSession.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <map>
#include <memory>

class SwitcherSim : public QObject
{
    Q_OBJECT
public:
    explicit SwitcherSim(QObject *parent = nullptr);
    ~SwitcherSim() override;

    static void addOptions(QCommandLineParser &parser);
    // Reads the options, loads the state and binds the socket; false with `error` set
    // when an option is invalid or the address cannot be bound.
    bool start(const QCommandLineParser &parser, QString *error);
    QString listenAddress() const; // the bound address and port, "127.0.0.1:9910"

private:
    struct Settings
    {
        QHostAddress address = QHostAddress::LocalHost;
        quint16 port = 9910;
        int maxClients = 4;
        double loss = 0;
        double lossIn = 0;  // only what clients send
        double lossOut = 0; // only what we send
        double dup = 0;
        double reorder = 0;
        bool noAck = false;
        qint64 silentAfterMs = -1;
        bool refuseAll = false;
        int mixMs = 400;
        qint64 clientTimeoutMs = 6000;
        QString stillDir;
        bool trace = false;
    };

    struct Client
    {
        QHostAddress address;
        quint16 port = 0;
        int serial = 0; // stable identity for the pool lock
        QString label;  // "127.0.0.1:50123"
        SimSession session;
    };

    // A datagram held back by the reorder fault, either way.
    struct Delayed
    {
        bool outgoing = false;
        QHostAddress address;
        quint16 port = 0;
        QByteArray bytes;
        qint64 due = 0;
    };

    void readPending();
    void flushDelayed(bool outgoing, const QHostAddress &address, quint16 port, bool onlyDue);
    void write(const QHostAddress &to, quint16 port, const QByteArray &datagram);
    void handleDatagram(const QHostAddress &from, quint16 port, const QByteArray &bytes);
    void handleHello(const QString &key, const QHostAddress &from, quint16 port, quint16 sid);
    void handleBlocks(Client &client, const QByteArray &packet, int end);
    void handleCommand(Client &client, const QByteArray &code, const QByteArray &body, wire::Commands &changes,
                       wire::Commands &replies);
    void startMix(wire::Commands &changes);
    void finishMix();
    void tick();
    void dropClient(const QString &key, const QString &why);

    void sendReliable(Client &client, const wire::Commands &commands);
    void broadcast(const wire::Commands &commands);
    void sendDump(Client &client);
    void send(const QHostAddress &to, quint16 port, const QByteArray &datagram);
    void storeStill(const MediaPool::Stored &still);

    wire::Command programBlock() const;
    wire::Command previewBlock() const;
    wire::Command auxBlock(int aux) const;
    wire::Command transitionBlock(bool running) const;

    qint64 now() const { return m_clock.elapsed(); }
    bool chance(double rate);
    void print(const QString &line);
    void trace(const QString &line);

    Settings m_set;
    SimConfig m_config;
    std::unique_ptr<MediaPool> m_pool;

    // Switcher state, mix-effect bus 0 only.
    quint16 m_program = 0;
    quint16 m_preview = 0;
    QList<quint16> m_aux;
    QList<int> m_playerStill;
    bool m_mixing = false;

    QUdpSocket m_socket;
    QTimer m_tick;
    QTimer m_mixTimer;
    QElapsedTimer m_clock;
    QRandomGenerator m_rng;
    std::map<QString, std::unique_ptr<Client>> m_clients; // by "address:port"
    QList<Delayed> m_delayed;
    int m_serials = 0;
};
