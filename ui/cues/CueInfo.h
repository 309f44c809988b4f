#pragma once

// What a scene's cue slot shows: the cue looked up in the client's playlist, or the
// title stored with the scene when the playlist does not hold it (any more). Missing
// only counts while the cue application is online.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "RolavoClient.h"

class CueInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RolavoClient *client READ client WRITE setClient NOTIFY inputChanged)
    // The scene's cue id and stored title (null when none).
    Q_PROPERTY(QVariant cueId READ cueId WRITE setCueId NOTIFY inputChanged)
    Q_PROPERTY(QVariant storedTitle READ storedTitle WRITE setStoredTitle NOTIFY inputChanged)
    Q_PROPERTY(bool hasCue READ hasCue NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool missing READ missing NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)

public:
    explicit CueInfo(QObject *parent = nullptr) : QObject(parent) {}

    RolavoClient *client() const { return m_client; }
    void setClient(RolavoClient *client);
    QVariant cueId() const { return m_cueId; }
    void setCueId(const QVariant &id);
    QVariant storedTitle() const { return m_storedTitle; }
    void setStoredTitle(const QVariant &title);

    bool hasCue() const { return m_hasCue; }
    bool found() const { return m_found; }
    bool missing() const { return m_missing; }
    QString text() const { return m_text; }
    QString kind() const { return m_kind; }
    QString toolTip() const;

signals:
    void inputChanged();
    void changed();

private:
    void update();

    QPointer<RolavoClient> m_client;
    QVariant m_cueId;
    QVariant m_storedTitle;
    bool m_hasCue = false;
    bool m_found = false;
    bool m_missing = false;
    QString m_text;
    QString m_kind;
};
