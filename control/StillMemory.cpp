/*
 * Keeps a map of switcher key, slot and still in memory and mirrors it to a JSON file. The
 * constructor loads the file once through decode; later changes go to m_switchers first, and save
 * then hands a complete encoded copy to a pool with a single thread. That thread also replaces the
 * preview pictures, so files change in the order the jobs were queued. The jobs work on captured
 * copies and post their outcome back with queued calls, which alone update m_saveFailed and
 * m_pendingPreviews after a write.
 */
#include "StillMemory.h"

#include "ShowFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A larger file is not read at all: the constructor's result stays empty and the file is backed up
// like a damaged one.
constexpr qint64 maxFileSize = 4 * 1024 * 1024;

} // namespace

StillMemory::StillMemory(const QString &path, QObject *parent) : QObject(parent), m_path(path)
{
    m_saver.setMaxThreadCount(1);
    if (m_path.isEmpty())
        return;
    ShowFile::removeInterruptedWrites(m_path);
    QFile file(m_path);
    if (!file.exists())
        return;
    std::optional<Switchers> read;
    if (file.size() <= maxFileSize && file.open(QIODevice::ReadOnly))
        read = decode(file.readAll());
    if (read)
        m_switchers = *read;
    else
        ShowFile::backUp(m_path, ShowFile::stamp()); // the next save replaces it
}

StillMemory::~StillMemory()
{
    // The queued jobs use `this` as the target of their queued calls, so they must have ended
    // before the object goes.
    m_saver.waitForDone();
}

QString StillMemory::key(const QString &host, const QString &productName)
{
    // With an empty product name this yields the prefix switchersAt searches for. The separator
    // ends the host, so host "desk" does not match a key that starts with "desk2".
    return host + QStringLiteral(" · ") + productName;
}

StillMemory::Switchers StillMemory::switchersAt(const QString &host) const
{
    Switchers out;
    const QString prefix = key(host, QString());
    for (auto it = m_switchers.cbegin(); it != m_switchers.cend(); ++it)
        if (it.key().startsWith(prefix))
            out.insert(it.key(), it.value());
    return out;
}

void StillMemory::remember(const QString &switcher, int slot, const RememberedStill &still)
{
    Slots &held = m_switchers[switcher];
    // Sending the same still again causes no write. contains() is asked as well because value()
    // gives a default still for a free slot, which is not the same as one remembered there.
    if (held.contains(slot) && held.value(slot) == still)
        return;
    held.insert(slot, still);
    save();
}

QString StillMemory::previewPath(const QString &switcher, int slot) const
{
    if (m_path.isEmpty() || slot < 0)
        return {};
    // The key is an address and a product name as the switcher gave them: only letters,
    // digits, dots and dashes of it make the name, and a digest of the whole keeps two
    // keys that tame alike apart.
    QString tame;
    // Each character outside the set becomes one underscore, so the separator " · " turns into
    // "___".
    for (QChar c : switcher.left(60))
        tame += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : u'_';
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(switcher.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return QFileInfo(m_path).dir().filePath(
        QStringLiteral("standbild-vorschau/%1-%2-%3.png").arg(tame, digest, QString::number(slot)));
}

void StillMemory::keepPreview(const QString &switcher, int slot, const QByteArray &png)
{
    const QString path = previewPath(switcher, slot);
    if (path.isEmpty())
        return;
    // A count, not a flag: with two writes queued for one path it goes 2, 1, 0, and the picture
    // stays pending until the second is done.
    ++m_pendingPreviews[path];
    m_saver.start([this, path, png] {
        // The old picture goes first: should the new one not land, none shows rather
        // than the wrong one.
        QFile::remove(path);
        if (!png.isEmpty() && QDir().mkpath(QFileInfo(path).path()))
            ShowFile::write(path, png);
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                if (--m_pendingPreviews[path] <= 0)
                    m_pendingPreviews.remove(path);
                emit previewsChanged();
            },
            Qt::QueuedConnection);
    });
}

void StillMemory::save()
{
    if (m_path.isEmpty())
        return;
    // The map is encoded here, before the job starts, so the writer gets a snapshot and
    // m_switchers may change meanwhile.
    m_saver.start([this, path = m_path, bytes = encode(m_switchers)] {
        const bool ok = ShowFile::write(path, bytes);
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                if (ok == !m_saveFailed)
                    return;
                m_saveFailed = !ok;
                emit saveFailedChanged();
            },
            Qt::QueuedConnection);
    });
}

QList<int> StillMemory::missing(const Slots &remembered, const PoolReport &pool, int stillCount)
{
    QList<int> out;
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it) {
        // With a stillCount of 20, slot 19 is still checked and slot 20 is left out; 0 means
        // unknown and sets no upper limit.
        if (it.key() < 0 || (stillCount > 0 && it.key() >= stillCount))
            continue;
        const PoolStill there = pool.value(it.key());
        if (!there.used || there.md5 != it->md5)
            out.append(it.key());
    }
    return out;
}

QByteArray StillMemory::encode(const Switchers &switchers)
{
    QJsonArray list;
    for (auto s = switchers.cbegin(); s != switchers.cend(); ++s) {
        QJsonObject held;
        for (auto it = s->cbegin(); it != s->cend(); ++it)
            held.insert(QString::number(it.key()),
                        QJsonObject{{QStringLiteral("path"), it->path},
                                    {QStringLiteral("name"), it->name},
                                    {QStringLiteral("md5"), QString::fromLatin1(it->md5.toHex())}});
        list.append(QJsonObject{{QStringLiteral("switcher"), s.key()}, {QStringLiteral("stills"), held}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("switchers"), list}}).toJson(QJsonDocument::Indented);
}

std::optional<StillMemory::Switchers> StillMemory::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Decoding is all or nothing: one bad entry rejects the whole file, so the constructor backs
    // it up rather than letting the next save drop that entry unnoticed.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue list = doc.object().value(QStringLiteral("switchers"));
    if (!list.isArray())
        return std::nullopt;
    Switchers out;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonValue key = entry.toObject().value(QStringLiteral("switcher"));
        const QJsonValue held = entry.toObject().value(QStringLiteral("stills"));
        if (!key.isString() || !held.isObject())
            return std::nullopt;
        Slots &target = out[key.toString()];
        const QJsonObject object = held.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool number = false;
            const int slot = it.key().toInt(&number);
            const QJsonObject still = it.value().toObject();
            const QByteArray md5 = QByteArray::fromHex(still.value(QStringLiteral("md5")).toString().toLatin1());
            if (!number || slot < 0 || !still.value(QStringLiteral("path")).isString()
                || !still.value(QStringLiteral("name")).isString() || md5.size() != 16)
                return std::nullopt;
            target.insert(slot, {still.value(QStringLiteral("path")).toString(),
                                 still.value(QStringLiteral("name")).toString(), md5});
        }
    }
    return out;
}
