#pragma once

#include <avahi-common/watch.h>

// Runs avahi-client on the Qt event loop of the thread that creates it: descriptor
// watches become QSocketNotifiers and time-outs single-shot QTimers. Debian ships no
// adapter for Qt 6, hence this one. Everything it creates must be freed (by avahi)
// before it is destroyed.
class AvahiPollAdapter
{
public:
    AvahiPollAdapter();
    const AvahiPoll *poll() const { return &m_poll; }

private:
    AvahiPoll m_poll;
};
