#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Finds switchers by sending the protocol's hello to every host address of each local
// IPv4 subnet and collecting the senders of hello replies. Holds no state between calls
// except the replaceable interface source below.
namespace SubnetScanner {

constexpr quint16 Port = 9910;

// One address of one network interface, as the scan looks at it. Addresses are IPv4 in
// host order.
struct InterfaceAddress
{
    bool up = false;
    bool loopback = false;
    std::optional<quint32> ipv4; // absent for other address families
    std::optional<quint32> netmask;
    friend bool operator==(const InterfaceAddress &, const InterfaceAddress &) = default;
};

// Where the scan learns the machine's interfaces. Nothing means the list could not be
// obtained. Tests and benchmarks replace it so that no probe ever reaches a real network.
using InterfaceSource = std::function<std::optional<QList<InterfaceAddress>>()>;
void setInterfaceSource(InterfaceSource source); // an empty function restores the system's
std::optional<QList<InterfaceAddress>> systemInterfaces();

// The addresses to probe for the given interfaces, each once. Subnets wider than /22 are
// cut to the /24 around the interface's own address; /31 and /32 are skipped; network and
// broadcast addresses are left out.
QList<quint32> candidates(const QList<InterfaceAddress> &interfaces);

struct ProbeStats
{
    int probes = 0;         // datagrams the system accepted for sending
    int sockets = 0;        // sockets used (a new one when a send buffer is full)
    qint64 sendNanos = 0;   // time spent sending them
    qint64 listenNanos = 0; // time spent listening afterwards
};

// Sends one hello to port 9910 of every candidate in one burst, then listens for `timeout`
// seconds (plus at most 0.1 s). A reply counts when it has at least 12 bytes and the hello
// flag, whatever its sender. Returns the repliers in ascending order; never fails.
QStringList probe(const QList<quint32> &candidates, double timeout, ProbeStats *stats = nullptr);

// Scans every local subnet: probe(candidates(interfaces), timeout). Blocks the caller.
QStringList scan(double timeout);

// The networks candidates() probes, as "a.b.c.d/n" in ascending order; one that lies
// inside another is left out.
QStringList networks(const QList<InterfaceAddress> &interfaces);
// The same for the interfaces scan() would use now.
QStringList searchedNetworks();

} // namespace SubnetScanner
