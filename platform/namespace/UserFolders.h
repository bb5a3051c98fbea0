#pragma once
// The user's folders on the host: home, documents, desktop (from the XDG user
// directories) and the trash folders of the freedesktop.org trash.

#include <QByteArray>
#include <vector>

namespace shellns {

QByteArray homeHostPath();
// An XDG user directory ("DESKTOP", "DOCUMENTS", "TEMPLATES", ...) from
// user-dirs.dirs, or home + "/" + fallback when it names none.
QByteArray userDirHostPath(const char* key, const char* fallback);
// The user's desktop folder; empty when the user has none (the desktop is then
// a virtual folder, with no path of its own).
QByteArray desktopHostPath();
// The documents folder when it exists, else the home folder.
QByteArray documentsHostPath();
QByteArray configHostPath();
QByteArray dataHostPath();
QByteArray cacheHostPath();

struct TrashLocation {
    QByteArray top;   // folder the original paths are relative to; "" for the home trash
    QByteArray files; // .../files
    QByteArray info;  // .../info
};
// The home trash and the trash folders of the mounted drives that have one.
std::vector<TrashLocation> trashLocations();

bool isDirectory(const QByteArray& hostPath);

} // namespace shellns
