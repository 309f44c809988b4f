#pragma once

// A one-shot delay for the views that never fires early. QML's Timer runs on a coarse
// timer, which may fire up to 5 % before its interval; the delays the views promise
// ("0.1 s after the page shows") use this one instead.

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class OneShot : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    // Whether it has been started and not fired yet (read by tests that must wait for it).
    Q_PROPERTY(bool pending READ pending)

public:
    explicit OneShot(QObject *parent = nullptr);

    int interval() const { return m_timer.interval(); }
    void setInterval(int ms);

    Q_INVOKABLE void start() { m_timer.start(); }
    bool pending() const { return m_timer.isActive(); }

signals:
    void intervalChanged();
    void fired();

private:
    QTimer m_timer;
};
