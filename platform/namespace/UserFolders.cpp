/*
 * Works out the user's host folders from the environment and the XDG user-dirs file, falling back
 * to fixed places under home, and lists the freedesktop.org trash folders of home and of the
 * mounted drives. Each getter reads the environment again on every call, so nothing is cached. The
 * config folder depends on home, the user folders depend on both, and the trash list depends on
 * the data folder and the drive table.
 */
#include "platform/namespace/UserFolders.h"

#include "platform/kernel/DriveTable.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace shellns {

namespace {
// Only absolute values count: an unset, empty or relative variable gives an empty result, which
// each caller here treats as a cue to fall back.
QByteArray absoluteEnv(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? kernel::cleanHostPath(value) : QByteArray();
}
} // namespace

bool isDirectory(const QByteArray& hostPath) {
    struct stat st;
    // The empty check keeps stat from being asked about an empty path; stat follows symlinks, so a
    // link to a folder counts as one.
    return !hostPath.isEmpty() && ::stat(hostPath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray homeHostPath() {
    const QByteArray home = absoluteEnv("HOME");
    // With HOME unset or relative, the fallbacks below are built on "/".
    return home.isEmpty() ? QByteArray("/") : home;
}

QByteArray configHostPath() {
    const QByteArray config = absoluteEnv("XDG_CONFIG_HOME");
    return config.isEmpty() ? kernel::cleanHostPath(homeHostPath() + "/.config") : config;
}

QByteArray dataHostPath() {
    const QByteArray data = absoluteEnv("XDG_DATA_HOME");
    return data.isEmpty() ? kernel::cleanHostPath(homeHostPath() + "/.local/share") : data;
}

QByteArray cacheHostPath() {
    const QByteArray cache = absoluteEnv("XDG_CACHE_HOME");
    return cache.isEmpty() ? kernel::cleanHostPath(homeHostPath() + "/.cache") : cache;
}

QByteArray userDirHostPath(const char* key, const char* fallback) {
    const QByteArray home = homeHostPath();
    QFile dirs(QFile::decodeName(configHostPath() + "/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly)) {
        // A line such as XDG_DOCUMENTS_DIR="$HOME/Docs" matches for key "DOCUMENTS"; the quotes
        // are stripped and $HOME is replaced, which gives home + "/Docs".
        const QByteArray prefix = QByteArray("XDG_") + key + "_DIR=";
        while (!dirs.atEnd()) {
            const QByteArray line = dirs.readLine().trimmed();
            if (!line.startsWith(prefix))
                continue;
            QByteArray value = line.mid(prefix.size());
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            if (value.startsWith("$HOME"))
                value = home + value.mid(5);
            // Values that are still not absolute are skipped and the search goes on, so the first
            // absolute match wins.
            if (value.startsWith('/'))
                return kernel::cleanHostPath(value);
        }
    }
    // Reached when the file is missing or names no absolute folder for the key.
    return kernel::cleanHostPath(home + '/' + fallback);
}

QByteArray desktopHostPath() {
    const QByteArray desktop = userDirHostPath("DESKTOP", "Desktop");
    return isDirectory(desktop) ? desktop : QByteArray();
}

QByteArray documentsHostPath() {
    const QByteArray documents = userDirHostPath("DOCUMENTS", "Documents");
    return isDirectory(documents) ? documents : homeHostPath();
}

std::vector<TrashLocation> trashLocations() {
    std::vector<TrashLocation> locations;
    const QByteArray home = dataHostPath() + "/Trash";
    // The home trash comes first, with an empty top, whether or not it exists on disk.
    locations.push_back({QByteArray(), home + "/files", home + "/info"});
    const auto table = kernel::DriveTable::current();
    // For uid 1000 and a drive rooted at /media/usb, this looks for /media/usb/.Trash-1000/files.
    const QByteArray suffix = "/.Trash-" + QByteArray::number(::getuid());
    for (int i = 0; i < kernel::DriveTable::kLetters; ++i) {
        const kernel::DriveTable::Drive* drive = table->drive(i);
        // Empty drive letters and drives rooted at "/" are skipped.
        if (!drive || drive->root == "/")
            continue;
        const QByteArray trash = drive->root + suffix;
        if (isDirectory(trash + "/files"))
            locations.push_back({drive->root, trash + "/files", trash + "/info"});
    }
    return locations;
}

} // namespace shellns
