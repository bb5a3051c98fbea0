// The service thread: inotify events and mount changes turned into reports.

#include "platform/changes/ChangeServiceState.h"

#include "platform/kernel/DriveTable.h"
#include "platform/namespace/Items.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace changes {

namespace detail {

namespace {

// IN_ONLYDIR makes adding a watch fail for anything but a folder, and IN_EXCL_UNLINK keeps
// children that were already unlinked from raising events; DELETE_SELF and MOVE_SELF reach topGone
// through nameless events.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// How long the first half of a rename waits for its second half.
constexpr int kMoveWaitMs = 5;

// Null once the id has been deregistered, so callers skip reports for registrations that vanished
// while their events were queued.
Registration* registration(ULONG id) {
    auto& all = service().registrations;
    const auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

// The item at hostPath as it is on disk, or built from its name when it is gone already.
shellns::IdList currentItem(const QByteArray& hostPath, QByteArrayView name, bool isFolder) {
    // The file may already be gone when its event is handled, so an empty lookup falls back to an
    // item built from the name alone.
    if (shellns::IdList item = shellns::fileItemFromPath(hostPath))
        return item;
    return shellns::goneFileItem(name, isFolder);
}

void report(const std::vector<ULONG>& to, LONG code, shellns::IdListSpan item1,
            shellns::IdListSpan item2 = {}) {
    for (ULONG id : to) {
        if (Registration* r = registration(id))
            postReport(*r, code, item1, item2, true);
    }
}

// Whether one of them still takes single reports (none past its overflow).
bool anyListening(const std::vector<ULONG>& to) {
    // Stops at the first registration that is present and not overflowed; an empty list gives
    // false.
    for (ULONG id : to) {
        if (const Registration* r = registration(id); r && !r->overflowed)
            return true;
    }
    return false;
}

// Matches the folder itself or a path below it on a component boundary: with folder "/a/b",
// "/a/b/c" matches but "/a/bc" does not, since path[4] is 'c'; with folder "/" every longer
// absolute path matches.
bool under(const QByteArray& path, const QByteArray& folder) {
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() &&
                              (folder == "/" || path[folder.size()] == '/'));
}

// Drops registration `id` from watch `wd`, removing the watch when nobody holds it.
void dropFromWatch(int wd, ULONG id) {
    // A kernel watch can be shared by several registrations, so it is removed only when its last
    // holder leaves. Its map entry is erased at once, which makes handle ignore the IN_IGNORED the
    // kernel sends later.
    Service& s = service();
    const auto it = s.watches.find(wd);
    if (it == s.watches.end())
        return;
    std::erase(it->second.registrations, id);
    if (it->second.registrations.empty()) {
        if (s.runner)
            ::inotify_rm_watch(s.runner->inotifyFd, wd);
        s.watches.erase(it);
    }
}

// Past the bound a recursive registration keeps its top only, and its pane re-reads.
void collapseToTop(Registration& r) {
    // Requires at least one watch: the top is always at index 0 and is the one kept. topOnly then
    // stops watchTree and watchSubtree from adding more.
    const int top = r.watches.front();
    for (size_t i = 1; i < r.watches.size(); ++i)
        dropFromWatch(r.watches[i], r.id);
    r.watches.assign(1, top);
    r.topOnly = true;
    postOverflow(r);
}

// Watches `path` and the folders below it for r, breadth first, within the bound.
void watchTree(Registration& r, const QByteArray& path, shellns::IdList idList) {
    struct Folder {
        QByteArray path;
        shellns::IdList idList;
    };
    // Folders are queued with their absolute id lists, so no child has to be looked up from the
    // root again.
    std::deque<Folder> queue;
    queue.push_back({path, std::move(idList)});
    const int bound = service().limits.maxRecursiveFolders;
    while (!queue.empty() && !r.topOnly) {
        Folder folder = std::move(queue.front());
        queue.pop_front();
        // The bound counts every watch of r, the top included: with a bound of 3 and two watches
        // already held, the fourth folder collapses r to its top.
        if (int(r.watches.size()) >= bound) {
            collapseToTop(r);
            return;
        }
        // A folder that cannot be watched (vanished, not a folder, or past the kernel's limit) is
        // skipped together with everything below it. The list is copied because the children still
        // need folder.idList.
        if (!addWatch(r, folder.path, shellns::IdList::copyOf(folder.idList.view())))
            continue;
        DIR* dir = ::opendir(folder.path.constData());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QByteArray child = kernel::joinHostPath(folder.path, entry->d_name);
            bool isDir = entry->d_type == DT_DIR;
            // Some file systems leave d_type unknown; lstat does not follow a symbolic link, so a
            // link to a folder never counts as a folder.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = ::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isDir) // links are not followed: no loops, no second way into a tree
                continue;
            // A child with no item (gone meanwhile) is not queued.
            const shellns::IdList item = shellns::fileItemFromPath(child);
            if (item)
                queue.push_back({child, appendItem(folder.idList.view(), item.view())});
        }
        ::closedir(dir);
    }
}

// The absolute list of a drive: the Computer item followed by the drive's item.
shellns::IdList driveIdList(int drive) {
    const shellns::IdList computer = shellns::makeVirtualItem(shellns::ItemKind::Computer);
    const shellns::IdList item = shellns::makeDriveItem(drive);
    return appendItem(computer.view(), item.view());
}

// Handles one inotify event at a time under the service mutex, keeping the first half of a rename
// in s.pendingMove across events.
class EventHandler {
public:
    explicit EventHandler(Service& s) : s(s) {}

    void handle(const inotify_event& e) {
        // The kernel lost events, so the pending rename is settled and every registration whose
        // folder is set is told to re-read instead.
        if (e.mask & IN_Q_OVERFLOW) {
            flushMove();
            for (auto& [id, r] : s.registrations) {
                if (r.folder)
                    postOverflow(r);
            }
            return;
        }
        // Only a MOVED_TO with the same cookie completes the pending rename; anything else first
        // reports it as a deletion.
        if (s.pendingMove && !((e.mask & IN_MOVED_TO) && e.cookie == s.pendingMove->cookie))
            flushMove();
        // Events of watches already dropped from the map (such as the IN_IGNORED after
        // dropFromWatch) end here.
        const auto it = s.watches.find(e.wd);
        if (it == s.watches.end())
            return;
        // The kernel has removed the watch itself, so only the references to it are cleared,
        // without calling inotify_rm_watch.
        if (e.mask & IN_IGNORED) {
            forgetWatch(e.wd);
            return;
        }
        // A nameless event concerns the watched folder itself rather than an entry in it.
        const QByteArray name = e.len ? QByteArray(e.name) : QByteArray();
        if (name.isEmpty()) {
            if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                topGone(e.wd);
            return;
        }
        const Watch& w = it->second;
        const QByteArray path = kernel::joinHostPath(w.path, name);
        const bool isDir = e.mask & IN_ISDIR;
        // Copied so the list stays fixed while reports are posted and new watches are added below.
        const std::vector<ULONG> to = w.registrations;
        const bool listening = anyListening(to);
        // Moves and folder creations are handled even with nobody listening, because they keep the
        // pending rename and the watch tree correct.
        if (!listening && !(e.mask & (IN_MOVED_FROM | IN_MOVED_TO)) &&
            !(isDir && (e.mask & IN_CREATE)))
            return; // nobody takes it: spare the item (a burst past the overflow)
        if (e.mask & IN_MOVED_FROM) {
            // Held until the next event or the poll timeout decides whether it is a rename or a
            // removal.
            s.pendingMove = PendingMove{e.cookie, e.wd, name, isDir};
        } else if ((e.mask & IN_MOVED_TO) && s.pendingMove) {
            renamed(*s.pendingMove, e.wd, name, isDir);
            s.pendingMove.reset();
        } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
            const shellns::IdList item = currentItem(path, name, isDir);
            const shellns::IdList full = appendItem(w.idList.view(), item.view());
            report(to, isDir ? SHCNE_MKDIR : SHCNE_CREATE, full.view());
            // The new folder may already contain folders (moved in, or made in one go), so its
            // whole subtree is walked.
            if (isDir)
                watchSubtree(e.wd, path);
        } else if (e.mask & IN_DELETE) {
            // Built from the name alone, since the disk no longer has the item.
            const shellns::IdList item = shellns::goneFileItem(name, isDir);
            const shellns::IdList full = appendItem(w.idList.view(), item.view());
            report(to, isDir ? SHCNE_RMDIR : SHCNE_DELETE, full.view());
        } else if (e.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
            // For a folder only attribute changes are reported, not writes inside it.
            if (isDir && !(e.mask & IN_ATTRIB))
                return;
            const shellns::IdList item = currentItem(path, name, isDir);
            const shellns::IdList full = appendItem(w.idList.view(), item.view());
            // When both bits are set, the attribute change wins.
            report(to, (e.mask & IN_ATTRIB) ? SHCNE_ATTRIBUTES : SHCNE_UPDATEITEM, full.view());
        }
    }

    // The first half of a rename whose second half did not come: moved out of
    // every watched folder, so it is gone from here.
    void flushMove() {
        // Reported to the source watch's registrations; if that watch has gone too, the move is
        // dropped without a report.
        if (!s.pendingMove)
            return;
        const PendingMove move = std::move(*s.pendingMove);
        s.pendingMove.reset();
        const auto it = s.watches.find(move.watch);
        if (it == s.watches.end())
            return;
        const shellns::IdList item = shellns::goneFileItem(move.name, move.isFolder);
        const shellns::IdList full = appendItem(it->second.idList.view(), item.view());
        const QByteArray path = kernel::joinHostPath(it->second.path, move.name);
        report(it->second.registrations, move.isFolder ? SHCNE_RMDIR : SHCNE_DELETE, full.view());
        // The watches below a moved-away folder are released; each registration keeps its own top,
        // which its kernel event handles.
        if (move.isFolder)
            releaseSubtree(path);
    }

private:
    // The source watch may have gone, leaving the old item empty; the target exists because handle
    // found it. Registrations of both folders are merged, sorted and de-duplicated, so each gets a
    // single report.
    void renamed(const PendingMove& from, int toWatch, const QByteArray& toName, bool isDir) {
        const auto source = s.watches.find(from.watch);
        const Watch& target = s.watches.at(toWatch);
        std::vector<ULONG> to = target.registrations;
        shellns::IdList oldItem;
        QByteArray oldPath;
        if (source != s.watches.end()) {
            const shellns::IdList gone = shellns::goneFileItem(from.name, from.isFolder);
            oldItem = appendItem(source->second.idList.view(), gone.view());
            oldPath = kernel::joinHostPath(source->second.path, from.name);
            to.insert(to.end(), source->second.registrations.begin(),
                      source->second.registrations.end());
            std::sort(to.begin(), to.end());
            to.erase(std::unique(to.begin(), to.end()), to.end());
        }
        const QByteArray newPath = kernel::joinHostPath(target.path, toName);
        const shellns::IdList item = currentItem(newPath, toName, isDir);
        const shellns::IdList newItem = appendItem(target.idList.view(), item.view());
        report(to, isDir ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, oldItem.view(), newItem.view());
        if (isDir) {
            if (!oldPath.isEmpty())
                moveSubtree(oldPath, newPath, oldItem.view(), newItem.view(), toWatch);
            // Adds watches missing below the new path; addWatch returns the existing wd for
            // folders already watched and only updates their path.
            watchSubtree(toWatch, newPath);
        }
    }

    // A folder renamed: its watches stay (so nothing made inside it meanwhile
    // is missed) under their new paths, for the registrations that still see
    // it; the others let go of them.
    void moveSubtree(const QByteArray& oldPath, const QByteArray& newPath,
                     shellns::IdListSpan oldList, shellns::IdListSpan newList, int toWatch) {
        // The registrations of the destination folder decide which ones keep the moved watches.
        const std::vector<ULONG> seeing = s.watches.at(toWatch).registrations;
        const auto oldItems = shellns::idListItems(oldList);
        const auto newItems = shellns::idListItems(newList);
        std::vector<std::pair<int, ULONG>> drops;
        for (auto& [wd, w] : s.watches) {
            if (!under(w.path, oldPath))
                continue;
            // Prefix rewrite: old "/a/x", new "/b/y", watch "/a/x/z" becomes "/b/y/z".
            w.path = newPath + w.path.mid(oldPath.size());
            // The folder's new list and the items below it, without asking the disk.
            const auto items = shellns::idListItems(w.idList.view());
            // The new list's items are followed by the watch's items beyond the old list's length:
            // old [C,a,x], new [C,b,y], watch [C,a,x,z] give [C,b,y,z]. If any split fails or the
            // watch's list is shorter, its list stays as it is.
            if (oldItems && newItems && items && items->size() >= oldItems->size()) {
                std::vector<shellns::IdListSpan> moved = *newItems;
                moved.insert(moved.end(), items->begin() + oldItems->size(), items->end());
                w.idList = shellns::IdList::fromItems(moved);
            }
            for (ULONG id : w.registrations) {
                const Registration* r = registration(id);
                if (!r || r->watches.empty() || r->watches.front() == wd)
                    continue; // its own top: reported as gone by the kernel's event
                // Only a recursive, uncollapsed registration that holds the destination folder
                // keeps the watch.
                const bool sees = r->recursive && !r->topOnly &&
                                  std::find(seeing.begin(), seeing.end(), id) != seeing.end();
                if (!sees)
                    drops.emplace_back(wd, id);
            }
        }
        // Drops are collected first because dropFromWatch erases entries from the map being
        // iterated.
        for (const auto& [wd, id] : drops) {
            if (Registration* r = registration(id))
                std::erase(r->watches, wd);
            dropFromWatch(wd, id);
        }
    }

    // The watched folder itself deleted, moved away or unmounted.
    void topGone(int wd) {
        // Copied because releaseWatches changes this watch's list and can erase it. Only
        // registrations whose top this is are ended; for others it is just a sub-folder.
        const std::vector<ULONG> held = s.watches.at(wd).registrations;
        for (ULONG id : held) {
            Registration* r = registration(id);
            if (!r || r->watches.empty() || r->watches.front() != wd)
                continue;
            postReport(*r, SHCNE_RMDIR, r->idList.view(), {}, true);
            releaseWatches(*r);
        }
    }

    // Removes the wd from every holder's list before erasing the entry.
    void forgetWatch(int wd) {
        const std::vector<ULONG> held = s.watches.at(wd).registrations;
        for (ULONG id : held) {
            if (Registration* r = registration(id))
                std::erase(r->watches, wd);
        }
        s.watches.erase(wd);
    }

    Service& s;
};

// Rewinds and reads the file through to its end, discarding the content, so that poll waits for
// the next change of the mount table.
void readMountInfo(int fd) {
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

void mountsChanged(const std::shared_ptr<Runner>& runner) {
    // The rescan runs before the lock is taken; the lock guards only the comparison and the
    // reports.
    kernel::DriveTable::rescanMounts();
    const std::shared_ptr<const kernel::DriveTable> now = kernel::DriveTable::current();
    Service& s = service();
    std::lock_guard lock(s.mutex);
    // A runner that has been replaced posts nothing.
    if (s.runner != runner)
        return;
    const std::shared_ptr<const kernel::DriveTable> before = std::exchange(s.drives, now);
    // The first call only records the table, as there is nothing to compare it with.
    if (!before)
        return;
    for (const DriveChange& change : driveChanges(*before, *now)) {
        const shellns::IdList item = driveIdList(change.drive);
        for (auto& [id, r] : s.registrations) {
            if (r.drives)
                postReport(r, change.event, item.view(), {}, true);
        }
    }
}

} // namespace

// Needs s.runner to be set. Adding a folder that is already watched gives back the same wd, so the
// entry may already exist; a differing path means the folder was reached under a new name.
bool addWatch(Registration& r, const QByteArray& path, shellns::IdList idList) {
    Service& s = service();
    const int wd = ::inotify_add_watch(s.runner->inotifyFd, path.constData(), kWatchMask);
    if (wd < 0) {
        // Any other failure only returns false.
        if (errno == ENOSPC) // the kernel's watch limit: re-reading is all that is left
            postOverflow(r);
        return false;
    }
    Watch& w = s.watches[wd];
    if (w.path != path) { // new, or the same folder reached under its new name
        w.path = path;
        w.idList = std::move(idList);
    }
    // Both lists are kept free of duplicates, so repeated walks over the same folder add nothing.
    if (std::find(w.registrations.begin(), w.registrations.end(), r.id) == w.registrations.end())
        w.registrations.push_back(r.id);
    if (std::find(r.watches.begin(), r.watches.end(), wd) == r.watches.end())
        r.watches.push_back(wd);
    return true;
}

// topWatch must already be in the map, as at() throws otherwise. The sub-folders are listed and
// the directory closed before walking them, and each walk shares r's bound.
void watchRecursively(Registration& r, const QByteArray& top, int topWatch) {
    Service& s = service();
    const shellns::IdList topList = shellns::IdList::copyOf(s.watches.at(topWatch).idList.view());
    // The top is watched already; walk its sub-folders.
    DIR* dir = ::opendir(top.constData());
    if (!dir)
        return;
    std::vector<QByteArray> children;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QByteArray child = kernel::joinHostPath(top, entry->d_name);
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            children.push_back(child);
    }
    ::closedir(dir);
    for (const QByteArray& child : children) {
        if (r.topOnly)
            return;
        const shellns::IdList item = shellns::fileItemFromPath(child);
        if (item)
            watchTree(r, child, appendItem(topList.view(), item.view()));
    }
}

void watchSubtree(int parent, const QByteArray& path) {
    Service& s = service();
    const auto it = s.watches.find(parent);
    if (it == s.watches.end())
        return;
    // Copied because watchTree adds to the watch map while this loop runs.
    const std::vector<ULONG> held = it->second.registrations;
    const shellns::IdList parentList = shellns::IdList::copyOf(it->second.idList.view());
    const shellns::IdList item = shellns::fileItemFromPath(path);
    // A path that is already gone adds no watches.
    if (!item)
        return;
    for (ULONG id : held) {
        Registration* r = registration(id);
        if (r && r->recursive && !r->topOnly)
            watchTree(*r, path, appendItem(parentList.view(), item.view()));
    }
}

// Releases every watch, the top included, leaving r with none.
void releaseWatches(Registration& r) {
    for (int wd : r.watches)
        dropFromWatch(wd, r.id);
    r.watches.clear();
}

// Every watch at or below the path is released for each holder, except a registration whose top it
// is; registrations without any watch are skipped.
void releaseSubtree(const QByteArray& path) {
    Service& s = service();
    std::vector<std::pair<int, ULONG>> drops;
    for (const auto& [wd, w] : s.watches) {
        if (!under(w.path, path))
            continue;
        for (ULONG id : w.registrations) {
            const Registration* r = registration(id);
            if (r && !r->watches.empty() && r->watches.front() != wd)
                drops.emplace_back(wd, id);
        }
    }
    for (const auto& [wd, id] : drops) {
        if (Registration* r = registration(id))
            std::erase(r->watches, wd);
        dropFromWatch(wd, id);
    }
}

void runWatcher(std::shared_ptr<Runner> runner) {
    Service& s = service();
    // If the mount table cannot be opened, only the first two descriptors are polled and mount
    // changes go unseen.
    const int mountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    pollfd fds[3] = {
        {runner->inotifyFd, POLLIN, 0}, {runner->wakeFd, POLLIN, 0}, {mountFd, POLLPRI, 0}};
    const nfds_t count = mountFd >= 0 ? 3 : 2;
    if (mountFd >= 0)
        readMountInfo(mountFd);
    // Aligned so the buffer's start can be read as an inotify_event.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        bool waitingMove = false;
        {
            std::lock_guard lock(s.mutex);
            // The stop check and the pending-rename check happen under the lock at each turn, so a
            // stop request is seen after the next wake.
            if (runner->stopping || s.runner != runner)
                break;
            waitingMove = s.pendingMove.has_value();
        }
        // Waits forever unless a rename half is pending; the wake descriptor interrupts the wait.
        const int ready = ::poll(fds, count, waitingMove ? kMoveWaitMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The timeout passed with no MOVED_TO, so the pending half is reported as a deletion.
        if (ready == 0) {
            std::lock_guard lock(s.mutex);
            if (s.runner == runner)
                EventHandler(s).flushMove();
            continue;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t value;
            // The 8-byte value is read only to clear readiness; its value is not used.
            [[maybe_unused]] const ssize_t got = ::read(runner->wakeFd, &value, sizeof value);
        }
        if (fds[0].revents & POLLIN) {
            // Keeps reading until a read returns nothing or fails, taking the lock for each
            // buffer.
            for (;;) {
                const ssize_t length = ::read(runner->inotifyFd, buffer, sizeof buffer);
                if (length <= 0)
                    break;
                std::lock_guard lock(s.mutex);
                if (s.runner != runner)
                    break;
                EventHandler handler(s);
                // The kernel pads each event's name with NULs so the next event stays aligned.
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    // Advanced before handling; each record is the fixed header plus len bytes of
                    // padded name.
                    offset += ssize_t(sizeof(inotify_event) + event->len);
                    handler.handle(*event);
                }
            }
        }
        // A change of the mount table shows as POLLPRI or POLLERR on the file.
        if (count == 3 && (fds[2].revents & (POLLPRI | POLLERR))) {
            readMountInfo(mountFd);
            mountsChanged(runner);
        }
    }
    if (mountFd >= 0)
        ::close(mountFd);
}

} // namespace detail

std::vector<DriveChange> driveChanges(const kernel::DriveTable& before,
                                      const kernel::DriveTable& after) {
    std::vector<DriveChange> result;
    for (int i = 0; i < kernel::DriveTable::kLetters; ++i) {
        const kernel::DriveTable::Drive& was = before.slot(i);
        const kernel::DriveTable::Drive& is = after.slot(i);
        // An added drive is DRIVEADD when the old slot had no root, otherwise MEDIAINSERTED.
        if (!was.present && is.present) {
            result.push_back({was.root.isEmpty() ? SHCNE_DRIVEADD : SHCNE_MEDIAINSERTED, i});
        } else if (was.present && !is.present) {
            // A drive that disappears is media when its old root lay under /media/ or /run/media/.
            const bool media = was.root.startsWith("/media/") || was.root.startsWith("/run/media/");
            result.push_back({media ? SHCNE_MEDIAREMOVED : SHCNE_DRIVEREMOVED, i});
        } else if (was.present && is.present && was.root != is.root) {
            result.push_back({SHCNE_DRIVEREMOVED, i});
            result.push_back({SHCNE_DRIVEADD, i});
        }
    }
    return result;
}

} // namespace changes
