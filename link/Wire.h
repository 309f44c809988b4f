#pragma once

// Byte layout of the switcher's UDP control protocol. All numbers are big-endian.
//
// Packet header, 12 bytes:
//   0  bits 7..3  flags: 0x80 ack, 0x20 retransmission, 0x10 hello, 0x08 reliable
//   0  bits 2..0 + byte 1   11-bit packet length including the header
//   2..3   session id
//   4..5   acknowledged remote packet id (in an acknowledgement)
//   6..9   zero
//   10..11 packet id of a reliable packet
//
// Command block inside a reliable packet:
//   0..1 block length including this 8-byte block header
//   2..3 zero (ignored on receipt)
//   4..7 four-character ASCII code
//   8..  body

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace wire {

constexpr int HeaderSize = 12;
constexpr int BlockHeaderSize = 8;
constexpr int MaxPacketLength = 0x7FF;
constexpr quint16 DefaultPort = 9910;

constexpr quint8 FlagAck = 0x80;
constexpr quint8 FlagRetransmit = 0x20;
constexpr quint8 FlagHello = 0x10;
constexpr quint8 FlagReliable = 0x08;

constexpr int HelloSize = 20;
constexpr int AckSize = 12;
// Byte 12 of a hello reply: 2 accepts the session, 3 means "no free connection".
constexpr quint8 HelloReplyAccept = 2;
constexpr quint8 HelloReplyRefuse = 3;

inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}
inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}
inline void putU16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}
inline void appendU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
inline void appendU32(QByteArray &b, quint32 v)
{
    appendU16(b, quint16(v >> 16));
    appendU16(b, quint16(v & 0xFFFF));
}

inline quint8 flags(const QByteArray &packet)
{
    return quint8(packet[0]) & 0xF8;
}
inline int lengthField(const QByteArray &packet)
{
    return (quint8(packet[0]) & 0x07) * 256 + quint8(packet[1]);
}

// A 12-byte header with the given flags, total length, session id, acked id and packet id.
inline QByteArray header(quint8 flagBits, int totalLength, quint16 session, quint16 ackId, quint16 packetId)
{
    QByteArray h(HeaderSize, '\0');
    h[0] = char(flagBits | ((totalLength >> 8) & 0x07));
    h[1] = char(totalLength & 0xFF);
    putU16(h, 2, session);
    putU16(h, 4, ackId);
    putU16(h, 10, packetId);
    return h;
}

// The client's hello (also the subnet probe): 10 14 SS SS 00 00 00 00 00 3A 00 00 01 00*7.
inline QByteArray hello(quint16 session)
{
    QByteArray h = header(FlagHello, HelloSize, session, 0, 0);
    h[9] = char(0x3A);
    h.append(char(0x01));
    h.append(7, '\0');
    return h;
}

inline QByteArray ack(quint16 session, quint16 remoteId)
{
    return header(FlagAck, AckSize, session, remoteId, 0);
}

// One command: a four-character code and its body.
struct Command
{
    QByteArray code; // four ASCII bytes
    QByteArray body;
    friend bool operator==(const Command &, const Command &) = default;
};
using Commands = QList<Command>;

// Frames commands as blocks, one after another without padding.
inline QByteArray blocks(const Commands &commands)
{
    QByteArray out;
    for (const Command &c : commands) {
        const QByteArray code = c.code.left(4).leftJustified(4, '\0');
        appendU16(out, quint16(c.body.size() + BlockHeaderSize));
        out.append(2, '\0');
        out.append(code);
        out.append(c.body);
    }
    return out;
}

// Length of the reliable packet that would carry these commands, header included; more
// than MaxPacketLength cannot be described by the 11-bit length field.
inline qsizetype reliableLength(const Commands &commands)
{
    qsizetype total = HeaderSize;
    for (const Command &c : commands)
        total += BlockHeaderSize + c.body.size();
    return total;
}

// A complete reliable packet carrying the given blocks.
inline QByteArray reliable(quint16 session, quint16 packetId, const QByteArray &payload)
{
    return header(FlagReliable, HeaderSize + int(payload.size()), session, 0, packetId) + payload;
}

// Picture size of a video mode (none: 1920 x 1080).
inline QSize videoPixelSize(std::optional<int> videoMode)
{
    if (!videoMode)
        return {1920, 1080};
    switch (*videoMode) {
    case 0:
    case 2: return {720, 486};
    case 1:
    case 3: return {720, 576};
    case 4:
    case 5: return {1280, 720};
    default: break;
    }
    if (*videoMode >= 14 && *videoMode <= 19)
        return {3840, 2160};
    return {1920, 1080};
}

} // namespace wire
