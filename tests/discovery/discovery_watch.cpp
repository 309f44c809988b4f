// Watches the discovery against the avahi-daemon it finds on the system bus, for the
// namespace suites: prints "watching" once browsing, then "list A@host|B@host" each time
// the list changes and "services N" each time the number of announcements held changes.
// Runs until it is ended.
#include "MixerDiscovery.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only Bonjour: the subnet scan is never started here.
    MixerDiscovery discovery;
    QObject::connect(&discovery, &MixerDiscovery::mixersChanged, [&] {
        QStringList entries;
        for (const DiscoveredMixer &m : discovery.mixers())
            entries.append(m.name + u'@' + m.host);
        std::printf("list %s\n", qPrintable(entries.join(u'|')));
        std::fflush(stdout);
    });
    int services = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (discovery.serviceCount() == services)
            return;
        services = discovery.serviceCount();
        std::printf("services %d\n", services);
        std::fflush(stdout);
    });
    poll.start(20);
    discovery.start();
    std::puts("watching");
    std::fflush(stdout);
    return app.exec();
}
