#pragma once

// One press of a scene button, however often its contact bounces: a second press of the
// same scene from the same device within the window of the last press that counted is
// taken for the first one's bounce. Devices are plain texts the caller picks ("key:3",
// "click", a panel's or a sender's own name); a press of another scene, or from another
// device, always counts. The window runs from the last press that counted, so a switch
// held bouncing still fires again once the window is over.
//
// No clock of its own: the caller passes a monotonic time in milliseconds.

#include <QHash>
#include <QString>
#include <QUuid>

class PressBounce
{
public:
    static constexpr qint64 defaultWindowMs = 300;

    explicit PressBounce(qint64 windowMs = defaultWindowMs) : m_windowMs(windowMs) {}

    // Whether this press counts; false for a bounce, which the caller then drops.
    bool accept(const QString &device, const QUuid &scene, qint64 nowMs);

private:
    struct Last
    {
        QUuid scene;
        qint64 at = 0;
    };

    qint64 m_windowMs;
    QHash<QString, Last> m_last; // per device: the last press that counted
};
