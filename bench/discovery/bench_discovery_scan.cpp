// Subnet scan figures, measured only inside network namespaces made here (root needed):
// probes sent per millisecond into a /22 (1022 probes) and into a /24, and the scan's
// total time against its time-out. One switcher stand-in answers in a second namespace,
// so every run also shows the scan still finds it.
//   bench_discovery_scan [runs=5]
#include "SubnetScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

// The list is a program followed by its arguments, so it must not be empty. No shell is involved
// and no word needs quoting. A crash gives -1, which callers comparing with 0 treat as a failed
// step.
int sh(const QStringList &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(command.first(), command.mid(1));
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Takes a copy, so sorting leaves the caller's list alone. An even count gives the upper of the
// two middle values: of 4 values, the third smallest. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Inside the scanning namespace: the measurements.
int measure(int runs)
{
    const auto interfaces = SubnetScanner::systemInterfaces();
    QList<quint32> all = SubnetScanner::candidates(interfaces.value_or(QList<SubnetScanner::InterfaceAddress>{}));
    // A /22 has 1024 addresses; without the network and broadcast addresses 1022 remain. Another
    // count, including 0 when the interfaces can't be read, means this is not the prepared
    // namespace.
    if (all.size() != 1022) {
        std::printf("expected a /22 in the namespace, got %d candidates\n", int(all.size()));
        return 1;
    }
    // The /24 holding the stand-in (10.201.7.0/24) for the size comparison.
    QList<quint32> quarter;
    for (quint32 a : all)
        if ((a >> 8) == (QHostAddress(QStringLiteral("10.201.7.0")).toIPv4Address() >> 8))
            quarter.append(a);

    std::printf("%-7s %-9s %8s %8s %8s %8s %9s %11s  found\n", "targets", "timeout s", "accepted", "sent/ms", "send ms",
                "sockets", "total ms", "overrun ms");
    const QList<const QList<quint32> *> sets{&all, &quarter};
    for (const QList<quint32> *set : sets) {
        for (const double timeout : {0.2, 0.5, 1.5}) {
            QList<double> rates, sends, totals;
            int sockets = 0;
            int accepted = 0;
            QStringList found;
            for (int i = 0; i < runs; ++i) {
                sh({"ip", "neigh", "flush", "all"}); // every run starts with unknown neighbours
                SubnetScanner::ProbeStats stats;
                QElapsedTimer clock;
                clock.start();
                found = SubnetScanner::probe(*set, timeout, &stats);
                totals.append(clock.nsecsElapsed() / 1e6);
                sends.append(stats.sendNanos / 1e6);
                // Probes per millisecond of sending, without the wait for answers: 1022 probes
                // sent in 2 ms give 511.
                rates.append(stats.probes / (stats.sendNanos / 1e6));
                // The socket count is the highest of the runs, while the accepted count and the
                // found list are those of the last run.
                sockets = std::max(sockets, stats.sockets);
                accepted = stats.probes;
            }
            // The overrun is worked out from medians: a median total of 1512 ms at a time-out of
            // 1.5 s prints 12.0.
            std::printf("%-7d %-9.1f %8d %8.0f %8.2f %8d %9.1f %11.1f  %s\n", int(set->size()), timeout, accepted,
                        median(rates), median(sends), sockets, median(totals), median(totals) - timeout * 1000,
                        qPrintable(found.join(u' ')));
        }
    }
    std::printf("(medians of %d runs; overrun = total time - time-out: the sending plus the end of the last wait)\n",
                runs);
    return 0;
}

// In the peer namespace: answers hello probes like a switcher.
int respond(const QString &address)
{
    QUdpSocket socket;
    // A failed bind ends the process before the ready line, so the parent does not start
    // measuring.
    if (!socket.bind(QHostAddress(address), SubnetScanner::Port))
        return 2;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        // Drains the socket, because readyRead is not emitted again while datagrams are left
        // unread.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            QByteArray reply(20, '\0');
            reply[0] = char(0x10);
            reply[1] = char(0x14);
            reply[12] = char(0x02);
            // Goes back to the address and port the probe came from, so it reaches the very socket
            // that sent it.
            socket.writeDatagram(reply, d.senderAddress(), d.senderPort());
        }
    });
    std::printf("listening\n");
    // The parent waits for this line before it starts the scan, so it comes after the bind.
    // Standard output is a pipe here and would otherwise hold the line in its buffer.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == u"--inside")
        return measure(args[2].toInt());
    if (args.size() > 2 && args[1] == u"--respond")
        return respond(args[2]);

    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    if (geteuid() != 0) {
        std::printf("bench_discovery_scan needs root: it measures only inside network namespaces it makes\n");
        return 1;
    }
    // The process id keeps the names of two benchmarks running at once apart.
    const QString here = QStringLiteral("orvb-%1-scan").arg(getpid());
    const QString peer = QStringLiteral("orvb-%1-peer").arg(getpid());
    // Stays 1 unless the measuring process runs and reports its own exit code.
    int status = 1;
    QProcess responder;
    if (sh({"ip", "netns", "add", here}) == 0 && sh({"ip", "netns", "add", peer}) == 0
        && sh({"ip", "-n", here, "link", "set", "lo", "up"}) == 0
        && sh({"ip", "-n", here, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", peer}) == 0
        && sh({"ip", "-n", here, "addr", "add", "10.201.4.1/22", "dev", "veth0"}) == 0
        && sh({"ip", "-n", here, "link", "set", "veth0", "up"}) == 0
        && sh({"ip", "-n", peer, "addr", "add", "10.201.7.200/22", "dev", "veth1"}) == 0
        && sh({"ip", "-n", peer, "link", "set", "veth1", "up"}) == 0) {
        responder.start("ip", {"netns", "exec", peer, app.applicationFilePath(), "--respond", "10.201.7.200"});
        if (responder.waitForReadyRead(5000)) {
            QProcess inside;
            inside.setProcessChannelMode(QProcess::ForwardedChannels);
            inside.start("ip", {"netns", "exec", here, app.applicationFilePath(), "--inside", QString::number(runs)});
            // No time limit, since the length grows with the runs: at 5 runs the time-outs alone
            // add up to 2 × 5 × (0.2 + 0.5 + 1.5) = 22 s.
            inside.waitForFinished(-1);
            status = inside.exitCode();
        }
    }
    if (responder.state() != QProcess::NotRunning) {
        responder.terminate();
        if (!responder.waitForFinished(3000)) {
            responder.kill();
            responder.waitForFinished();
        }
    }
    // Also reached when a step above failed. Deleting a namespace that was never made only prints
    // an error, and the result is ignored.
    sh({"ip", "netns", "del", here});
    sh({"ip", "netns", "del", peer});
    return status;
}
