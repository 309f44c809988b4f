#pragma once

#include <QString>

// Host text -> host and port (default 9910). Bracketed and bare IPv6 literals and texts
// whose part after a single colon is not a port number are passed on whole.
struct HostAndPort
{
    QString host;
    quint16 port = 9910;
    friend bool operator==(const HostAndPort &, const HostAndPort &) = default;
};

HostAndPort parseHostText(const QString &text);

// Why host text (already trimmed) cannot lead to a switcher, judged by the same rules
// parseHostText splits by: a host that is an IPv4 address, a bare IPv6 address or a
// DNS name, optionally followed by ":port" (IPv4 and names only).
enum class HostTextFault {
    none,
    port,       // after the single colon: not a number from 1 to 65535
    ipv4,       // digits and dots only, but not four numbers from 0 to 255
    characters, // anything else: blanks inside, slashes, brackets, an empty host …
};

HostTextFault hostTextFault(const QString &text);

// The same switcher: equal hosts (letters in any case) and equal ports.
bool sameHostText(const QString &a, const QString &b);
