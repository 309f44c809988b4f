/*
 * Packs a show and its still pictures into a plain folder, and takes such a folder in again.
 * write() makes the folders, then puts down the show, the pictures and the manifest in that order;
 * read() goes through the show, the manifest and the pictures it lists. With a picture folder
 * given, read() copies through the same copyPicture() as write(), and it accepts only names that
 * pass safeName(), as those made by pictureName() do. A show that cannot be read or written ends
 * the run with an error text, while a picture that cannot be taken is only listed as skipped.
 */
#include "ShowMove.h"

#include "ShowFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kShow = QStringLiteral("show.json");
const QString kManifest = QStringLiteral("umzug.json");
const QString kPictures = QStringLiteral("standbilder");

// A name this program makes for a picture: "<slot>-<stem>.<ext>", letters, digits, "-",
// "_" and "." only, never starting with a dot.
QString pictureName(int slot, const QString &original)
{
    // The stem is everything before the last dot, and each run of other characters in it becomes
    // one "_": slot 3 with "Logo neu.v2.PNG" gives "3-Logo_neu_v2.png".
    const QFileInfo info(original);
    QString stem = info.completeBaseName();
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    QString ext = info.suffix().toLower();
    ext.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    // The cuts to 60 and 8 characters keep the whole name well below the 128 that safeName() lets
    // through on reading.
    QString name = QString::number(slot) + QLatin1Char('-') + stem.left(60);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext.left(8);
    return name;
}

// Checks a name from the manifest before it becomes part of a path. No separator, leading dot or
// ".." gets through, so "3-Logo.png" passes while "../a.png" and "a/b.png" do not.
bool safeName(const QString &name)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,127}$"));
    return ok.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// Copies a regular file of bounded size, never through a link; false on any failure.
bool copyPicture(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    // isFile() follows links and would say yes to a link that points at a file, so the link is
    // asked about separately.
    if (info.isSymLink() || !info.isFile() || info.size() > ShowMove::maxPictureSize)
        return false;
    // QFile::copy() refuses to overwrite, so without this a second run into the same folder would
    // skip every picture already there.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// `ok` tells an empty file from one that was not read: a missing, linked, oversized or unreadable
// file gives empty bytes and false.
QByteArray readBounded(const QString &path, qint64 limit, bool *ok)
{
    const QFileInfo info(path);
    const auto bytes = !info.isSymLink() && info.isFile() ? ShowFile::readBytes(path, limit) : std::nullopt;
    *ok = bytes.has_value();
    return bytes.value_or(QByteArray());
}

} // namespace

namespace ShowMove {

// Skipped pictures do not count as an error, so a caller learns of them only through `skipped`,
// which is appended to and not cleared.
std::optional<QString> write(const QString &folder, const Package &package, QStringList *skipped)
{
    const QDir dir(folder);
    if (!QDir().mkpath(dir.filePath(kPictures)))
        return QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder));
    const auto bytes = ShowFile::encode(package.show);
    if (!bytes || !ShowFile::write(dir.filePath(kShow), *bytes))
        return QStringLiteral("Die Show kann nicht nach „%1“ geschrieben werden.")
            .arg(QDir::toNativeSeparators(folder));

    QJsonArray stills;
    for (const Still &s : package.stills) {
        const QString name = pictureName(s.slot, s.file);
        if (!copyPicture(s.file, dir.filePath(kPictures + QLatin1Char('/') + name))) {
            if (skipped)
                skipped->append(QDir::toNativeSeparators(s.file));
            continue;
        }
        stills.append(QJsonObject{{QStringLiteral("switcher"), s.switcher},
                                  {QStringLiteral("slot"), s.slot},
                                  {QStringLiteral("name"), s.name},
                                  {QStringLiteral("md5"), QString::fromLatin1(s.md5.toHex())},
                                  {QStringLiteral("file"), name}});
    }
    // Built after the copying, so it lists just the pictures that arrived. read() refuses a
    // manifest whose "format" is not 1.
    QJsonObject manifest{{QStringLiteral("format"), 1}, {QStringLiteral("stills"), stills}};
    if (!package.rolavoHost.isEmpty())
        manifest.insert(QStringLiteral("rolavoHost"), package.rolavoHost);
    if (!ShowFile::write(dir.filePath(kManifest), QJsonDocument(manifest).toJson(QJsonDocument::Indented)))
        return QStringLiteral("Die Show kann nicht nach „%1“ geschrieben werden.")
            .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

Read read(const QString &folder, const QString &pictureDir)
{
    Read out;
    const QDir dir(folder);
    const QString where = QDir::toNativeSeparators(folder);
    bool ok = false;
    const QByteArray showBytes = readBounded(dir.filePath(kShow), ShowFile::maxFileSize, &ok);
    const auto show = ok ? ShowFile::decode(showBytes) : std::nullopt;
    if (!show) {
        out.error = QStringLiteral("In „%1“ liegt keine lesbare Show (show.json).").arg(where);
        return out;
    }
    Package package;
    package.show = *show;

    // Without a manifest the folder is a bare show: no pictures, no address.
    const QByteArray manifestBytes = readBounded(dir.filePath(kManifest), maxManifestSize, &ok);
    if (ok) {
        const QJsonDocument doc = QJsonDocument::fromJson(manifestBytes);
        // Broken JSON gives a document that is no object, and a missing "format" reads as 0, so
        // both end here just as a format 2 does.
        if (!doc.isObject() || doc.object().value(QStringLiteral("format")).toInt() != 1) {
            out.error = QStringLiteral("„umzug.json“ in „%1“ ist beschädigt oder stammt von einer "
                                       "neueren Orvella-Version.")
                            .arg(where);
            return out;
        }
        const QJsonObject m = doc.object();
        package.rolavoHost = m.value(QStringLiteral("rolavoHost")).toString().trimmed().left(255);
        if (!pictureDir.isEmpty() && !QDir().mkpath(pictureDir)) {
            out.error = QStringLiteral("Der Ordner „%1“ für die Standbilder kann nicht angelegt werden.")
                            .arg(QDir::toNativeSeparators(pictureDir));
            return out;
        }
        for (const QJsonValue &v : m.value(QStringLiteral("stills")).toArray()) {
            const QJsonObject o = v.toObject();
            Still s;
            s.switcher = o.value(QStringLiteral("switcher")).toString();
            // Slot 0 is valid, so a missing or non-numeric slot has to become -1 to be refused
            // below.
            s.slot = o.value(QStringLiteral("slot")).toInt(-1);
            s.name = o.value(QStringLiteral("name")).toString();
            s.md5 = QByteArray::fromHex(o.value(QStringLiteral("md5")).toString().toLatin1());
            const QString file = o.value(QStringLiteral("file")).toString();
            if (s.switcher.isEmpty() || s.slot < 0 || s.slot > 0xffff || s.md5.size() != 16 || !safeName(file)) {
                out.skipped.append(file);
                continue;
            }
            const QString from = dir.filePath(kPictures + QLatin1Char('/') + file);
            // The look without copying applies the tests of copyPicture() itself, and the still
            // then points into the package folder.
            if (pictureDir.isEmpty()) {
                const QFileInfo info(from);
                if (info.isSymLink() || !info.isFile() || info.size() > maxPictureSize) {
                    out.skipped.append(file);
                    continue;
                }
                s.file = from;
            } else {
                // A bare name of a safe alphabet: nothing from the folder decides where a
                // copy lands.
                const QString to = QDir(pictureDir).filePath(file);
                if (!copyPicture(from, to)) {
                    out.skipped.append(file);
                    continue;
                }
                s.file = to;
            }
            package.stills.append(s);
        }
    }
    // Set only at the end: each error return above leaves `package` empty, which is how the caller
    // tells failure from success.
    out.package = package;
    return out;
}

} // namespace ShowMove
