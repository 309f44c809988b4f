#pragma once

// A show packed into a folder to carry to another computer (a USB stick): the show file,
// the picture files of the stills remembered for the show's switcher and the cue
// application's address. A plain folder, not an archive: it can be looked into and
// copied with any file manager, a half-copied stick still shows what arrived, and
// reading it needs no unpacking that could write anywhere.
//
//   <folder>/show.json          the show, as the program writes it
//   <folder>/umzug.json         {"format":1,"rolavoHost":…,"stills":[{"switcher":…,
//                               "slot":N,"name":…,"md5":hex,"file":…}]}
//   <folder>/standbilder/<file> the pictures, under names this program chose
//
// Reading trusts nothing in the folder: file names are bare names of a restricted
// alphabet inside standbilder/, links are not followed, sizes are bounded, and pictures
// are copied only into the folder the caller names, under names made here.

#include "ShowScene.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ShowMove {

// One remembered still: which switcher (its memory key), slot, pool name, the MD5 of
// the bytes sent, and the picture file (where it is on this computer).
struct Still
{
    QString switcher;
    int slot = 0;
    QString name;
    QByteArray md5;
    QString file;
    bool operator==(const Still &) const = default;
};

struct Package
{
    SavedShow show;
    QList<Still> stills;
    // The cue application's address of the room the show was made in; empty: none.
    QString rolavoHost;
};

constexpr qint64 maxPictureSize = 64 * 1024 * 1024;
constexpr qint64 maxManifestSize = 4 * 1024 * 1024;

// Writes the package into `folder` (made if missing; a show already there is replaced).
// Stills whose file is gone are left out and named in `skipped`. Returns the error in
// the operator's words, or none.
std::optional<QString> write(const QString &folder, const Package &package, QStringList *skipped = nullptr);

struct Read
{
    std::optional<Package> package; // none: `error` says why
    QString error;
    QStringList skipped; // pictures named in the folder that could not be taken
};

// Reads the package in `folder`. With an empty `pictureDir` nothing is copied (a look
// before asking); otherwise the pictures are copied into `pictureDir` and each still's
// file names the copy.
Read read(const QString &folder, const QString &pictureDir = {});

} // namespace ShowMove
