#pragma once

// The media players' state for the views: whether a still can be put into a player now
// (connected, no transfer running), the status line under the players, and the still
// slot a player's upload replaces.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppModel;

class UploadStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The status line: while uploading the link's message; otherwise the model's
    // error, the link's message, or the hint. `tone`: "error", "ok", "hint" or "progress".
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY changed)

public:
    explicit UploadStatus(QObject *parent = nullptr) : QObject(parent) {}

    QObject *modelObject() const;
    void setModelObject(QObject *model);

    bool canUpload() const;
    bool uploading() const;
    double progress() const;
    QString line() const;
    QString tone() const;
    QSize videoSize() const;

    // The still that media player `mp` shows now, or `mp` when the switcher says none.
    Q_INVOKABLE int slotFor(int mp) const;
    // Clears the last error and converts and uploads the file into player `mp`'s still.
    Q_INVOKABLE void upload(const QUrl &file, int mp);

    static QString hint() { return QStringLiteral("Bild aus dem Finder auf einen Media Player ziehen"); }

signals:
    void modelChanged();
    void changed();

private:
    QPointer<AppModel> m_model;
};
