// How it works
// ------------
// A transfer walks through three phases:
//
//   lock       LOCK (lock the pool) was sent; waiting for LKOB.
//   requested  LKOB came: FTSD announces the transfer (id, slot, size, mode); waiting
//              for the switcher's first grant.
//   sending    FTCD grants came: the description FTFD goes out once, then as many FTDa
//              chunks as each grant allows, sized to the switcher's largest chunk.
//
// FTDC (done) ends it well, FTDE (error) badly, except error 1 ("try again"), after which
// the transfer is announced afresh 0.5 s later, three times at most, with the pool still
// locked. Every ending but an interrupted session unlocks the pool. Time-outs, measured
// from the last transfer block of any kind: 4 s without the lock (someone else holds the
// pool), 10 s without a word once locked. A lock that arrives when no transfer runs is
// released at once.
//
// Transfer blocks carry the transfer id in their first two bytes; grants, completions
// and errors of another transfer are ignored, but still count as a sign of life.

#include "StillTransfer.h"

#include <algorithm>

namespace {

const QByteArray LockBody("\x00\x00\x01\x00", 4);
const QByteArray UnlockBody("\x00\x00\x00\x00", 4);

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

} // namespace

std::vector<StillTransfer::Output> StillTransfer::takeOutput()
{
    std::vector<Output> out;
    out.swap(m_output);
    return out;
}

void StillTransfer::start(quint16 transferId, const QByteArray &data, const QByteArray &hash, int slot,
                          const QString &name, quint16 mode, Time now)
{
    if (m_upload)
        return; // one transfer at a time; the running one continues
    Upload u;
    u.id = transferId;
    u.slot = slot;
    u.data = data;
    u.hash = hash;
    u.name = name;
    u.mode = mode;
    u.lastActivity = now;
    m_upload = std::move(u);
    log(QStringLiteral("upload: lock pool, %1 bytes → slot %2").arg(data.size()).arg(slot));
    send({{"LOCK", LockBody}});
}

void StillTransfer::requestTransfer()
{
    const Upload &u = *m_upload;
    log(QStringLiteral("upload: FTSD id %1 slot %2 size %3 mode %4")
            .arg(u.id)
            .arg(u.slot)
            .arg(u.data.size())
            .arg(u.mode));
    QByteArray body;
    wire::appendU16(body, u.id);
    body.append(zeros(4));
    wire::appendU16(body, quint16(u.slot));
    wire::appendU32(body, quint32(u.data.size()));
    wire::appendU16(body, u.mode);
    body.append(zeros(2));
    send({{"FTSD", body}});
}

void StillTransfer::handle(const QByteArray &code, const QByteArray &body, Time now)
{
    if (!m_upload) {
        if (code == "LKOB")
            send({{"LOCK", UnlockBody}}); // release a lock nobody needs
        return;
    }
    Upload &u = *m_upload;
    u.lastActivity = now;
    const bool forUs = body.size() >= 2 && wire::u16(body, 0) == u.id;

    if (code == "LKOB") {
        if (u.phase == Phase::lock) {
            u.phase = Phase::requested;
            requestTransfer();
            publish({std::nullopt, UploadMessage{UploadMessage::transferring}, std::nullopt});
        }
    } else if (code == "FTCD" && body.size() >= 10 && forUs) {
        sendGranted(body);
    } else if (code == "FTDC" && forUs) {
        log(QStringLiteral("upload: complete"));
        finish(true, UploadMessage::storedAs(u.name, u.slot));
    } else if (code == "FTDE" && body.size() >= 3 && forUs) {
        failed(quint8(body[2]), now);
    }
}

// A grant: the description once, then the chunks it allows, then the progress.
void StillTransfer::sendGranted(const QByteArray &body)
{
    Upload &u = *m_upload;
    const int maxChunk = wire::u16(body, 6);
    const int chunk = maxChunk >= 1364 ? 1360 : maxChunk < 12 ? 8 : (maxChunk - 4) / 8 * 8;
    const int granted = wire::u16(body, 8);
    const QByteArray transferId = body.left(2);
    if (!u.descSent) {
        QByteArray desc = transferId;
        QByteArray name = u.name.toUtf8().left(63);
        desc.append(name.leftJustified(64, '\0'));
        desc.append(zeros(128));
        desc.append(u.hash.left(16).leftJustified(16, '\0'));
        desc.append(zeros(2));
        send({{"FTFD", desc}});
        u.descSent = true;
    }
    u.phase = Phase::sending;
    const qsizetype size = u.data.size();
    for (int i = 0; i < granted && u.sent < size; ++i) {
        const qsizetype end = std::min(u.sent + chunk, size);
        QByteArray data = transferId;
        wire::appendU16(data, quint16(end - u.sent));
        data.append(u.data.constData() + u.sent, end - u.sent);
        send({{"FTDa", data}});
        u.sent = end;
    }
    const double progress = double(u.sent) / double(std::max<qsizetype>(size, 1));
    publish({std::optional<double>(progress), std::nullopt, std::nullopt});
}

void StillTransfer::failed(int error, Time now)
{
    Upload &u = *m_upload;
    log(QStringLiteral("upload: error %1").arg(error));
    if (error != 1 || u.retries >= MaxRetries) {
        finish(false, UploadMessage::rejectedWith(error));
        return;
    }
    ++u.retries;
    u.sent = 0;
    u.descSent = false;
    u.phase = Phase::requested;
    u.retryAt = now + RetryDelay; // the pool stays locked meanwhile
}

void StillTransfer::tick(Time now)
{
    if (!m_upload)
        return;
    if (m_upload->retryAt && now >= *m_upload->retryAt) {
        m_upload->retryAt.reset();
        requestTransfer();
    }
    const auto silent = now - m_upload->lastActivity;
    if (m_upload->phase == Phase::lock && silent > LockTimeout)
        finish(false, UploadMessage{UploadMessage::poolLocked});
    else if (m_upload->phase != Phase::lock && silent > TransferTimeout)
        finish(false, UploadMessage{UploadMessage::noAnswer});
}

void StillTransfer::interrupt()
{
    if (!m_upload)
        return;
    m_upload.reset();
    publish({std::optional<std::optional<double>>(std::optional<double>()), UploadMessage{UploadMessage::interrupted},
             true});
}

// The link drops the unlock by itself when the session is not up.
void StillTransfer::finish(bool ok, const UploadMessage &message)
{
    m_upload.reset();
    send({{"LOCK", UnlockBody}});
    publish({std::optional<std::optional<double>>(std::optional<double>()), message, !ok});
}
