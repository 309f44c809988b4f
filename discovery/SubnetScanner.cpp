#include "SubnetScanner.h"

#include "Platform.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <memory>
#include <set>
#include <vector>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SubnetScanner {

namespace {

// Enough for a /22 burst several times over, yet far below any descriptor limit.
constexpr size_t MaxSockets = 32;

InterfaceSource &interfaceSource()
{
    static InterfaceSource source;
    return source;
}

// Owns a socket descriptor for the length of one scan.
class Socket
{
public:
    Socket() : m_fd(platform::datagramSocket()) {}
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

// The network an interface's probe covers, as (base, mask); none for an interface that is
// not probed.
static std::optional<std::pair<quint32, quint32>> probedNetwork(const InterfaceAddress &a)
{
    if (!a.up || a.loopback || !a.ipv4 || !a.netmask)
        return std::nullopt;
    // A wide subnet is cut to the /24 around our own address: probing a /16 would send
    // 65534 datagrams.
    quint32 mask = *a.netmask;
    if (std::popcount(mask) < 22)
        mask = 0xFFFFFF00u;
    if (mask == 0xFFFFFFFEu || mask == 0xFFFFFFFFu)
        return std::nullopt;
    return std::pair(*a.ipv4 & mask, mask);
}

QList<quint32> candidates(const QList<InterfaceAddress> &interfaces)
{
    QList<quint32> all;
    for (const InterfaceAddress &a : interfaces) {
        const auto net = probedNetwork(a);
        if (!net)
            continue;
        const auto [base, mask] = *net;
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
    std::vector<std::unique_ptr<Socket>> sockets;
    sockets.push_back(std::make_unique<Socket>());
    if (sockets.back()->fd() < 0)
        return {};

    const quint16 session = quint16(QRandomGenerator::global()->bounded(0x7F00) + 0x0100);
    const QByteArray hello = wire::hello(session);

    // Linux keeps a datagram charged to its socket while the neighbour's hardware address
    // is being looked up, which takes seconds to fail for an empty address. A burst into a
    // mostly empty /22 thus fills a socket's send buffer after a few hundred probes; rather
    // than wait or drop the rest, sending goes on from a fresh socket. Every socket is
    // listened to below, so each reply reaches the socket that sent its probe.
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    for (const quint32 target : targets) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(Port);
        to.sin_addr.s_addr = htonl(target);
        const auto send = [&] {
            return ::sendto(sockets.back()->fd(), hello.constData(), size_t(hello.size()), MSG_DONTWAIT,
                            reinterpret_cast<const sockaddr *>(&to), sizeof to);
        };
        ssize_t n = send();
        if (n < 0 && (errno == EAGAIN || errno == ENOBUFS) && sockets.size() < MaxSockets) {
            auto fresh = std::make_unique<Socket>();
            if (fresh->fd() >= 0) {
                sockets.push_back(std::move(fresh));
                n = send();
            }
        }
        // Other failures (no route, for instance) only mean that address is not asked.
        if (n >= 0)
            ++sent;
    }
    const qint64 sendNanos = clock.nsecsElapsed();

    // The deadline counts from the end of sending, so a large subnet gets the same
    // listening time as a small one. Each wait is at most 0.1 s and none outlasts the deadline.
    std::vector<pollfd> fds;
    for (const auto &socket : sockets)
        fds.push_back(pollfd{socket->fd(), POLLIN, 0});
    const qint64 listenNanos = qint64(std::clamp(timeout, 0.0, 1e6) * 1e9);
    QElapsedTimer listening;
    listening.start();
    std::set<quint32> found;
    char buffer[2048];
    while (listening.nsecsElapsed() < listenNanos) {
        const qint64 leftMs = (listenNanos - listening.nsecsElapsed() + 999999) / 1000000;
        if (::poll(fds.data(), nfds_t(fds.size()), int(std::clamp<qint64>(leftMs, 1, 100))) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(p.fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                                         &fromLength);
            if (n < wire::HeaderSize || from.sin_family != AF_INET)
                continue;
            if (quint8(buffer[0]) & wire::FlagHello)
                found.insert(ntohl(from.sin_addr.s_addr));
        }
    }

    if (stats) {
        stats->probes = sent;
        stats->sockets = int(sockets.size());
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
    const std::optional<QList<InterfaceAddress>> interfaces = source ? source() : systemInterfaces();
    if (!interfaces || interfaces->isEmpty())
        return {};
    return probe(candidates(*interfaces), timeout);
}

QStringList networks(const QList<InterfaceAddress> &interfaces)
{
    std::set<std::pair<quint32, int>> nets; // (base, prefix length)
    for (const InterfaceAddress &a : interfaces)
        if (const auto net = probedNetwork(a))
            nets.insert({net->first, std::popcount(net->second)});
    QStringList out;
    for (const auto &net : nets) {
        // Named copies: clang before 16 cannot capture structured bindings.
        const quint32 base = net.first;
        const int prefix = net.second;
        const bool inside = std::any_of(nets.cbegin(), nets.cend(), [&](const std::pair<quint32, int> &o) {
            const quint32 m = o.second == 0 ? 0 : 0xFFFFFFFFu << (32 - o.second);
            return o.second < prefix && (base & m) == o.first;
        });
        if (!inside)
            out.append(QStringLiteral("%1/%2").arg(dotted(base)).arg(prefix));
    }
    return out;
}

QStringList searchedNetworks()
{
    const InterfaceSource &source = interfaceSource();
    const std::optional<QList<InterfaceAddress>> interfaces = source ? source() : systemInterfaces();
    return interfaces ? networks(*interfaces) : QStringList();
}

} // namespace SubnetScanner
