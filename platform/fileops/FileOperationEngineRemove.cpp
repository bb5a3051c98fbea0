// The engine's delete and rename.

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/HostPaths.h"
#include "platform/kernel/DriveTable.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fileops {

using namespace detail;

// ---- delete and rename ----------------------------------------------------

void FileOperationEngine::remove(const std::vector<QByteArray>& sources) {
    // Marks the operation as a delete; a stop between sources ends the loop and leaves every later
    // source untouched.
    m_kind = OperationKind::Delete;
    for (const QByteArray& source : sources) {
        if (stopped())
            break;
        const QByteArray parentPath = parentOf(source);
        const QByteArray name = nameOf(source);
        Fd parentFd;
        struct stat st;
        // Opening the parent and reading the item share one attempt, so each retry opens the
        // parent again and replaces parentFd; a skipped source is passed over.
        if (!withRetry(source, [&] {
                const int fd = m_fs.openAt(AT_FDCWD, parentPath, O_RDONLY | O_DIRECTORY);
                if (fd < 0)
                    return fd;
                parentFd = Fd(m_fs, fd);
                return m_fs.statAt(fd, name, st);
            }))
            continue;
        m_progress.setCurrentFile(name);
        // The result is not needed here: every failure inside removeItem has already been reported
        // through withRetry.
        removeItem({parentFd.get(), parentPath}, name, S_ISDIR(st.st_mode));
    }
}

// Deletes depth first: a folder's contents go before the folder itself; true only when the item
// and everything under it are gone.
bool FileOperationEngine::removeItem(const Folder& parent, const QByteArray& name, bool isFolder) {
    const QByteArray path = kernel::joinHostPath(parent.hostPath, name);
    if (isFolder) {
        Fd folder;
        if (!withRetry(path, [&] {
                // O_NOFOLLOW makes a symbolic link now standing at this name fail to open instead
                // of leading the delete into the folder it points to.
                const int fd = m_fs.openAt(parent.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (fd >= 0)
                    folder = Fd(m_fs, fd);
                return fd < 0 ? fd : 0;
            }))
            return false;
        std::vector<DirEntry> entries;
        // A failed listing is an error, never an empty folder.
        if (!withRetry(path, [&] {
                // Cleared on every attempt so a retried listing does not add the entries twice.
                entries.clear();
                return m_fs.listFolder(folder.get(), entries);
            }))
            return false;
        bool all = true;
        for (const DirEntry& e : entries) {
            if (stopped())
                return false;
            struct stat st;
            const QByteArray childPath = kernel::joinHostPath(path, e.name);
            if (!withRetry(childPath, [&] { return m_fs.statAt(folder.get(), e.name, st); })) {
                all = false;
                continue;
            }
            // The call comes before `&& all` so every child is still tried after one has failed.
            all = removeItem({folder.get(), path}, e.name, S_ISDIR(st.st_mode)) && all;
        }
        // The folder's own descriptor is closed before the folder is removed.
        folder.reset();
        // A folder that still holds a child is kept and reported only through its child's error.
        if (!all || !withRetry(path, [&] { return m_fs.rmdirAt(parent.fd, name); }))
            return false;
        announceChange(ChangeKind::FolderDeleted, path);
    } else {
        if (!withRetry(path, [&] { return m_fs.unlinkAt(parent.fd, name); }))
            return false;
        announceChange(ChangeKind::Deleted, path);
    }
    // Counted once per removed item, so a folder counts after all its contents.
    m_progress.itemDone();
    return true;
}

void FileOperationEngine::rename(const QByteArray& source, const QByteArray& newPath) {
    m_kind = OperationKind::Rename;
    const QByteArray name = nameOf(source), newName = nameOf(newPath);
    Fd fromFd, toFd;
    struct stat st;
    if (!withRetry(source, [&] {
            // Both parents are opened on each attempt; a failure of the source parent is reported
            // before one of the target parent.
            fromFd = Fd(m_fs, m_fs.openAt(AT_FDCWD, parentOf(source), O_RDONLY | O_DIRECTORY));
            toFd = Fd(m_fs, m_fs.openAt(AT_FDCWD, parentOf(newPath), O_RDONLY | O_DIRECTORY));
            if (!fromFd.valid())
                return fromFd.get();
            if (!toFd.valid())
                return toFd.get();
            return m_fs.statAt(fromFd.get(), name, st);
        }))
        return;
    // A name that exists in other letter case is taken: only the item itself
    // may change the case of its own name.
    FolderIndex index;
    const Folder to{toFd.get(), parentOf(newPath)};
    // Cleared first, because findExisting only sets it when the target folder cannot be listed.
    m_lookupFailed = false;
    const auto existing = findExisting(to, index, newName);
    if (m_lookupFailed)
        return;
    if (existing) {
        struct stat ex;
        // Only the source itself may hold the name in other case, for example renaming "a.txt" to
        // "A.txt"; a different item, or one that cannot be read, counts as taken.
        if (m_fs.statAt(to.fd, *existing, ex) != 0 || !sameFile(ex, st)) {
            reportError(kernel::joinHostPath(to.hostPath, *existing), -EEXIST);
            return;
        }
    }
    if (withRetry(source, [&] {
            int rc = m_fs.renameAt(fromFd.get(), name, toFd.get(), newName, true);
            // EINVAL means no-replace renames are unsupported: an existing name gives -EEXIST,
            // another stat error is returned, and only an absent name lets the plain rename run.
            if (rc == -EINVAL) {
                // A file system without no-replace renames: check, then rename.
                struct stat probe;
                const int check = m_fs.statAt(toFd.get(), newName, probe);
                rc = check == 0 ? -EEXIST
                     : check != -ENOENT
                         ? check
                         : m_fs.renameAt(fromFd.get(), name, toFd.get(), newName, false);
            }
            // A change is announced only after a successful rename, as a folder or file rename by
            // the source's type.
            return rc;
        }))
        announceChange(S_ISDIR(st.st_mode) ? ChangeKind::FolderRenamed : ChangeKind::Renamed,
                       source, newPath);
}

} // namespace fileops
