#pragma once

// The still pool as the switcher keeps it: the pool lock with its holder, one incoming
// transfer per client, the stills stored in their slots. No I/O: each call returns the
// commands to send back to that client, commands for every client, and output lines.
//
// How a transfer runs (the client's side mirrors it):
//   LOCK 00 00 01 00  -> LKOB, when the pool is free or already the caller's
//   FTSD id,0,slot,size,mode  -> FTCD id, max chunk size, chunks granted (or FTDE id, code)
//   FTFD id, name, hash       -> remembered; may come before or after the data
//   FTDa id, length, bytes    -> collected; once the granted chunks are in, the next grant
//   all bytes + FTFD          -> MD5 of the data against the FTFD hash: FTDC or FTDE
//   LOCK 00 00 00 00          -> released
// Chunks are taken in the order the client's packets were sent (the session delivers
// them in packet-id order), since a chunk carries no offset of its own.
//
// Error codes in FTDE (code 1 means "busy, try again"; the others are final):
//   1 busy (only when configured), 2 bad announcement (slot or size out of range),
//   3 pool not locked by this client, 4 chunk breaks the grant (longer than granted,
//   or more bytes than announced), 5 MD5 of the data differs from the description.
// The next grant goes out as soon as the chunks of the last one are in, so a client
// sending ahead of its grants is not caught here; that rule is the client's to test.

#include "Wire.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <optional>

class MediaPool
{
public:
    struct Options
    {
        int maxChunk = 1364; // grant's maximum chunk size, chunk header included
        int chunksPerGrant = 32;
        bool lockedElsewhere = false; // someone outside holds the pool: no LKOB ever
        int errorCode = 0;            // answer FTSD with FTDE of this code ...
        int errorTimes = -1;          // ... this many times (-1: always)
        qint64 maxSize = qint64(3840) * 2160 * 4;
    };

    struct Still
    {
        bool used = false;
        QString name;
        QByteArray hash;
        qint64 size = 0;
    };

    // A still that arrived whole and intact, for writing out.
    struct Stored
    {
        int slot = 0;
        QString name;
        QByteArray data;
    };

    struct Outcome
    {
        wire::Commands reply;     // to the calling client
        wire::Commands broadcast; // to every live client
        QList<QString> lines;     // for standard output
        std::optional<Stored> stored;
    };

    enum ErrorCode : quint8 {
        ErrorBusy = 1,
        ErrorBadRequest = 2,
        ErrorNotLocked = 3,
        ErrorChunk = 4,
        ErrorHash = 5,
    };

    MediaPool(const Options &options, int stillCount);

    static bool handles(const QByteArray &code);
    Outcome handle(int client, const QByteArray &code, const QByteArray &body);
    // The client is gone: its lock and its transfer go with it.
    Outcome dropClient(int client);

    void setStill(int slot, const QString &name);
    const QList<Still> &stills() const { return m_stills; }
    std::optional<int> holder() const { return m_holder; }
    // One "MPfe"-style block describing a slot, as sent in the initial dump and on change.
    wire::Command describe(int slot) const;

private:
    struct Transfer
    {
        quint16 id = 0;
        int slot = 0;
        qint64 size = 0;
        QByteArray data;
        bool described = false;
        QString name;
        QByteArray hash;
        int grantLeft = 0; // chunks still to come before the next grant
    };

    Outcome lock(int client, const QByteArray &body);
    Outcome announce(int client, const QByteArray &body);
    Outcome describeTransfer(int client, const QByteArray &body);
    Outcome chunk(int client, const QByteArray &body);
    void finishIfComplete(int client, Outcome &out);
    void failTransfer(int client, quint8 code, const QString &why, Outcome &out);
    wire::Command grant(const Transfer &t) const;
    static wire::Command error(quint16 id, quint8 code);

    Options m_options;
    QList<Still> m_stills;
    std::optional<int> m_holder;
    int m_errorsLeft;
    std::map<int, Transfer> m_transfers; // by client
};
