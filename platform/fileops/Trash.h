#pragma once
// The freedesktop.org trash (its layout of version 1.0). Files on the file
// system of the home trash ($XDG_DATA_HOME/Trash) go there; others go to the
// trash of their file system's top directory (its mount point):
// "$top/.Trash/$uid" when "$top/.Trash" is a sticky folder and no link, else
// "$top/.Trash-$uid". The namespace's "Papierkorb" lists the same trashes.

#include "platform/fileops/FileSystem.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

namespace fileops {

struct TrashDirectory {
    QByteArray top;  // the top directory original paths are relative to; empty for the home trash
    QByteArray path; // the trash folder holding "files" and "info"
    QByteArray files() const { return path + "/files"; }
    QByteArray info() const { return path + "/info"; }
};

// The home trash folder ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
QByteArray homeTrashPath();

// The top directory (mount point) of the file system a host path lies on.
QByteArray topDirectoryOf(const QByteArray& hostPath);

// The trash for an item, made when missing; none when no trash is possible.
std::optional<TrashDirectory> trashDirectoryFor(IFileSystem& fs, const QByteArray& hostPath);

// Every trash that exists: the home trash, then those of the top directories.
std::vector<TrashDirectory> existingTrashDirectories();

// Tests declare their own top directories (and no others): a path below one
// of them has it as its top directory. Empty: the mount table again.
void setTopDirectoriesForTesting(std::vector<QByteArray> tops);

// What a ".trashinfo" file says.
struct TrashInfo {
    QByteArray originalPath; // absolute host path
    QDateTime deletionDate;  // local time; invalid when unreadable
};
std::optional<TrashInfo> readTrashInfo(const TrashDirectory& trash, const QByteArray& name);

// Moves an item into `trash` (same file system): the ".trashinfo" file is
// made first with O_EXCL (a taken name gets a number), then the item is
// renamed into "files" without replacing. Returns 0 or -errno, and the name
// the item got inside the trash.
int moveToTrash(IFileSystem& fs, const TrashDirectory& trash, const QByteArray& hostPath,
                QByteArray* trashedName);

// The trash and item name of a host path inside a trash's "files" folder.
std::optional<std::pair<TrashDirectory, QByteArray>>
locateTrashedItem(const QByteArray& trashedHostPath);

} // namespace fileops
