#pragma once

// The show file: compact UTF-8 JSON with members in a fixed order, read leniently where
// older files may differ and strictly where a wrong value would mean a wrong show.

#include "ShowScene.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ShowFile {

// Files larger than this are treated as damaged instead of being read into memory.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

// Arrays and objects nested deeper than this make a file damaged (a show nests four deep).
constexpr int maxDepth = 64;

// None when the bytes are not a show (syntax, nesting beyond maxDepth, a missing required
// member, a wrong type, a number out of range, a bad key inside "aux" or "auxNames").
std::optional<SavedShow> decode(const QByteArray &bytes);
// None when the show cannot be encoded.
std::optional<QByteArray> encode(const SavedShow &show);

// The file's bytes; none for a missing or unreadable file or one larger than `limit`.
std::optional<QByteArray> readBytes(const QString &path, qint64 limit = maxFileSize);
// Reads and decodes the file; none for a missing, unreadable, oversized or damaged file.
std::optional<SavedShow> read(const QString &path);
// Replaces the file atomically (temporary file, then rename). False on any failure.
bool write(const QString &path, const QByteArray &bytes);
// The MD5 of the file's bytes; empty when there is no file, none when it cannot be read.
std::optional<QByteArray> md5Of(const QString &path);
enum class Guarded { Written, Failed, ChangedElsewhere };
// Writes as write() does, but only while the file still holds what this program last
// read or wrote there (`expectedMd5`; empty: no file), or is gone: a file another
// program changed meanwhile is left as it is.
Guarded writeOver(const QString &path, const QByteArray &bytes, const QByteArray &expectedMd5);
// Removes the temporary files of writes that were cut off: a process killed between
// linking its finished temporary file as "<file name>.XXXXXX" (six letters) and the
// rename leaves it behind, as does one killed while writing where the file system has
// no unnamed temporary files. Returns how many were removed.
int removeInterruptedWrites(const QString &path);

// Seconds since 1970-01-01 UTC, the fraction cut off.
qint64 stamp();

// "<name without extension>.defekt-<stamp>.json" beside the file.
QString backupPath(const QString &path, qint64 stamp);
// The same with another word than "defekt" ("vor-import", "fremd", …).
QString backupPath(const QString &path, const QString &word, qint64 stamp);
// Copies a damaged file to its backup name. True when the backup holds the file's bytes
// afterwards (also when an identical backup of the same second exists already).
bool backUp(const QString &path, qint64 stamp);

// One-time adoption of the test build's show file "show-rolavotest.json" in dir. Each
// failed file step is skipped and the next one runs. True when there was one to adopt
// (the caller then adopts three of the test build's preferences too).
bool mergeRolavoTest(const QString &dir, const QString &mainPath);

} // namespace ShowFile
