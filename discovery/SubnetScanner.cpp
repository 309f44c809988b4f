#include "SubnetScanner.h"

#include "Wire.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SubnetScanner {

namespace {

InterfaceSource &interfaceSource()
{
    static InterfaceSource source;
    return source;
}

// Owns a socket descriptor for the length of one scan.
class Socket
{
public:
    Socket() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

void setInterfaceSource(InterfaceSource source)
{
    interfaceSource() = std::move(source);
}

std::optional<QList<InterfaceAddress>> systemInterfaces()
{
    QList<InterfaceAddress> list;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            InterfaceAddress a;
            a.up = flags.testFlag(QNetworkInterface::IsUp);
            a.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                a.ipv4 = entry.ip().toIPv4Address();
                if (entry.netmask().protocol() == QAbstractSocket::IPv4Protocol)
                    a.netmask = entry.netmask().toIPv4Address();
            }
            list.append(a);
        }
    }
    return list;
}

QList<quint32> candidates(const QList<InterfaceAddress> &interfaces)
{
    QList<quint32> all;
    for (const InterfaceAddress &a : interfaces) {
        if (!a.up || a.loopback || !a.ipv4 || !a.netmask)
            continue;
        // A wide subnet is cut to the /24 around our own address: probing a /16 would
        // send 65534 datagrams.
        quint32 mask = *a.netmask;
        if (std::popcount(mask) < 22)
            mask = 0xFFFFFF00u;
        if (mask == 0xFFFFFFFEu || mask == 0xFFFFFFFFu)
            continue;
        const quint32 base = *a.ipv4 & mask;
        const quint32 hosts = ~mask;
        for (quint32 i = 1; i < hosts; ++i)
            all.append(base | i);
    }
    std::set<quint32> unique(all.cbegin(), all.cend());
    return QList<quint32>(unique.cbegin(), unique.cend());
}

QStringList probe(const QList<quint32> &targets, double timeout, ProbeStats *stats)
{
    if (targets.isEmpty())
        return {};
    Socket socket;
    if (socket.fd() < 0)
        return {};
    timeval wait{0, 100000};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    const quint16 session = quint16(QRandomGenerator::global()->bounded(0x7F00) + 0x0100);
    const QByteArray hello = wire::hello(session);

    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    for (const quint32 target : targets) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(Port);
        to.sin_addr.s_addr = htonl(target);
        // Failures (no route, full queue) only mean that address is not asked.
        ::sendto(socket.fd(), hello.constData(), size_t(hello.size()), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ++sent;
    }
    const qint64 sendNanos = clock.nsecsElapsed();

    // The deadline counts from the end of sending, so a large subnet gets the same
    // listening time as a small one.
    const qint64 listenNanos = qint64(std::max(0.0, timeout) * 1e9);
    QElapsedTimer listening;
    listening.start();
    std::set<quint32> found;
    char buffer[2048];
    while (listening.nsecsElapsed() < listenNanos) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(socket.fd(), buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < wire::HeaderSize || from.sin_family != AF_INET)
            continue;
        if (quint8(buffer[0]) & wire::FlagHello)
            found.insert(ntohl(from.sin_addr.s_addr));
    }

    if (stats) {
        stats->probes = sent;
        stats->sendNanos = sendNanos;
        stats->listenNanos = listening.nsecsElapsed();
    }
    // Ascending by address value, which is the order of a digit-aware text sort.
    QStringList result;
    for (const quint32 address : found)
        result.append(dotted(address));
    return result;
}

QStringList scan(double timeout)
{
    const InterfaceSource &source = interfaceSource();
    const std::optional<QList<InterfaceAddress>> interfaces =
        source ? source() : systemInterfaces();
    if (!interfaces || interfaces->isEmpty())
        return {};
    return probe(candidates(*interfaces), timeout);
}

} // namespace SubnetScanner
