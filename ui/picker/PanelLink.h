#pragma once

// The show panel's pairing link for the mixer panel: the address a tablet opens, with
// the token in its fragment (the browser never sends a fragment, so the token stays out
// of any request line). Made only when the operator asks for it and forgotten when the
// panel closes: the token is a password and is not on screen otherwise.

#include "RemoteServer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PanelLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url NOTIFY changed)
    // Why a tablet cannot use it yet ("Nur auf diesem Rechner …"); empty when it can.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)

public:
    explicit PanelLink(QObject *parent = nullptr) : QObject(parent) {}

    QString url() const { return m_url; }
    QString hint() const { return m_hint; }

    // The link for the control interface as it runs now (none while it is off).
    Q_INVOKABLE void reveal(RemoteServer *server);
    Q_INVOKABLE void forget();
    Q_INVOKABLE void copy() const;

    // The link for a port, an address as configured and a token.
    static QString linkFor(quint16 port, const QString &address, const QByteArray &token);

signals:
    void changed();

private:
    void set(const QString &url, const QString &hint);
    QString m_url;
    QString m_hint;
};
