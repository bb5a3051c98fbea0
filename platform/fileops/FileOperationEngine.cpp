/*
 * Copies and moves host items through an IFileSystem, asking its questions through
 * IOperationWindows and reporting to OperationProgress. Work is done relative to open folder
 * descriptors: a Folder pairs a descriptor with its host path, and the path is used only for
 * messages and new paths. Each step is wrapped in withRetry, whose false result means the item is
 * given up. transfer opens the target and hands each source to transferItem. transferItem settles
 * name collisions through a FolderIndex loaded on first use, then renames, recurses through
 * copyFolderContents, or copies a file, link or special file under a temporary or unnamed entry
 * that is named once complete. m_result, m_stopped and the "to all" answers last for the whole
 * operation, and errors are reported under m_errorMutex because copyFreshFiles runs worker
 * threads.
 */
#include "platform/fileops/FileOperationEngine.h"

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/HostPaths.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fileops {

using namespace detail;

namespace {

// Data is copied in chunks that take about 20 ms each, so that a cancel is
// seen well within 100 ms, on a fast disk as on a slow stick.
constexpr std::size_t kFirstChunk = 4 << 20, kSmallestChunk = 256 << 10, kLargestChunk = 64 << 20;
constexpr std::size_t kBufferSize = 1 << 20;

// The umask is read from the octal "Umask:" line of /proc/self/status, because calling umask()
// would change it. The value falls back to 022 when the file or the line is missing.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
}

} // namespace

// m_root is set when the effective user is root; it enables keeping owners, set-id and sticky
// bits, and copying device files.
FileOperationEngine::FileOperationEngine(IFileSystem& fs, IOperationWindows& windows,
                                         OperationProgress& progress, EngineOptions options)
    : m_fs(fs), m_windows(windows), m_progress(progress), m_options(options),
      m_root(::geteuid() == 0), m_umask(currentUmask()) {}

// ---- errors ---------------------------------------------------------------

ErrorAnswer FileOperationEngine::reportError(const QByteArray& hostPath, int negErrno) {
    return reportErrorAt(displayPath(hostPath), negErrno);
}

// Order of rules: once stopped, every later error returns Cancel without asking. A full disk
// always ends the operation with a message, even with noErrorUi. noErrorUi ends the operation
// silently. Otherwise the user is asked. Only the first error code is kept in m_result: Skip
// records it, Retry records nothing.
ErrorAnswer FileOperationEngine::reportErrorAt(const QString& shownPath, int negErrno) {
    std::lock_guard lock(m_errorMutex);
    if (m_stopped.load())
        return ErrorAnswer::Cancel; // the other thread already ended the operation
    const kernel::DWORD code = kernel::winErrorFromErrno(-negErrno);
    if (code == kernel::ERROR_DISK_FULL) {
        // A full disk ends the operation: what is complete stays complete.
        if (m_result == kernel::ERROR_SUCCESS)
            m_result = code;
        m_stopped = true;
        m_windows.showMessage(kernel::SysErrorText(code));
        return ErrorAnswer::Cancel;
    }
    if (m_options.noErrorUi) {
        if (m_result == kernel::ERROR_SUCCESS)
            m_result = code;
        m_stopped = true;
        return ErrorAnswer::Cancel;
    }
    const ErrorAnswer answer = m_windows.askError(m_kind, shownPath, kernel::SysErrorText(code));
    if (answer == ErrorAnswer::Cancel)
        cancelAll();
    else if (answer == ErrorAnswer::Skip && m_result == kernel::ERROR_SUCCESS)
        m_result = code;
    return answer;
}

// ERROR_CANCELLED replaces any earlier error, and cancelling the progress makes copyData's loop
// return -ECANCELED.
void FileOperationEngine::cancelAll() {
    std::lock_guard lock(m_errorMutex);
    m_aborted = true;
    m_stopped = true;
    m_result = kernel::ERROR_CANCELLED;
    m_progress.cancel();
}

// ---- names ----------------------------------------------------------------

std::optional<QByteArray> FileOperationEngine::findExisting(const Folder& folder,
                                                            FolderIndex& index,
                                                            const QByteArray& name) {
    // Each folder's listing is read once, on the first lookup, and kept by folded name; a failed
    // listing sets m_lookupFailed so callers can tell "no such name" from "unknown".
    if (!index.loaded) {
        std::vector<DirEntry> entries;
        // Without the listing no name can be known to be free.
        if (!withRetry(folder.hostPath, [&] {
                entries.clear();
                return m_fs.listFolder(folder.fd, entries);
            })) {
            m_lookupFailed = true;
            return std::nullopt;
        }
        index.loaded = true;
        for (const DirEntry& e : entries) {
            QByteArray& known = index.byFolded[folded(e.name)];
            // Of several case twins the byte-wise smallest wins, as in the path mapping.
            if (known.isEmpty() || e.name < known)
                known = e.name;
        }
    }
    const auto it = index.byFolded.constFind(folded(name));
    if (it == index.byFolded.cend())
        return std::nullopt;
    // The exact name wins over a case twin.
    struct stat st;
    // Example: a folder holds "Readme" and "README", and the index keeps "README", the smaller by
    // bytes. Looking up "Readme" folds to the same key, but "Readme" itself exists, so "Readme" is
    // returned.
    if (*it != name && m_fs.statAt(folder.fd, name, st) == 0)
        return name;
    return *it;
}

// Candidates with keepBoth are "stem (2).ext", "stem (3).ext" and so on; otherwise "Kopie von
// name", then "Kopie (2) von name", and so on. The first that is free wins, and a failed listing
// gives an empty name, which the caller treats as failure. Because dot must be above 0, ".bashrc"
// has no extension and becomes ".bashrc (2)".
QByteArray FileOperationEngine::freeCopyName(const Folder& folder, FolderIndex& index,
                                             const QByteArray& name, bool keepBoth) {
    QByteArray stem = name, extension;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    for (int n = keepBoth ? 2 : 1;; ++n) {
        QByteArray candidate;
        if (keepBoth)
            candidate = stem + " (" + QByteArray::number(n) + ")" + extension;
        else if (n == 1)
            candidate = "Kopie von " + name;
        else
            candidate = "Kopie (" + QByteArray::number(n) + ") von " + name;
        m_lookupFailed = false;
        if (!findExisting(folder, index, candidate))
            return m_lookupFailed ? QByteArray() : candidate;
    }
}

// A random 64-bit number in base 36; copyFile still opens the name with O_EXCL, so an existing
// entry is never reused.
QByteArray FileOperationEngine::newTemporaryName() {
    return ".velmora-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
}

// Modification time is taken to the millisecond for the replace and merge questions.
FileFacts FileOperationEngine::facts(const Folder& folder, const QByteArray& name,
                                     const struct stat& st) const {
    FileFacts f;
    f.name = kernel::hostNameToWide(name);
    f.folder = displayPath(folder.hostPath);
    f.hostPath = kernel::joinHostPath(folder.hostPath, name);
    f.size = std::uint64_t(st.st_size);
    f.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                st.st_mtim.tv_nsec / 1000000);
    f.isFolder = S_ISDIR(st.st_mode);
    return f;
}

// Ownership is kept when running as root; what we make is ours already.
bool FileOperationEngine::ownerDiffers(const struct stat& st) const {
    return m_root && (st.st_uid != ::geteuid() || st.st_gid != ::getegid());
}

// ---- copy and move --------------------------------------------------------

void FileOperationEngine::copy(const std::vector<QByteArray>& sources, const QByteArray& target,
                               bool targetIsName) {
    // m_kind makes the error questions name the operation.
    m_kind = OperationKind::Copy;
    transfer(Mode::Copy, sources, target, targetIsName);
}

void FileOperationEngine::move(const std::vector<QByteArray>& sources, const QByteArray& target,
                               bool targetIsName) {
    m_kind = OperationKind::Move;
    transfer(Mode::Move, sources, target, targetIsName);
}

void FileOperationEngine::transfer(Mode mode, const std::vector<QByteArray>& sources,
                                   const QByteArray& target, bool targetIsName) {
    // With targetIsName the target's parent is the folder and its last component becomes the name
    // of the single item.
    const QByteArray folderPath = targetIsName ? parentOf(target) : target;
    Folder to{-1, folderPath};
    Fd toFd;
    if (!withRetry(folderPath, [&] {
            const int fd = m_fs.openAt(AT_FDCWD, folderPath, O_RDONLY | O_DIRECTORY);
            if (fd >= 0)
                toFd = Fd(m_fs, fd);
            return fd < 0 ? fd : 0;
        }))
        return;
    to.fd = toFd.get();
    if (refuseIntoItself(sources, to))
        return;

    // One index serves every source, since all of them go into the same target folder.
    FolderIndex index;
    for (const QByteArray& source : sources) {
        if (stopped())
            break;
        const QByteArray parentPath = parentOf(source);
        const QByteArray name = nameOf(source);
        Fd parentFd;
        struct stat st;
        if (!withRetry(source, [&] {
                int fd = m_fs.openAt(AT_FDCWD, parentPath, O_RDONLY | O_DIRECTORY);
                if (fd == -EACCES) // a folder we may pass but not list
                    fd = m_fs.openAt(AT_FDCWD, parentPath, O_PATH | O_DIRECTORY);
                if (fd < 0)
                    return fd;
                parentFd = Fd(m_fs, fd);
                return m_fs.statAt(parentFd.get(), name, st);
            }))
            continue;
        m_progress.setCurrentFile(name);
        const Folder from{parentFd.get(), parentPath};
        // Each top-level item starts with an empty chain of folders being copied.
        std::vector<std::pair<dev_t, ino_t>> ancestors;
        transferItem(mode, from, name, st, to, index, targetIsName ? nameOf(target) : name,
                     ancestors);
    }
}

// Collects the device and inode of each source folder, then walks up from the target through ".."
// until the root, where ".." is the folder itself, or for at most 4096 steps. Example: copying /a
// into /a/b reaches /a on the second step and is refused with ERROR_INVALID_PARAMETER.
bool FileOperationEngine::refuseIntoItself(const std::vector<QByteArray>& sources,
                                           const Folder& target) {
    QSet<QPair<quint64, quint64>> folders;
    for (const QByteArray& source : sources) {
        struct stat st;
        if (m_fs.statAt(AT_FDCWD, source, st) == 0 && S_ISDIR(st.st_mode))
            folders.insert({quint64(st.st_dev), quint64(st.st_ino)});
    }
    if (folders.isEmpty())
        return false;
    // Walk up from the target by "..": the real ancestors, whatever links the
    // target's path went through.
    Fd current(m_fs, m_fs.openAt(target.fd, ".", O_RDONLY | O_DIRECTORY));
    for (int depth = 0; current.valid() && depth < 4096; ++depth) {
        struct stat here;
        // An empty name makes statAt describe the descriptor itself.
        if (m_fs.statAt(current.get(), {}, here) != 0)
            break;
        if (folders.contains({quint64(here.st_dev), quint64(here.st_ino)})) {
            m_windows.showMessage(QStringLiteral(
                "Der Vorgang kann nicht ausgeführt werden: Der Zielordner ist derselbe wie der "
                "Quellordner oder ein Unterordner davon."));
            m_result = kernel::ERROR_INVALID_PARAMETER;
            m_stopped = true;
            return true;
        }
        Fd parent(m_fs, m_fs.openAt(current.get(), "..", O_RDONLY | O_DIRECTORY));
        struct stat up;
        if (!parent.valid() || m_fs.statAt(parent.get(), {}, up) != 0 || sameFile(up, here))
            break;
        current = std::move(parent);
    }
    return false;
}

FileOperationEngine::Outcome
FileOperationEngine::transferItem(Mode mode, const Folder& from, const QByteArray& name,
                                  const struct stat& st, const Folder& to, FolderIndex& index,
                                  const QByteArray& wantedName,
                                  std::vector<std::pair<dev_t, ino_t>>& ancestors) {
    const QByteArray sourcePath = kernel::joinHostPath(from.hostPath, name);
    QByteArray finalName = wantedName;
    bool replacing = false, merging = false;

    m_lookupFailed = false;
    // When the target folder cannot be listed, the item fails before anything is written.
    const std::optional<QByteArray> existing = findExisting(to, index, wantedName);
    if (m_lookupFailed)
        return Outcome::Failed;
    if (existing) {
        struct stat ex, exFollowed;
        const bool exists = m_fs.statAt(to.fd, *existing, ex) == 0;
        // The same file counts whether the existing entry is the source itself or, for a source
        // that is no link, a link to it.
        const bool same =
            exists && (sameFile(ex, st) || (!S_ISLNK(st.st_mode) &&
                                            m_fs.statAt(to.fd, *existing, exFollowed, true) == 0 &&
                                            sameFile(exFollowed, st)));
        if (!exists) {
            // Gone since it was listed: take the name as it was asked for.
        } else if (same) {
            if (mode != Mode::Copy) { // moved onto itself: it stays as it is
                m_progress.itemDone();
                return Outcome::InPlace;
            }
            // Copying onto itself gives a "Kopie von" name, never a replace.
            finalName = freeCopyName(to, index, name, false);
        } else if (m_options.renameOnCollision) {
            finalName = freeCopyName(to, index, name, false);
        } else if (S_ISDIR(st.st_mode) && S_ISDIR(ex.st_mode)) {
            MergeAnswer answer = MergeAnswer::Yes;
            if (!m_options.noConfirmation && !m_mergeAll)
                answer = m_windows.askMerge(facts(to, *existing, ex), facts(from, name, st));
            if (answer == MergeAnswer::Cancel) {
                cancelAll();
                return Outcome::Failed;
            }
            if (answer == MergeAnswer::No)
                return Outcome::Failed;
            // YesToAll keeps merging without questions for the rest of the operation.
            m_mergeAll = m_mergeAll || answer == MergeAnswer::YesToAll;
            merging = true;
            finalName = *existing;
        } else if (S_ISDIR(st.st_mode) || S_ISDIR(ex.st_mode)) {
            // A file and a folder of one name: neither may replace the other.
            reportError(kernel::joinHostPath(to.hostPath, *existing), -EEXIST);
            return Outcome::Failed;
        } else {
            ReplaceAnswer answer = ReplaceAnswer::Yes;
            // NoToAll wins over every later collision, even with noConfirmation set.
            if (m_replaceNone)
                answer = ReplaceAnswer::No;
            else if (!m_options.noConfirmation && !m_replaceAll)
                answer = m_windows.askReplace(facts(to, *existing, ex), facts(from, name, st));
            switch (answer) {
            case ReplaceAnswer::Cancel:
                cancelAll();
                return Outcome::Failed;
            case ReplaceAnswer::NoToAll:
                m_replaceNone = true;
                [[fallthrough]];
            case ReplaceAnswer::No:
                // A declined replace still counts as a finished item for progress.
                m_progress.itemDone();
                return Outcome::Failed;
            case ReplaceAnswer::KeepBoth:
                finalName = freeCopyName(to, index, name, true);
                break;
            case ReplaceAnswer::YesToAll:
                m_replaceAll = true;
                [[fallthrough]];
            case ReplaceAnswer::Yes:
                replacing = true;
                finalName = *existing;
                break;
            }
        }
    }
    // An empty name comes from freeCopyName when the listing failed.
    if (finalName.isEmpty())
        return Outcome::Failed;
    const QByteArray targetPath = kernel::joinHostPath(to.hostPath, finalName);
    const bool isFolder = S_ISDIR(st.st_mode);
    bool movedAlone =
        false; // a single item moved across file systems (not within a folder's batch)

    // A move within one file system is a rename that never replaces by accident.
    if (mode == Mode::Move && !merging) {
        if (replacing && S_ISREG(st.st_mode)) {
            // The file that replaces another must be on disk before the old one goes.
            Fd fd(m_fs, m_fs.openAt(from.fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
            if (fd.valid())
                m_fs.fsync(fd.get());
        }
        bool crossDevice = false;
        const bool moved = withRetry(sourcePath, [&] {
            // The last argument asks for no replace unless the user agreed to replace.
            int rc = m_fs.renameAt(from.fd, name, to.fd, finalName, !replacing);
            if (rc == -EINVAL && !replacing) {
                // A file system without no-replace renames: check, then rename.
                struct stat probe;
                const int check = m_fs.statAt(to.fd, finalName, probe);
                rc = check == 0         ? -EEXIST
                     : check != -ENOENT ? check
                                        : m_fs.renameAt(from.fd, name, to.fd, finalName, false);
            }
            // EXDEV ends the retry loop as a success so that the item goes on below as a copy
            // followed by a delete.
            if (rc == -EXDEV) {
                crossDevice = true;
                return 0;
            }
            return rc;
        });
        if (!moved)
            return Outcome::Failed;
        if (!crossDevice) {
            // The index learns the new name so that later items collide with it.
            index.byFolded[folded(finalName)] = finalName;
            announceChange(isFolder ? ChangeKind::FolderRenamed : ChangeKind::Renamed, sourcePath,
                           targetPath);
            m_progress.itemDone();
            m_progress.addDone(isFolder ? 0 : std::uint64_t(st.st_size));
            return Outcome::Done;
        }
        mode = Mode::MoveByCopy;
        movedAlone = true;
    }

    // ancestors holds the folders being copied on the current path; meeting one of them again
    // would recurse without end, so it is reported as a loop.
    if (isFolder) {
        const auto key = std::make_pair(st.st_dev, st.st_ino);
        if (std::find(ancestors.begin(), ancestors.end(), key) != ancestors.end()) {
            reportError(sourcePath, -ELOOP);
            return Outcome::Failed;
        }
        Fd source;
        if (!withRetry(sourcePath, [&] {
                const int fd = m_fs.openAt(from.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (fd >= 0)
                    source = Fd(m_fs, fd);
                return fd < 0 ? fd : 0;
            }))
            return Outcome::Failed;
        // A merge writes into the existing folder, which is neither made nor announced.
        if (!merging) {
            // Made private first, so nobody sees it half filled with wider rights.
            if (!withRetry(targetPath, [&] { return m_fs.mkdirAt(to.fd, finalName, 0700); }))
                return Outcome::Failed;
            index.byFolded[folded(finalName)] = finalName;
            announceChange(ChangeKind::FolderCreated, targetPath);
        }
        Fd target;
        if (!withRetry(targetPath, [&] {
                const int fd = m_fs.openAt(to.fd, finalName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (fd >= 0)
                    target = Fd(m_fs, fd);
                return fd < 0 ? fd : 0;
            }))
            return Outcome::Failed;
        ancestors.push_back(key);
        const bool complete = copyFolderContents(mode, {source.get(), sourcePath},
                                                 {target.get(), targetPath}, !merging, ancestors);
        ancestors.pop_back();
        // Attributes are set after the contents, so restrictive rights cannot block writing the
        // children, and their writes cannot change the folder's time afterwards. Merged folders
        // keep their own attributes.
        if (!merging)
            applyFolderAttributes(target.get(), st);
        m_progress.itemDone();
        // An incomplete or stopped folder is never removed, so a failed move keeps its source.
        if (!complete || stopped())
            return Outcome::Failed;
        if (mode != Mode::Copy) {
            // Every child has moved (and is durable); the empty source folder goes.
            source.reset();
            // A folder that is still not empty is left in place without an error.
            const int rc = m_fs.rmdirAt(from.fd, name);
            if (rc == 0)
                announceChange(ChangeKind::FolderDeleted, sourcePath);
            else if (rc != -ENOTEMPTY && rc != -EEXIST)
                reportError(sourcePath, rc);
        }
        return Outcome::Done;
    }

    bool copied = false;
    if (S_ISREG(st.st_mode))
        copied = copyFile(from, name, st, to, finalName, replacing);
    else if (S_ISLNK(st.st_mode))
        copied = copyLink(from, name, st, to, finalName, replacing);
    else
        copied = copySpecial(from, name, st, to, finalName, replacing);
    m_progress.itemDone();
    if (!copied)
        return Outcome::Failed;
    index.byFolded[folded(finalName)] = finalName;
    announceChange(ChangeKind::Created, targetPath);
    // movedAlone is only set when this item's own rename crossed file systems; inside a folder,
    // copyFolderContents deletes sources after one sync per batch.
    if (movedAlone) {
        // The copy is durable before its source goes.
        if (!withRetry(targetPath, [&] { return m_fs.syncFs(to.fd); }) ||
            !withRetry(sourcePath, [&] { return m_fs.unlinkAt(from.fd, name); }))
            return Outcome::Failed;
        announceChange(ChangeKind::Deleted, sourcePath);
    }
    return Outcome::Done;
}

bool FileOperationEngine::copyFolderContents(Mode mode, const Folder& from, const Folder& to,
                                             bool fresh,
                                             std::vector<std::pair<dev_t, ino_t>>& ancestors) {
    std::vector<DirEntry> entries;
    // A folder that cannot be listed is reported, never taken for an empty one.
    if (!withRetry(from.hostPath, [&] {
            entries.clear();
            return m_fs.listFolder(from.fd, entries);
        }))
        return false;
    // Sorting by name gives a stable order for questions and progress.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });

    FolderIndex index;
    // The index of a folder that was just made starts as loaded and empty, so its listing is never
    // read.
    index.loaded = fresh; // a folder we just made holds nothing but what we put there
    bool complete = true;
    std::vector<QByteArray> movedFiles; // copied files whose sources go once the copies are durable
    // Plain files for the copying threads (only into a folder we made).
    std::vector<std::pair<QByteArray, struct stat>> freshFiles;
    // Parallel copying needs a new folder, more than one worker and at least 32 entries, and is
    // not used in Move mode. Plain files are then set aside and copied after every other entry.
    // Example: 40 entries with 35 files send the 5 others through transferItem first.
    const bool parallel =
        fresh && mode != Mode::Move && m_options.workers > 1 && entries.size() >= 32;
    for (const DirEntry& e : entries) {
        if (stopped()) {
            complete = false;
            break;
        }
        const QByteArray childPath = kernel::joinHostPath(from.hostPath, e.name);
        struct stat st;
        if (!withRetry(childPath, [&] { return m_fs.statAt(from.fd, e.name, st); })) {
            complete = false;
            continue;
        }
        if (parallel && S_ISREG(st.st_mode)) {
            freshFiles.push_back({e.name, st});
            continue;
        }
        m_progress.setCurrentFile(e.name);
        const Outcome outcome = transferItem(mode, from, e.name, st, to, index, e.name, ancestors);
        // InPlace is no failure; only Done files of MoveByCopy have sources to delete.
        if (outcome == Outcome::Failed)
            complete = false;
        else if (outcome == Outcome::Done && mode == Mode::MoveByCopy && !S_ISDIR(st.st_mode))
            movedFiles.push_back(e.name);
    }
    if (!freshFiles.empty()) {
        const std::vector<bool> copied = copyFreshFiles(from, to, freshFiles);
        for (std::size_t i = 0; i < freshFiles.size(); ++i) {
            if (!copied[i]) {
                complete = false;
                continue;
            }
            const QByteArray& name = freshFiles[i].first;
            index.byFolded[folded(name)] = name;
            if (changesAnnounced())
                announceChange(ChangeKind::Created, kernel::joinHostPath(to.hostPath, name));
            if (mode == Mode::MoveByCopy)
                movedFiles.push_back(name);
        }
    }
    if (!movedFiles.empty()) {
        // One sync makes the whole batch durable before any source goes.
        if (!withRetry(to.hostPath, [&] { return m_fs.syncFs(to.fd); }))
            return false;
        // A source that cannot be deleted marks the folder incomplete, so its parent is kept.
        for (const QByteArray& name : movedFiles) {
            const QByteArray path = kernel::joinHostPath(from.hostPath, name);
            if (withRetry(path, [&] { return m_fs.unlinkAt(from.fd, name); }))
                announceChange(ChangeKind::Deleted, path);
            else
                complete = false;
        }
    }
    return complete;
}

// Worker w takes indices w, w+workers, and so on; worker 0 runs on the calling thread and is the
// only one to set the current file name. Example: 5 files and 2 workers give worker 0 files 0, 2
// and 4, and worker 1 files 1 and 3. Files left after a stop stay unset, which counts as not
// copied.
std::vector<bool>
FileOperationEngine::copyFreshFiles(const Folder& from, const Folder& to,
                                    const std::vector<std::pair<QByteArray, struct stat>>& files) {
    std::vector<char> copied(files.size(),
                             0); // not vector<bool>: threads write neighbouring entries
    const int workers = std::max(1, m_options.workers);
    auto share = [&](int worker) {
        for (std::size_t i = std::size_t(worker); i < files.size(); i += std::size_t(workers)) {
            if (stopped())
                return;
            const auto& [name, st] = files[i];
            if (worker == 0)
                m_progress.setCurrentFile(name);
            copied[i] = copyFile(from, name, st, to, name, false);
            m_progress.itemDone();
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back(share, w);
    share(0);
    for (std::thread& t : helpers)
        t.join();
    return std::vector<bool>(copied.begin(), copied.end());
}

// Returns 0 or a negative errno. Each full range-copy chunk is timed: above 40 ms the chunk
// halves, down to 256 KiB, and below 10 ms it doubles, up to 64 MiB. Example: a 4 MiB chunk taking
// 50 ms makes the next one 2 MiB.
int FileOperationEngine::copyData(int fromFd, int toFd, std::uint64_t size) {
    bool rangeCopy = true;
    std::unique_ptr<char[]> buffer;
    std::size_t chunk = kFirstChunk;
    // The file is copied as its size was when opened; asking once more for
    // the end would cost every small file a call. Files that claim no size
    // (as some of the kernel's do) are read to their end.
    for (std::uint64_t done = 0; size == 0 || done < size;) {
        if (m_progress.cancelled())
            return -ECANCELED;
        ssize_t n;
        const auto started = std::chrono::steady_clock::now();
        if (rangeCopy) {
            n = m_fs.copyFileRange(fromFd, toFd, chunk);
            if (n == -EXDEV || n == -ENOSYS || n == -EINVAL || n == -EOPNOTSUPP) {
                rangeCopy = false; // not between these two: plain reads and writes go on
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[kBufferSize]);
            n = m_fs.read(fromFd, buffer.get(), kBufferSize);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w =
                    m_fs.write(toFd, buffer.get() + written, std::size_t(n - written));
                if (w < 0)
                    return int(w);
                if (w == 0)
                    return -EIO;
                written += w; // a short write goes on with the rest
            }
        }
        if (n < 0)
            return int(n);
        // A read of 0 bytes ends the copy with success, also when the file turned out shorter than
        // its size.
        if (n == 0)
            return 0;
        done += std::uint64_t(n);
        m_progress.addDone(std::uint64_t(n));
        if (rangeCopy && std::size_t(n) == chunk) {
            const auto took = std::chrono::steady_clock::now() - started;
            if (took > std::chrono::milliseconds(40))
                chunk = std::max(kSmallestChunk, chunk / 2);
            else if (took < std::chrono::milliseconds(10))
                chunk = std::min(kLargestChunk, chunk * 2);
        }
    }
    return 0;
}

bool FileOperationEngine::copyFile(const Folder& from, const QByteArray& name,
                                   const struct stat& st, const Folder& to,
                                   const QByteArray& finalName, bool replacing) {
    const QByteArray sourcePath = kernel::joinHostPath(from.hostPath, name);
    // Without root only the permission bits are kept; root also keeps the set-id and sticky bits.
    const mode_t mode = st.st_mode & (m_root ? 07777 : 0777);
    std::uint64_t counted = 0;
    return withRetry(sourcePath, [&]() -> int {
        // Bytes of an attempt that failed are counted again by the retry.
        m_progress.addDone(std::uint64_t(0) - counted);
        const std::uint64_t before = m_progress.bytesDone();
        // O_NONBLOCK: should a FIFO have taken the file's place, opening it must not block.
        Fd source(m_fs, m_fs.openAt(from.fd, name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
        if (!source.valid())
            return source.release();
        struct stat now;
        if (const int rc = m_fs.statAt(source.get(), {}, now); rc != 0)
            return rc;
        if (!S_ISREG(now.st_mode) || !sameFile(now, st))
            return -ENOENT; // replaced by something else since it was listed

        // A new file is written unnamed and gets its name only when complete;
        // where the file system cannot do that, and to replace a file, it is
        // written under a temporary name and renamed.
        const bool unnamed = !replacing && m_unnamedFiles.load();
        const QByteArray temporary = unnamed ? QByteArray() : newTemporaryName();
        // Created with the source's rights at most (the umask may take more away).
        Fd target(m_fs, unnamed
                            ? m_fs.openAt(to.fd, ".", O_WRONLY | O_TMPFILE, mode & 0777)
                            : m_fs.openAt(to.fd, temporary,
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777));
        // m_unnamedFiles is shared by every file and thread; once it is cleared, each later file
        // uses a temporary name.
        if (unnamed &&
            (target.get() == -EOPNOTSUPP || target.get() == -EISDIR || target.get() == -EINVAL)) {
            m_unnamedFiles = false;
            return kAnotherWay; // tried again at once under a temporary name
        }
        if (!target.valid())
            return target.release();
        int rc = copyData(source.get(), target.get(), std::uint64_t(now.st_size));
        // chown comes before chmod because a change of owner may clear set-id bits.
        if (rc == 0 && ownerDiffers(st))
            rc = m_fs.chownAt(target.get(), {}, st.st_uid, st.st_gid);
        // chmod is only needed for bits above 0777 or when the umask removed wanted bits. Example:
        // mode 0664 with umask 022 gives 0664 & 022 = 020, so chmod runs.
        if (rc == 0 && (mode & ~0777 || (mode & m_umask)))
            rc = m_fs.chmod(target.get(), mode);
        if (rc == 0) {
            // Times are set after the data and rights, so no later step changes them.
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            rc = m_fs.setTimes(target.get(), times);
        }
        // The old file is lost by the rename below: the new one must be on disk first.
        if (rc == 0 && replacing)
            rc = m_fs.fsync(target.get());
        if (unnamed) {
            // linkAt names the unnamed file and fails when the name already exists.
            if (rc == 0)
                rc = m_fs.linkAt(target.get(), to.fd, finalName);
            const int closed = target.closeNow();
            if (rc == 0 && closed != 0) {
                // An error at close: the file we just named may lack data.
                m_fs.unlinkAt(to.fd, finalName);
                rc = closed;
            }
        } else {
            const int closed = target.closeNow(); // an error at close is an error of the copy
            if (rc == 0)
                rc = closed;
            if (rc == 0)
                rc = m_fs.renameAt(to.fd, temporary, to.fd, finalName, !replacing);
            if (rc != 0)
                m_fs.unlinkAt(to.fd, temporary);
        }
        // Bytes of a failed attempt are remembered so that the next attempt subtracts them first.
        if (rc != 0)
            counted = m_progress.bytesDone() - before;
        return rc;
    });
}

bool FileOperationEngine::copyLink(const Folder& from, const QByteArray& name,
                                   const struct stat& st, const Folder& to,
                                   const QByteArray& finalName, bool replacing) {
    return withRetry(kernel::joinHostPath(from.hostPath, name), [&]() -> int {
        // The link's text is copied as it is, never resolved.
        QByteArray linkTarget;
        if (const int rc = m_fs.readLinkAt(from.fd, name, linkTarget); rc != 0)
            return rc;
        const QByteArray temporary = newTemporaryName();
        if (const int rc = m_fs.symlinkAt(linkTarget, to.fd, temporary); rc != 0)
            return rc;
        return placeNewEntry(to, temporary, st, finalName, replacing);
    });
}

// A link or special file made under a temporary name gets the source's times
// and owner, then its final name; on any failure the temporary entry goes.
int FileOperationEngine::placeNewEntry(const Folder& to, const QByteArray& temporary,
                                       const struct stat& st, const QByteArray& finalName,
                                       bool replacing) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Times and owner go on the temporary entry, so the final name only appears once it is
    // complete.
    int rc = m_fs.setTimesAt(to.fd, temporary, times);
    if (rc == 0 && ownerDiffers(st))
        rc = m_fs.chownAt(to.fd, temporary, st.st_uid, st.st_gid);
    if (rc == 0)
        rc = m_fs.renameAt(to.fd, temporary, to.fd, finalName, !replacing);
    if (rc != 0)
        m_fs.unlinkAt(to.fd, temporary);
    return rc;
}

bool FileOperationEngine::copySpecial(const Folder& from, const QByteArray& name,
                                      const struct stat& st, const Folder& to,
                                      const QByteArray& finalName, bool replacing) {
    const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (S_ISSOCK(st.st_mode) || (device && !m_root)) {
        // Never opened: a socket cannot be copied, a device file only by root.
        m_windows.showMessage(
            QStringLiteral("\"%1\" ist keine gewöhnliche Datei und wurde übersprungen.")
                .arg(displayPath(kernel::joinHostPath(from.hostPath, name))));
        return false;
    }
    return withRetry(kernel::joinHostPath(from.hostPath, name), [&]() -> int {
        const QByteArray temporary = newTemporaryName();
        // The new node takes the source's type and permission bits; rdev is only passed for device
        // files, so a FIFO is made without being opened.
        if (const int rc = m_fs.mknodAt(to.fd, temporary, st.st_mode & (S_IFMT | 0777),
                                        device ? st.st_rdev : 0);
            rc != 0)
            return rc;
        return placeNewEntry(to, temporary, st, finalName, replacing);
    });
}

int FileOperationEngine::applyFolderAttributes(int fd, const struct stat& st) {
    int rc = 0;
    // chown before chmod, as in copyFile, so set-id bits cleared by the owner change are set
    // again; times last.
    if (ownerDiffers(st))
        rc = m_fs.chownAt(fd, {}, st.st_uid, st.st_gid);
    if (rc == 0)
        rc = m_fs.chmod(fd, st.st_mode & (m_root ? 07777 : 0777));
    if (rc == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        rc = m_fs.setTimes(fd, times);
    }
    return rc;
}

} // namespace fileops
