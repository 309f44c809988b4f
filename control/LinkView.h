#pragma once

// The switcher link as every reader tells it: whether a switcher is chosen, connected,
// being reached for the first time, or lost and being reached again; which one; and
// what it showed — live while connected, kept as last seen (with when it was last
// heard) while the link to that same switcher is down. The status strip, the mixer
// button and the control interface read this one account, so a lost switcher reads
// the same everywhere. A link ended by hand or moved to another switcher forgets what
// it showed. Main thread only.

#include "SwitcherTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class ATEMConnection;

class LinkView : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        none,       // no switcher chosen
        connecting, // reaching a switcher not seen on this link yet
        connected,
        lost,   // the switcher seen before dropped; reaching it again
        failed, // the link gave up (its text says why)
    };

    explicit LinkView(const ATEMConnection *atem, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool connected() const { return m_phase == Phase::connected; }
    // The phase as one word, for the control interface, OSC and the mixer button's
    // colour: "idle", "connecting" (also while lost), "connected" or "failed".
    QString word() const;
    // The switcher's address as chosen, its product name once it told.
    QString host() const;
    QString productName() const;
    // The protocol version the switcher reported, e.g. "2.30".
    QString version() const;
    // The link's own text: why it failed or dropped; empty otherwise.
    QString statusText() const;

    // What the switcher shows: live while connected, as last seen while lost or
    // failed after a loss (then `stale`), else nothing.
    bool stale() const { return m_stale; }
    std::optional<quint16> program() const;
    std::optional<quint16> preview() const;
    const AuxMap &aux() const;
    // While stale: when the switcher was last heard (its last datagram, or when the
    // loss was noticed if that is not known).
    QDateTime seenUntil() const { return m_seen ? m_seen->until : QDateTime(); }

signals:
    void changed();
    // The link to the switcher it had lost is up again.
    void back();

private:
    void follow();

    struct Seen
    {
        QString host;
        std::optional<quint16> program;
        std::optional<quint16> preview;
        AuxMap aux;
        QDateTime until;
    };

    const ATEMConnection *m_atem;
    Phase m_phase = Phase::none;
    std::optional<Seen> m_seen; // kept from the last time the link was up
    bool m_stale = false;       // the link to m_seen's switcher dropped
};
