#pragma once

// The switcher link's protocol core: session, reliability, ordering and state mirror, and
// it drives the still transfer (StillTransfer.h); no sockets, timers or clocks of its own. Bytes and the current time
// go in; datagrams, socket requests, publications and log lines come out as a list of events that the shell drains
// after every call. Everything here runs on the connection's queue.

#include "LinkMessages.h"
#include "StillTransfer.h"
#include "SwitcherState.h"
#include "SwitcherTypes.h"
#include "Wire.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// Connection state as the operator sees it.
struct LinkStatus
{
    enum Kind { failed, idle, connecting, connected };
    Kind kind = idle;
    QString text; // only for failed

    static LinkStatus makeFailed(const QString &t) { return {failed, t}; }
    // "idle", "connecting", "connected" or failed("…").
    QString describe() const;
    // The kind alone as a word: "failed", "idle", "connecting" or "connected".
    static QString word(Kind kind);
    friend bool operator==(const LinkStatus &, const LinkStatus &) = default;
};

// The commands for one switching request. `publishedProgram` is the program the main
// thread knows; a mix to the source already on program sends nothing for the program.
wire::Commands switchingCommands(std::optional<quint16> program, SceneTransition transition,
                                 const QMap<int, quint16> &aux, std::optional<quint16> publishedProgram);

// Puts a source on the preview bus, nothing else.
wire::Commands previewCommands(quint16 source);

class LinkCore
{
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;
    // Uniform draw from lo to hi inclusive; injectable so tests are repeatable.
    using Random = std::function<quint32(quint32 lo, quint32 hi)>;

    // Output events, in the order they happened.
    struct OpenSocket
    {
        QString host;
        quint16 port;
    }; // replaces any current socket
    struct CloseSocket
    {};
    struct Datagram
    {
        QByteArray bytes;
    }; // to the current socket
    struct Log
    {
        QString line;
    };
    struct Publish
    {
        SwitcherState state;
    }; // snapshot for the main thread
    // Connecting or failed; after a silence, how long the switcher had been silent.
    struct StatusChange
    {
        LinkStatus status;
        qint64 silentMs = -1;
    };
    struct Upload
    {
        UploadUpdate update;
    };
    // Whether one of our reliable packets has waited UnansweredAfter or longer for its
    // acknowledgement (or was given up so, until the switcher acknowledges again); sent
    // when that changes.
    struct Unanswered
    {
        bool unanswered;
    };
    // A datagram came from the switcher at `at` (at most one such event per HeardEvery):
    // whatever the mirror shows, the switcher was alive then.
    struct Heard
    {
        Time at;
    };
    using Event =
        std::variant<OpenSocket, CloseSocket, Datagram, Log, Publish, StatusChange, Upload, Unanswered, Heard>;

    // Timing rules, all measured against `now` as passed in.
    static constexpr auto HelloInterval = std::chrono::milliseconds(1000);
    static constexpr int HelloGiveUp = 5;
    static constexpr auto Liveness = std::chrono::milliseconds(5000);
    static constexpr auto ResendAfter = std::chrono::milliseconds(250);
    static constexpr int MaxTransmissions = 10;
    // A switcher acknowledges at once; a packet still unacknowledged after two resends
    // means it has stopped answering, long before the liveness watch gives up on it.
    static constexpr auto UnansweredAfter = std::chrono::milliseconds(500);
    static constexpr auto HeardEvery = std::chrono::milliseconds(50);
    // Tail-loss probe: when the newest packets of a burst go unacknowledged for a few
    // measured round trips, the oldest unacknowledged one is sent again instead of
    // waiting for ResendAfter. Never sooner than this, whatever the round trip: more
    // than one tick, so a switcher that acknowledges within a tick is never probed.
    static constexpr auto ProbeFloor = std::chrono::milliseconds(60);
    static constexpr int MaxProbeBackoff = 3; // the wait doubles per probe, up to 8 times
    // Switcher packets are applied in packet-id order. A gap is given this long to fill:
    // several of the switcher's resends fit into it (they come every 0.25-0.5 s), it ends
    // well before the 5 s liveness watch, and after a fresh session there is still time
    // for a second dump inside the 6 s a caller typically waits for "connected".
    static constexpr auto GapBound = std::chrono::milliseconds(2000);
    // Packets held ahead of a gap, and how far ahead of the next expected id a packet may
    // be; beyond that the gap is resolved at once, so memory stays bounded.
    static constexpr int MaxHeld = 2048;

    explicit LinkCore(Random random = {});

    // Session control (wantHost is already trimmed and non-empty).
    void connectTo(const QString &wantHost, Time now);
    void disconnect();

    void handleDatagram(const QByteArray &bytes, Time now);
    void tick(Time now);                     // every 50 ms while a connection is wanted
    void socketFailed(const QString &error); // the socket layer reported an error
    void sendReliable(const wire::Commands &commands, Time now);
    void startUpload(const QByteArray &data, const QByteArray &hash, int slot, const QString &name, quint16 mode,
                     Time now);

    std::vector<Event> takeEvents();
    // The same into `into` (emptied first), whose storage the core fills next: a caller
    // that drains after every call allocates nothing for the list once it is warm.
    void takeEvents(std::vector<Event> &into);

    // Datagrams sent in this core's life, resends among them (by the timer, a repeated
    // acknowledgement or a probe) and probes alone; for benchmarks.
    struct Counters
    {
        quint64 datagrams = 0;
        quint64 resends = 0;
        quint64 probes = 0;
    };
    const Counters &counters() const { return m_counters; }
    // The smoothed round trip of reliable packets, once one was measured.
    std::optional<Clock::duration> roundTrip() const { return m_srtt; }

    // Read-only views for the shell and for tests.
    bool wanted() const { return m_wantHost.has_value(); }
    bool established() const { return m_established; }
    quint16 sessionId() const { return m_sid; }
    quint16 lastPacketId() const { return m_nextId; }
    QList<quint16> inFlightIds() const;
    size_t inFlightCount() const { return m_inFlight.size(); }
    size_t heldCount() const { return m_held.size(); }
    const SwitcherState &shadow() const { return m_state; }
    bool uploadRunning() const { return m_transfer.running(); }

private:
    struct InFlight
    {
        QByteArray data;
        Time sent;
        int tries = 0;
        bool resent = false;
        Time first{};
    };
    struct Held
    {
        QByteArray packet;
        Time arrived;
    };

    void openSocket(Time now);
    void setUnanswered(bool unanswered);
    void reportHeard(Time now);
    void sendHello(Time now);
    void sendAck(quint16 remoteId);
    void send(QByteArray bytes);
    void log(QString line);
    void parse(const QByteArray &packet, int start, int end, Time now);
    void receiveReliable(quint16 remoteId, const QByteArray &packet, Time now);
    void applyHeld(Time now);
    void checkGap(Time now);
    void resolveGap(Time now);
    void handleAck(quint16 acked, Time now);
    void retransmit(InFlight &f, Time now);
    void sampleRoundTrip(Clock::duration sample);
    std::map<quint16, InFlight>::iterator oldestInFlight();
    void probeTail(Time now);

    void drainTransfer(Time now);

    quint32 draw(quint32 lo, quint32 hi);

    Random m_random;
    std::vector<Event> m_events;

    bool m_conn = false; // a socket exists
    std::optional<QString> m_wantHost;
    quint16 m_sid = 0;
    quint16 m_nextId = 0;
    std::map<quint16, InFlight> m_inFlight;
    quint16 m_applyNext = 1;          // the switcher's next packet id to apply
    std::map<quint16, Held> m_held;   // arrived ahead of a gap, by packet id
    std::optional<quint16> m_lastAck; // the last acknowledged id the switcher sent
    bool m_gapResent = false;         // the gap after m_lastAck has been resent
    bool m_established = false;
    bool m_unanswered = false;
    bool m_gaveUp = false; // a packet was given up unanswered; the next acknowledgement ends it
    Time m_lastRx{};
    Time m_heardSent{};     // when the last Heard event went out
    Time m_heardReported{}; // the time it named
    Time m_helloSent{};
    int m_helloTries = 0;

    SwitcherState m_state;
    StillTransfer m_transfer;

    Counters m_counters;
    std::optional<Clock::duration> m_srtt; // smoothed round trip (first transmissions only)
    Clock::duration m_rttvar{};
    Time m_ackProgress{}; // when an acknowledgement last freed a packet
    int m_probeBackoff = 0;
};
