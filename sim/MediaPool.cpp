/*
 * Runs the switcher side of a still upload without doing any I/O: handle() picks a step by command
 * code, and the step returns an Outcome for the caller to send and print. An upload needs the pool
 * lock, then an announcement that creates the client's Transfer and its first grant. Chunks and
 * the description may then arrive in either order, and both lead to finishIfComplete(), which
 * checks the MD5 and fills the slot. Releasing the lock or losing the client also drops that
 * client's transfer.
 */
#include "MediaPool.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// 2 + 4 + 2 + 4 + 2 bytes, which puts the slot at offset 6 and the size at offset 8, where
// announce() reads them.
constexpr int FtsdMinBody = 14;  // id, 4 unused, slot, size, mode
// 2 + 64 + 128 + 16 bytes; the hash therefore starts at 2 + 64 + 128 = 194.
constexpr int FtfdMinBody = 210; // id, name 64, description 128, hash 16
constexpr int FtfdName = 2;
constexpr int FtfdNameBytes = 64;
constexpr int FtfdHash = 194;
constexpr int ChunkHeader = 4; // id, length

// Text of a fixed-size name field: up to the first zero byte.
QString fieldText(const QByteArray &b, int first, int max)
{
    // A name that fills the field completely has no zero byte, so the whole field is then taken as
    // text.
    const QByteArray field = b.mid(first, max);
    const qsizetype zero = field.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? field : field.left(zero));
}

// A name as it may appear inside one quoted output line.
QString printable(const QString &name)
{
    // Quotes and backslashes are replaced too, so the name cannot end the quoted part of the line
    // early. The loop sees UTF-16 units, so a character outside the basic plane comes out as two
    // question marks.
    QString out;
    for (QChar c : name)
        out += (c.isPrint() && c != u'"' && c != u'\\') ? c : QChar(u'?');
    return out;
}

QByteArray u16Bytes(quint16 v)
{
    QByteArray b;
    wire::appendU16(b, v);
    return b;
}

} // namespace

MediaPool::MediaPool(const Options &options, int stillCount) : m_options(options), m_errorsLeft(options.errorTimes)
{
    m_stills.resize(std::max(stillCount, 0));
}

// Must list the same codes as handle(), which answers an unlisted one with an empty Outcome.
bool MediaPool::handles(const QByteArray &code)
{
    return code == "LOCK" || code == "FTSD" || code == "FTFD" || code == "FTDa";
}

void MediaPool::setStill(int slot, const QString &name)
{
    // A slot out of range is ignored. The still gets a name but no picture data, hence the zero
    // hash and size 0.
    if (slot >= 0 && slot < m_stills.size())
        m_stills[slot] = Still{true, name, QByteArray(16, '\0'), 0};
}

MediaPool::Outcome MediaPool::handle(int client, const QByteArray &code, const QByteArray &body)
{
    if (code == "LOCK")
        return lock(client, body);
    if (code == "FTSD")
        return announce(client, body);
    if (code == "FTFD")
        return describeTransfer(client, body);
    if (code == "FTDa")
        return chunk(client, body);
    return {};
}

MediaPool::Outcome MediaPool::dropClient(int client)
{
    Outcome out;
    m_transfers.erase(client);
    // An empty m_holder compares unequal to any client number, so this is false when nobody holds
    // the pool.
    if (m_holder == client) {
        m_holder.reset();
        out.lines.append(QStringLiteral("pool: released (client gone)"));
    }
    return out;
}

MediaPool::Outcome MediaPool::lock(int client, const QByteArray &body)
{
    Outcome out;
    // Store (bytes 0-1) 0 is the still pool; byte 2 is the wanted state.
    if (body.size() < 3 || wire::u16(body, 0) != 0)
        return out;
    if (body[2] == '\0') {
        // A release from a client that does not hold the lock changes nothing and gets no answer.
        if (m_holder == client) {
            m_holder.reset();
            // The transfer goes with the lock, so chunks still under way find no entry in
            // m_transfers and are ignored.
            m_transfers.erase(client);
            out.lines.append(QStringLiteral("pool: released"));
        }
        return out;
    }
    // A refused client gets no command back, just silence; the refusal shows up in the output line
    // alone.
    if (m_options.lockedElsewhere || (m_holder && *m_holder != client)) {
        out.lines.append(QStringLiteral("pool: lock refused, held by someone else"));
        return out;
    }
    // The holder may ask again: it gets another LKOB, but no second "locked" line.
    if (!m_holder)
        out.lines.append(QStringLiteral("pool: locked"));
    m_holder = client;
    out.reply.append({"LKOB", u16Bytes(0)});
    return out;
}

MediaPool::Outcome MediaPool::announce(int client, const QByteArray &body)
{
    Outcome out;
    if (body.size() < FtsdMinBody)
        return out;
    const quint16 id = wire::u16(body, 0);
    const int slot = wire::u16(body, 6);
    const qint64 size = wire::u32(body, 8);

    // The configured error comes before the lock and range checks. With errorTimes 2, two
    // announcements are refused and the third goes on to those checks; a negative count is never
    // decremented, so it never runs out.
    if (m_options.errorCode != 0 && m_errorsLeft != 0) {
        if (m_errorsLeft > 0)
            --m_errorsLeft;
        out.reply.append(error(id, quint8(m_options.errorCode)));
        out.lines.append(QStringLiteral("still: slot %1 transfer %2 refused: as configured (error %3)")
                             .arg(slot)
                             .arg(id)
                             .arg(m_options.errorCode));
        return out;
    }
    if (m_holder != client) {
        m_transfers.erase(client);
        out.reply.append(error(id, ErrorNotLocked));
        out.lines.append(QStringLiteral("still: slot %1 transfer %2 refused: pool not locked by the sender (error %3)")
                             .arg(slot)
                             .arg(id)
                             .arg(int(ErrorNotLocked)));
        return out;
    }
    // The slot comes from 16 unsigned bits and cannot be negative, so just the upper bound needs a
    // test. This must stay ahead of the reserve() below, which allocates what the client
    // announced.
    if (slot >= m_stills.size() || size <= 0 || size > m_options.maxSize) {
        m_transfers.erase(client);
        out.reply.append(error(id, ErrorBadRequest));
        out.lines.append(QStringLiteral("still: slot %1 transfer %2 refused: slot or size %3 out of range (error %4)")
                             .arg(slot)
                             .arg(id)
                             .arg(size)
                             .arg(int(ErrorBadRequest)));
        return out;
    }
    // A new announcement replaces whatever this client was sending before.
    Transfer t;
    t.id = id;
    t.slot = slot;
    t.size = size;
    t.data.reserve(size);
    // The floor of 1 matches grant(). Starting from 0, the count would go to -1 on the first
    // chunk, miss the test for 0 in chunk(), and no further grant would follow.
    t.grantLeft = std::max(m_options.chunksPerGrant, 1);
    out.reply.append(grant(t));
    m_transfers[client] = std::move(t);
    return out;
}

MediaPool::Outcome MediaPool::describeTransfer(int client, const QByteArray &body)
{
    Outcome out;
    auto it = m_transfers.find(client);
    // The id must match the running transfer; a description left over from a replaced one is
    // dropped without an answer.
    if (body.size() < FtfdMinBody || it == m_transfers.end() || it->second.id != wire::u16(body, 0))
        return out;
    Transfer &t = it->second;
    t.described = true;
    t.name = fieldText(body, FtfdName, FtfdNameBytes);
    t.hash = body.mid(FtfdHash, 16);
    // This may erase the transfer, so t must not be used afterwards.
    finishIfComplete(client, out);
    return out;
}

MediaPool::Outcome MediaPool::chunk(int client, const QByteArray &body)
{
    Outcome out;
    auto it = m_transfers.find(client);
    if (body.size() < ChunkHeader || it == m_transfers.end() || it->second.id != wire::u16(body, 0))
        return out;
    Transfer &t = it->second;
    const int length = wire::u16(body, 2);
    // Clients round the grant's size down to a multiple of 8, but never below 8.
    const int allowed = std::max(m_options.maxChunk - ChunkHeader, 8);
    QString why;
    // Bytes beyond the length field are tolerated and not stored; a body too short for its length
    // is an error.
    if (length > body.size() - ChunkHeader)
        why = QStringLiteral("chunk shorter than its length field");
    else if (length > allowed)
        why = QStringLiteral("chunk of %1 bytes above the granted %2").arg(length).arg(allowed);
    else if (t.data.size() + length > t.size)
        why = QStringLiteral("more bytes than the announced %1").arg(t.size);
    if (!why.isEmpty()) {
        failTransfer(client, ErrorChunk, why, out);
        return out;
    }
    t.data.append(body.constData() + ChunkHeader, length);
    --t.grantLeft;
    // Once all bytes are in, no new grant goes out, even if the grant is used up or the
    // description is still to come.
    if (t.data.size() == t.size) {
        finishIfComplete(client, out);
    } else if (t.grantLeft == 0) {
        t.grantLeft = std::max(m_options.chunksPerGrant, 1);
        out.reply.append(grant(t));
    }
    return out;
}

// Called after the description and after the last chunk; whichever comes first returns at the
// second check, and the other completes the transfer.
void MediaPool::finishIfComplete(int client, Outcome &out)
{
    auto it = m_transfers.find(client);
    if (it == m_transfers.end())
        return;
    Transfer &t = it->second;
    if (!t.described || t.data.size() != t.size)
        return;
    const QByteArray md5 = QCryptographicHash::hash(t.data, QCryptographicHash::Md5);
    const QString what =
        QStringLiteral("still: slot %1 \"%2\" %3 bytes md5 ").arg(t.slot).arg(printable(t.name)).arg(t.size);
    // Both sides are 16 raw bytes, not hex text. On a mismatch the slot keeps its old still and
    // the client keeps the lock, but it must announce again.
    if (md5 != t.hash) {
        out.reply.append(error(t.id, ErrorHash));
        out.lines.append(what + QStringLiteral("mismatch (error %1)").arg(int(ErrorHash)));
        m_transfers.erase(it);
        return;
    }
    // announce() checked the slot against m_stills, whose size is set in the constructor alone.
    m_stills[t.slot] = Still{true, t.name, md5, t.size};
    QByteArray done = u16Bytes(t.id);
    done.append(6, '\0');
    out.reply.append({"FTDC", done});
    // Has to follow the store above, because describe() reads the slot from m_stills.
    out.broadcast.append(describe(t.slot));
    out.lines.append(what + QStringLiteral("ok"));
    out.stored = Stored{t.slot, t.name, std::move(t.data)};
    m_transfers.erase(it);
}

void MediaPool::failTransfer(int client, quint8 code, const QString &why, Outcome &out)
{
    auto it = m_transfers.find(client);
    if (it == m_transfers.end())
        return;
    // The id and slot are read through the iterator, so the erase comes last.
    out.reply.append(error(it->second.id, code));
    out.lines.append(QStringLiteral("still: slot %1 transfer %2 failed: %3 (error %4)")
                         .arg(it->second.slot)
                         .arg(it->second.id)
                         .arg(why)
                         .arg(int(code)));
    m_transfers.erase(it);
}

wire::Command MediaPool::grant(const Transfer &t) const
{
    // id, four unused bytes, maximum chunk size, chunk count, then fields clients skip.
    QByteArray b = u16Bytes(t.id);
    b.append(4, '\0');
    // Clamped before narrowing: 70000 would otherwise wrap to 4464.
    wire::appendU16(b, quint16(std::clamp(m_options.maxChunk, 0, 0xFFFF)));
    wire::appendU16(b, quint16(std::clamp(m_options.chunksPerGrant, 1, 0xFFFF)));
    b.append(6, '\0');
    return {"FTCD", b};
}

wire::Command MediaPool::error(quint16 id, quint8 code)
{
    QByteArray b = u16Bytes(id);
    b.append(char(code));
    b.append('\0');
    return {"FTDE", b};
}

wire::Command MediaPool::describe(int slot) const
{
    // Pool type 0 (stills), slot, in use, hash, name length and name.
    const Still &s = m_stills.value(slot);
    QByteArray b(2, '\0');
    wire::appendU16(b, quint16(slot));
    b.append(char(s.used ? 1 : 0));
    // An empty hash is padded to 16 bytes, so the name length stays at offset 23 and the name at
    // 24.
    b.append(s.hash.leftJustified(16, '\0', true));
    b.append(2, '\0');
    const QByteArray name = s.name.toUtf8().left(63);
    b.append(char(name.size()));
    b.append(name);
    return {"MPfe", b};
}
