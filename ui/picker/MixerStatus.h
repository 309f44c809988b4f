#pragma once

// What the mixer button and the picker show about the switcher link: dot colour, title,
// the connected host and the version line. Read-only; follows the link live. A link
// that dropped and is trying the same switcher again says so, not just "Verbinde …".

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ATEMConnection.h"


class MixerStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ATEMConnection *atem READ atem WRITE setAtem NOTIFY atemChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY changed)
    Q_PROPERTY(bool idle READ idle NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    // The link's host while connected, else empty: the entry with this host is ticked.
    Q_PROPERTY(QString connectedHost READ connectedHost NOTIFY changed)
    // Product name and protocol version while connected, else empty.
    Q_PROPERTY(QString detail READ detail NOTIFY changed)

public:
    explicit MixerStatus(QObject *parent = nullptr);

    ATEMConnection *atem() const { return m_atem; }
    void setAtem(ATEMConnection *atem);

    QString kind() const;  // "idle", "connecting", "connected" or "failed"
    QString title() const;
    QColor dotColor() const;
    bool idle() const;
    bool connected() const;
    QString connectedHost() const;
    QString detail() const;

    static QColor colorFor(const QString &kind);

signals:
    void atemChanged();
    void changed();

private:
    void follow();

    QPointer<ATEMConnection> m_atem;
    QString m_seenHost; // the host the link was last connected to, while it still wants it
    bool m_lost = false; // the link to m_seenHost dropped
};
