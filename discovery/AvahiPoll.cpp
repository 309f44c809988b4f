/*
 * Supplies the function table through which avahi-client watches descriptors and sets time-outs,
 * carried out by Qt's event loop. The adapter's constructor fills the table; avahi then calls the
 * free functions, which create, change and free the handle structs. Signals of a handle's Qt
 * objects lead back to the callback and userdata given at its creation.
 */
#include "AvahiPoll.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <algorithm>

// Avahi may free a watch or time-out from inside its own callback, so the Qt objects are
// switched off at once but deleted later by the event loop.

struct AvahiWatch
{
    int fd;
    AvahiWatchEvent wanted;
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    AvahiWatchCallback callback;
    void *userdata;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;

    void fire(AvahiWatchEvent event)
    {
        // Stored before the call so that watchGetEvents, asked from within the callback, returns
        // the event being delivered.
        happened = event;
        callback(this, fd, event, userdata);
        // `this` may be gone now (freed from the callback): touch nothing.
    }

    void apply()
    {
        read->setEnabled(wanted & AVAHI_WATCH_IN);
        write->setEnabled(wanted & AVAHI_WATCH_OUT);
    }
};

struct AvahiTimeout
{
    QTimer *timer = nullptr;
    AvahiTimeoutCallback callback;
    void *userdata;

    void arm(const struct timeval *tv)
    {
        timer->stop();
        if (!tv)
            return;
        timeval now;
        gettimeofday(&now, nullptr);
        // The deadline is absolute wall-clock time. Adding 999 rounds the microseconds up so that
        // the timer is not set short: with 300 µs left, (300 + 999) / 1000 gives 1 ms, not 0. A
        // deadline already past clamps to 0 and fires once the event loop runs again; the upper
        // bound keeps the value within int.
        const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (qint64(tv->tv_usec) - now.tv_usec + 999) / 1000;
        timer->start(int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
    }
};

namespace {

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
{
    auto *w = new AvahiWatch{fd, event, AvahiWatchEvent(0), callback, userdata};
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, w->read, [w] { w->fire(AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, w->write, [w] { w->fire(AVAHI_WATCH_OUT); });
    // New notifiers start enabled, so this switches off the directions not asked for before the
    // event loop can report them.
    w->apply();
    return w;
}

void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
{
    w->wanted = event;
    w->apply();
}

AvahiWatchEvent watchGetEvents(AvahiWatch *w)
{
    return w->happened;
}

void watchFree(AvahiWatch *w)
{
    w->read->setEnabled(false);
    w->write->setEnabled(false);
    // Deleting a notifier inside its own activated() is not allowed; disconnecting first
    // keeps a queued activation from reaching the freed watch.
    QObject::disconnect(w->read, nullptr, nullptr, nullptr);
    QObject::disconnect(w->write, nullptr, nullptr, nullptr);
    w->read->deleteLater();
    w->write->deleteLater();
    delete w;
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *tv, AvahiTimeoutCallback callback, void *userdata)
{
    auto *t = new AvahiTimeout{new QTimer, callback, userdata};
    t->timer->setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which could fire it ahead of the
    // deadline.
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] { t->callback(t, t->userdata); });
    t->arm(tv);
    return t;
}

// Also restarts a time-out that has already fired; a null tv leaves it stopped but still
// allocated.
void timeoutUpdate(AvahiTimeout *t, const struct timeval *tv)
{
    t->arm(tv);
}

void timeoutFree(AvahiTimeout *t)
{
    t->timer->stop();
    QObject::disconnect(t->timer, nullptr, nullptr, nullptr);
    t->timer->deleteLater();
    delete t;
}

} // namespace

AvahiPollAdapter::AvahiPollAdapter()
{
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = watchUpdate;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}
