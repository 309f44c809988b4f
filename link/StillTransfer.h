#pragma once

// One still transfer into the switcher's media pool, as a state machine of its own. Like
// the core that drives it, it has no socket, timer or clock: the core passes in the
// transfer blocks the switcher sent and the current time, and drains what the transfer
// wants sent, logged and published after every call.

#include "LinkMessages.h"
#include "Wire.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>
#include <vector>

// What a still transfer publishes; an unset member leaves the published field alone.
struct UploadUpdate
{
    std::optional<std::optional<double>> progress;
    std::optional<UploadMessage> message;
    std::optional<bool> failed;
    friend bool operator==(const UploadUpdate &, const UploadUpdate &) = default;
};

class StillTransfer
{
public:
    using Time = std::chrono::steady_clock::time_point;

    static constexpr auto LockTimeout = std::chrono::milliseconds(4000);
    static constexpr auto TransferTimeout = std::chrono::milliseconds(10000);
    static constexpr auto RetryDelay = std::chrono::milliseconds(500);
    static constexpr int MaxRetries = 3; // of a transfer the switcher failed with error 1

    // Output, in the order it happened.
    struct Send
    {
        wire::Commands commands;
    }; // one reliable packet
    struct Log
    {
        QString line;
    };
    struct Publish
    {
        UploadUpdate update;
    };
    using Output = std::variant<Send, Log, Publish>;

    bool running() const { return m_upload.has_value(); }

    // Asks for the pool lock. Does nothing while a transfer runs.
    void start(quint16 transferId, const QByteArray &data, const QByteArray &hash, int slot, const QString &name,
               quint16 mode, Time now);
    // A transfer block from the switcher: "LKOB", "FTCD", "FTDC" or "FTDE".
    void handle(const QByteArray &code, const QByteArray &body, Time now);
    // The delayed re-announcement and the time-outs; called on the core's tick.
    void tick(Time now);
    // The session is gone: the transfer ends without an unlock (nobody would get it).
    void interrupt();

    std::vector<Output> takeOutput();

private:
    enum class Phase { lock, requested, sending };
    struct Upload
    {
        quint16 id = 0;
        int slot = 0;
        QByteArray data;
        QByteArray hash;
        QString name;
        quint16 mode = 1;
        Phase phase = Phase::lock;
        qsizetype sent = 0;
        bool descSent = false;
        Time lastActivity{};
        int retries = 0;
        std::optional<Time> retryAt; // the delayed re-announcement after error 1
    };

    void requestTransfer();
    void sendGranted(const QByteArray &body);
    void failed(int error, Time now);
    void finish(bool ok, const UploadMessage &message);
    void send(wire::Commands commands) { m_output.push_back(Send{std::move(commands)}); }
    void log(QString line) { m_output.push_back(Log{std::move(line)}); }
    void publish(UploadUpdate update) { m_output.push_back(Publish{std::move(update)}); }

    std::optional<Upload> m_upload;
    std::vector<Output> m_output;
};
