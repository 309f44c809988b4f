#pragma once

#include <QCommandLineParser>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QObject>
#include <QString>

#include <optional>

class QHttpServer;
class QTcpServer;
class QTcpSocket;

// Stand-in for the cue application's HTTP interface: "/api/status", "/api/cues" and
// "/api/play/<id>" over a small playlist (numbered cues, a block with members, several
// kinds). What is on air follows the last play. Switches make it answer slowly, answer
// garbage, send a cue list that is not an array, refuse every play with 404, accept
// connections without ever answering, or trickle an answer that never ends.
class CueServer : public QObject
{
    Q_OBJECT
public:
    explicit CueServer(QObject *parent = nullptr);
    ~CueServer() override;

    static void addOptions(QCommandLineParser &parser);
    static bool enabled(const QCommandLineParser &parser);
    bool start(const QCommandLineParser &parser, QString *error);
    QString listenAddress() const; // "127.0.0.1:8090", the port actually bound

private:
    struct Reply
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };
    // What starting a cue puts on air.
    struct OnAir
    {
        QString title;
        QString cueId;
        std::optional<QString> blockId;
    };

    bool loadPlaylist(const QJsonArray &entries, QString *error);
    Reply answer(const QByteArray &encodedPath);
    Reply status() const;
    Reply play(const QByteArray &encodedSegment);
    void acceptRaw(QTcpSocket *socket);
    void log(const QByteArray &line) const;

    enum class RawMode { none, hang, drip };

    QHttpServer *m_http = nullptr;
    QTcpServer *m_raw = nullptr; // the modes a real HTTP server cannot play
    RawMode m_rawMode = RawMode::none;
    QHostAddress m_address;
    quint16 m_port = 0;
    int m_slowMs = 0;
    bool m_garbage = false;
    bool m_nonArray = false;
    bool m_play404 = false;
    bool m_log = false;

    QJsonArray m_cues;              // "/api/cues" as served, block members flattened
    QByteArray m_cuesBody;          // m_cues as JSON text, written once
    QHash<QString, OnAir> m_starts; // cue id -> what playing it puts on air
    std::optional<OnAir> m_onAir;
};
