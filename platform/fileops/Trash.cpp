/*
 * Moves files into a per-user trash laid out like the freedesktop trash (a "files" folder for
 * items, an "info" folder for ".trashinfo" records) and reads those records back.
 * trashDirectoryFor picks the trash for an item, either the home trash or one under the item's top
 * directory, and moveToTrash then claims a free name in "info" before renaming the item into
 * "files". existingTrashDirectories lists every trash present, which readTrashInfo and
 * locateTrashedItem build on. All of them share the list of top directories, read from the mount
 * table unless a test has declared one through setTopDirectoriesForTesting.
 */
#include "platform/fileops/Trash.h"
#include "platform/fileops/HostPaths.h"

#include "platform/kernel/DriveTable.h"

#include <QFile>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

using namespace detail;

namespace {

std::mutex g_topsMutex;
// While not empty, this list replaces the mount points as the set of top directories; the mutex
// guards it.
std::vector<QByteArray> g_declaredTops;

bool isBelow(const QByteArray& path, const QByteArray& top) {
    if (top == "/")
        return path.startsWith('/');
    // A prefix alone is not enough: "/mnt/ab/x" is not below "/mnt/a", since the character after
    // the prefix is 'b', not '/'. at() stays in range because startsWith(top) with path != top
    // means path is longer.
    return path == top || (path.startsWith(top) && path.at(top.size()) == '/');
}

// "\040" and the like in mountinfo fields.
QByteArray unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits: "a\040b" reads 040 as 32 and gives "a
        // b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

// Mount points of real file systems, from /proc/self/mountinfo.
std::vector<QByteArray> mountPoints() {
    // Mounts of these file system types hold no user files and never count as top directories.
    static const QSet<QByteArray> pseudo = {
        "proc",    "sysfs",       "cgroup",     "cgroup2", "devpts",   "mqueue",  "securityfs",
        "debugfs", "tracefs",     "pstore",     "bpf",     "configfs", "fusectl", "hugetlbfs",
        "autofs",  "binfmt_misc", "rpc_pipefs", "nsfs",    "devtmpfs"};
    std::vector<QByteArray> points;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {QByteArray("/")};
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        // The field after the "-" separator is the file system type; field 4 is the mount point.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        if (pseudo.contains(fields[dash + 1]))
            continue;
        points.push_back(unescapeMountField(fields[4]));
    }
    return points;
}

std::vector<QByteArray> topDirectories(bool* declared = nullptr) {
    {
        std::lock_guard lock(g_topsMutex);
        if (!g_declaredTops.empty()) {
            if (declared)
                *declared = true;
            return g_declaredTops;
        }
    }
    if (declared)
        *declared = false;
    return mountPoints();
}

// Links are resolved in the parent folder only, so a link to be trashed is judged by where the
// link itself lies, not its target; when realpath fails the path is kept as given.
QByteArray realParentPath(const QByteArray& hostPath) {
    char buffer[PATH_MAX];
    const QByteArray parent = parentOf(hostPath);
    if (::realpath(parent.constData(), buffer))
        return kernel::joinHostPath(QByteArray(buffer), nameOf(hostPath));
    return hostPath;
}

// A folder of ours: exists (made with mode 700 when missing), no link, owned by us.
bool ownFolder(IFileSystem& fs, const QByteArray& path) {
    const int rc = fs.mkdirAt(AT_FDCWD, path, 0700);
    if (rc != 0 && rc != -EEXIST)
        return false;
    struct stat st;
    return fs.statAt(AT_FDCWD, path, st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool usableTrash(IFileSystem& fs, const QByteArray& path) {
    return ownFolder(fs, path) && ownFolder(fs, path + "/files") && ownFolder(fs, path + "/info");
}

bool makeParents(IFileSystem& fs, const QByteArray& path) {
    struct stat st;
    if (fs.statAt(AT_FDCWD, path, st, true) == 0)
        return S_ISDIR(st.st_mode);
    // Creates missing folders from the root down: for "/a/b/c" with only "/a" present, "/a/b" is
    // made before "/a/b/c". A non-folder on the way stops it.
    if (path == "/" || path.isEmpty() || !makeParents(fs, parentOf(path)))
        return false;
    const int rc = fs.mkdirAt(AT_FDCWD, path, 0700);
    return rc == 0 || rc == -EEXIST;
}

// "$top/.Trash" may serve everybody only when it is a sticky folder and no link.
bool sharedTrashUsable(IFileSystem& fs, const QByteArray& top) {
    struct stat st;
    return fs.statAt(AT_FDCWD, kernel::joinHostPath(top, ".Trash"), st) == 0 &&
           S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

QByteArray uidText() {
    return QByteArray::number(::getuid());
}

} // namespace

QByteArray homeTrashPath() {
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.isEmpty() || !data.startsWith('/'))
        data = qgetenv("HOME") + "/.local/share";
    return kernel::cleanHostPath(data) + "/Trash";
}

void setTopDirectoriesForTesting(std::vector<QByteArray> tops) {
    std::lock_guard lock(g_topsMutex);
    g_declaredTops = std::move(tops);
}

// The deepest top directory containing the item wins: with tops "/" and "/home", "/home/u/x" gives
// "/home". Empty when none contains it.
QByteArray topDirectoryOf(const QByteArray& hostPath) {
    const QByteArray path = realParentPath(hostPath);
    QByteArray best;
    for (const QByteArray& top : topDirectories()) {
        if (isBelow(path, top) && top.size() > best.size())
            best = top;
    }
    return best;
}

std::optional<TrashDirectory> trashDirectoryFor(IFileSystem& fs, const QByteArray& hostPath) {
    struct stat item;
    if (fs.statAt(AT_FDCWD, hostPath, item) != 0)
        return std::nullopt;
    bool declared = false;
    // Called only to learn whether the tops are declared.
    topDirectories(&declared);
    const QByteArray top = topDirectoryOf(hostPath);

    // The home trash for files on its file system (unless a test declared
    // the file's own top directory).
    if (!(declared && !top.isEmpty())) {
        const QByteArray home = homeTrashPath();
        struct stat homeSt;
        // The home trash serves only items on the same device as the folder holding it; if that
        // trash cannot be made usable, the result is empty rather than a top directory's trash.
        if (makeParents(fs, parentOf(home)) &&
            fs.statAt(AT_FDCWD, parentOf(home), homeSt, true) == 0 &&
            homeSt.st_dev == item.st_dev) {
            if (usableTrash(fs, home))
                return TrashDirectory{QByteArray(), home};
            return std::nullopt;
        }
    }
    if (top.isEmpty())
        return std::nullopt;
    // The shared ".Trash" gets a subfolder per user id; without a usable one, "$top/.Trash-<uid>"
    // is tried.
    if (sharedTrashUsable(fs, top)) {
        const QByteArray path = kernel::joinHostPath(top, ".Trash") + "/" + uidText();
        if (usableTrash(fs, path))
            return TrashDirectory{top, path};
    }
    const QByteArray path = kernel::joinHostPath(top, ".Trash-" + uidText());
    if (usableTrash(fs, path))
        return TrashDirectory{top, path};
    return std::nullopt;
}

std::vector<TrashDirectory> existingTrashDirectories() {
    std::vector<TrashDirectory> trashes;
    QSet<QByteArray> seen;
    // Only trashes with an existing "info" folder are listed, each path once, even when top
    // directories lead to the same path.
    auto add = [&](const QByteArray& top, const QByteArray& path) {
        struct stat st;
        if (seen.contains(path) || ::lstat((path + "/info").constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return;
        seen.insert(path);
        trashes.push_back({top, path});
    };
    add(QByteArray(), homeTrashPath());
    IFileSystem& fs = realFileSystem();
    for (const QByteArray& top : topDirectories()) {
        if (sharedTrashUsable(fs, top))
            add(top, kernel::joinHostPath(top, ".Trash") + "/" + uidText());
        add(top, kernel::joinHostPath(top, ".Trash-" + uidText()));
    }
    return trashes;
}

std::optional<TrashInfo> readTrashInfo(const TrashDirectory& trash, const QByteArray& name) {
    QFile file(QFile::decodeName(trash.info() + "/" + name + ".trashinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TrashInfo info;
    bool inSection = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Keys count only inside the "[Trash Info]" section; a later header ends it.
        if (line.startsWith('['))
            inSection = line == "[Trash Info]";
        else if (inSection && line.startsWith("Path="))
            info.originalPath = QByteArray::fromPercentEncoding(line.mid(5));
        else if (inSection && line.startsWith("DeletionDate="))
            info.deletionDate =
                QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    // A record without a path is treated as missing.
    if (info.originalPath.isEmpty())
        return std::nullopt;
    if (!info.originalPath.startsWith('/'))
        info.originalPath = kernel::joinHostPath(trash.top.isEmpty() ? QByteArray("/") : trash.top,
                                                 info.originalPath);
    info.originalPath = kernel::cleanHostPath(info.originalPath);
    return info;
}

int moveToTrash(IFileSystem& fs, const TrashDirectory& trash, const QByteArray& hostPath,
                QByteArray* trashedName) {
    Fd parent(fs, fs.openAt(AT_FDCWD, parentOf(hostPath), O_RDONLY | O_DIRECTORY));
    Fd info(fs, fs.openAt(AT_FDCWD, trash.info(), O_RDONLY | O_DIRECTORY));
    Fd files(fs, fs.openAt(AT_FDCWD, trash.files(), O_RDONLY | O_DIRECTORY));
    // An invalid descriptor holds the negative error, which is returned as is.
    for (Fd* fd : {&parent, &info, &files}) {
        if (!fd->valid())
            return fd->get();
    }
    const QByteArray name = nameOf(hostPath);
    // Paths in a top directory's trash are relative to it; the home trash's are absolute.
    QByteArray recorded = hostPath;
    if (!trash.top.isEmpty() && isBelow(hostPath, trash.top))
        recorded = trash.top == "/" ? hostPath.mid(1) : hostPath.mid(trash.top.size() + 1);
    const QByteArray content =
        "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
        "\n";
    QByteArray stem = name, extension;
    const qsizetype dot = name.lastIndexOf('.');
    // A dot at position 0 is no extension: ".bashrc" becomes ".bashrc.2", while "Bericht.pdf"
    // becomes "Bericht.2.pdf".
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    // Tries at most 9999 names; when all are taken the result is -EEXIST.
    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = n == 1 ? name : stem + "." + QByteArray::number(n) + extension;
        const QByteArray infoName = candidate + ".trashinfo";
        // The information file comes first: made with O_EXCL, it claims the name.
        Fd infoFile(
            fs, fs.openAt(info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
        if (infoFile.get() == -EEXIST)
            continue;
        if (!infoFile.valid())
            return infoFile.get();
        int rc = 0;
        // write may write less than asked, so it repeats until all is written; a write of zero
        // bytes counts as -EIO.
        for (qsizetype done = 0; rc == 0 && done < content.size();) {
            const ssize_t w = fs.write(infoFile.get(), content.constData() + done,
                                       std::size_t(content.size() - done));
            if (w <= 0)
                rc = w < 0 ? int(w) : -EIO;
            else
                done += w;
        }
        const int closed = infoFile.closeNow();
        // A failing close also fails the move, so a record that may be incomplete is never kept.
        if (rc == 0)
            rc = closed;
        if (rc == 0)
            rc = fs.renameAt(parent.get(), name, files.get(), candidate, true);
        if (rc != 0) {
            // The record is removed again so that a failed move leaves no claim on the name
            // behind.
            fs.unlinkAt(info.get(), infoName);
            if (rc == -EEXIST) // an item of that name without information: take the next name
                continue;
            return rc;
        }
        if (trashedName)
            *trashedName = candidate;
        return 0;
    }
    return -EEXIST;
}

// Matches only when the item's folder equals a trash's "files" folder exactly; the item's name
// there is returned with that trash.
std::optional<std::pair<TrashDirectory, QByteArray>>
locateTrashedItem(const QByteArray& trashedHostPath) {
    const QByteArray folder = parentOf(trashedHostPath);
    for (const TrashDirectory& trash : existingTrashDirectories()) {
        if (trash.files() == folder)
            return std::make_pair(trash, nameOf(trashedHostPath));
    }
    return std::nullopt;
}

} // namespace fileops
