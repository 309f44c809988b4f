#pragma once

// What the mixer button and the picker show about the switcher link: dot colour, title,
// the connected host and the version line. Read-only; follows the desk's account of the
// link, so a link that dropped and is trying the same switcher again says so, not just
// "Verbinde …".

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "LinkView.h"

class MixerStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LinkView *link READ link WRITE setLink NOTIFY linkChanged)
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

    LinkView *link() const { return m_link; }
    void setLink(LinkView *link);

    QString kind() const; // "idle", "connecting", "connected" or "failed"
    QString title() const;
    QColor dotColor() const;
    bool idle() const;
    bool connected() const;
    QString connectedHost() const;
    QString detail() const;

    static QColor colorFor(const QString &kind);

signals:
    void linkChanged();
    void changed();

private:
    QPointer<LinkView> m_link;
};
