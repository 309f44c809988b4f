/*
 * Passes a single-shot timer's timeout on as fired, so each start gives at most one signal.
 */
#include "OneShot.h"

OneShot::OneShot(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OneShot::fired);
}

void OneShot::setInterval(int ms)
{
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    emit intervalChanged();
}
