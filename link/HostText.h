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
