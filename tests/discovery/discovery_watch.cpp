// Watches the discovery against the Bonjour daemon it finds (through the backend this
// build has), for the namespace suites: prints "watching" once browsing, then
// "list A@host|B@host" each time the list changes and "services N" each time the number
// of announcements held changes. Runs until it is ended.
//
// With --once it does what `orvella --selftest discover` does, for builds without the
// program: four seconds of discovery, then one "found: name · host · via" line per entry,
// exit status 1 when there is none.
//
// Watching, the backend's trace goes to standard error, which the suite shows when a case
// fails.
#include "MixerDiscovery.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only Bonjour: the subnet scan is never started here.
    MixerDiscovery discovery;
    if (app.arguments().contains(QStringLiteral("--once"))) {
        discovery.start();
        QTimer::singleShot(4000, &app, [&] {
            const QList<DiscoveredMixer> mixers = discovery.mixers();
            for (const DiscoveredMixer &m : mixers) {
                const QString line = QStringLiteral("found: ") + m.name + QStringLiteral(" · ") + m.host
                                     + QStringLiteral(" · ") + m.via;
                std::printf("%s\n", line.toUtf8().constData());
            }
            std::fflush(stdout);
            app.exit(mixers.isEmpty() ? 1 : 0);
        });
        return app.exec();
    }
    // The backend's own account of its searches, for the suite to show when a case fails.
    QLoggingCategory::setFilterRules(QStringLiteral("orvella.discovery.*.debug=true"));
    qSetMessagePattern(QStringLiteral("%{time process} %{category}: %{message}"));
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
