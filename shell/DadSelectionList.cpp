/*
 * Keeps a selection of Windows-style paths that map to the host file system. Files are kept as
 * their path and folders as "path\*". TDadBaseSelectionList holds the ordered list and an index of
 * it and calls Changed unless changes are held. TDadSelectionList keeps selected folders
 * exclusive: adding a folder drops the entries below it, and removing an item inside a selected
 * folder expands that folder into its other entries. Totals of size, files and folders are kept as
 * follows: a file is added directly, and a folder is counted by TDadFolderSizeThread work items in
 * a shared pool, which add or subtract by Sign. A generation counter and a shared self pointer
 * make late results after CancelSizes or destruction be ignored.
 */
#include "shell/DadSelectionList.h"

#include "platform/kernel/FindFiles.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemInfo.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"

#include <QScopeGuard>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStar = QStringLiteral("*");
const QString kBackslash = QStringLiteral("\\");

// None means the path does not map to the host or cannot be stat'ed.
enum class Kind { None, File, Folder };

// Only one trailing "*" is removed.
QString withoutStar(const QString& entry) {
    return entry.endsWith(QLatin1Char('*')) ? entry.chopped(1) : entry;
}

// "C:\a\" and "C:\a\*" give "C:\a"; a root gives "C:".
QString bare(const QString& path) {
    QString result = withoutStar(path);
    while (result.endsWith(QLatin1Char('\\')))
        result.chop(1);
    return result;
}

// What a path is for the selection; a link is a file whatever it leads to.
Kind kindOf(const QString& path) {
    // lstat does not follow links, so a link to a folder is a File.
    const kernel::HostPath host = kernel::windowsToHost(path);
    if (!host.found())
        return Kind::None;
    struct stat st;
    if (::lstat(host.hostPath.constData(), &st) != 0)
        return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

// The size a link or file takes itself; links are not followed.
std::uint64_t ownSize(const QString& path) {
    // An unmapped or unreadable path counts 0 bytes.
    const kernel::HostPath host = kernel::windowsToHost(path);
    struct stat st;
    if (!host.found() || ::lstat(host.hostPath.constData(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// A directory that is a reparse point counts as a file entry, so it gets no "\*" and is never
// entered.
bool isFolderEntry(const kernel::WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & kernel::FILE_ATTRIBUTE_DIRECTORY) &&
           !(data.dwFileAttributes & kernel::FILE_ATTRIBUTE_REPARSE_POINT);
}

// The entries of a folder ("C:\a", no trailing "\") but "." and "..": each
// as its entry form (sub-folders with "\*"). False when it cannot be listed.
template <typename Visit> bool forEachEntry(const QString& folder, const Visit& visit) {
    // Critical-error dialogs are suppressed while this scope lives, as SEM_FAILCRITICALERRORS
    // asks.
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    kernel::WIN32_FIND_DATAW data;
    const kernel::HANDLE find = kernel::FindFirstFileW(folder + QStringLiteral("\\*"), &data);
    if (find == kernel::INVALID_HANDLE_VALUE)
        return false;
    do {
        if (IsDotEntry(data.cFileName))
            continue;
        const QString path = folder + kBackslash + data.cFileName;
        // A false return from visit stops the listing early, but the result is still true.
        if (!visit(isFolderEntry(data) ? path + QStringLiteral("\\*") : path))
            break;
    } while (kernel::FindNextFileW(find, &data));
    kernel::FindClose(find);
    return true;
}

} // namespace

// Rejects empty, "." and "..". The path is mapped to the host and spelt back from the host path. A
// folder then gets "\*": "X:\Dir" and "X:\Dir\*" both give "X:\Dir\*".
bool NormalizeSelectionPath(QString& path) {
    if (path.isEmpty() || path == u"." || path == u"..")
        return false;
    path = withoutStar(path);
    const kernel::HostPath host = kernel::windowsToHost(path);
    if (!host.found())
        return false;
    // Spelt as on disk: a name typed in other letter case finds its file, and
    // case twins on the host remain two entries.
    const std::optional<QString> spelt = kernel::hostToWindows(host.hostPath);
    if (!spelt)
        return false;
    struct stat st;
    // Tested with lstat, so a link to a folder stays a plain file entry.
    if (::lstat(host.hostPath.constData(), &st) != 0)
        return false;
    path = *spelt;
    if (S_ISDIR(st.st_mode)) {
        // A root such as "X:\" already ends in a backslash and becomes "X:\*".
        if (!path.endsWith(QLatin1Char('\\')))
            path += kBackslash;
        path += kStar;
    }
    return true;
}

// ---- TDadFolderSizeThread ----

void TDadFolderSizeThread::DoWork() {
    // The path is made bare first, so a root comes back as "X:", which needs its backslash again
    // to map to the root folder. A non-folder adds its own size and counts as one file. A folder
    // counts itself, and with Recursive off, only itself: expandFolderEntry uses this to subtract
    // just one folder.
    const QString path = bare(Path);
    const kernel::HostPath host =
        kernel::windowsToHost(IsRootPath(path) ? path + kBackslash : path);
    struct stat st;
    if (!host.found() || ::lstat(host.hostPath.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        Size += static_cast<std::uint64_t>(st.st_size);
        FileCount = 1;
        return;
    }
    FolderCount = 1;
    // O_NOFOLLOW makes the open fail if the folder was replaced by a link after lstat; walk then
    // counts nothing below it.
    if (Recursive)
        walk(::open(host.hostPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
             st.st_dev);
}

// The host folder is walked directly, relative to its open handle, as the
// listing of the namespace would cost a path mapping and wide names per entry.
// Links are looked at, never through: a link is a file of its own size. A
// folder where another file system is mounted counts as a folder, but its
// content belongs to that file system (another drive, or /proc with its
// figures that are no files) and is not summed, as a mounted folder on Windows
// is a reparse point the walk does not enter.
void TDadFolderSizeThread::walk(int folder, dev_t device) {
    // A failed open counts no content; the folder itself was already counted by the caller.
    if (folder < 0)
        return;
    struct stat own;
    // A different device is a mount point: its content is not summed, and the handle is closed
    // here because no DIR owns it yet.
    if (::fstat(folder, &own) != 0 || own.st_dev != device) {
        ::close(folder);
        return;
    }
    // On success, the DIR owns the descriptor and closedir closes it; only a failure needs close.
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // An abort stops the walk midway; sizeDone ignores the partial sums of an aborted item.
        if (Aborted())
            break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // DT_DIR is taken without a stat. Any other type, DT_UNKNOWN included, is checked with
        // fstatat without following links, so a link counts as a file of its own size.
        bool isFolder = entry->d_type == DT_DIR;
        struct stat st;
        if (entry->d_type != DT_DIR) {
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isFolder) {
            ++FolderCount;
            // Each sub-folder opens relative to this one's handle, and the recursion is as deep as
            // the tree.
            walk(::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                 device);
        } else {
            Size += static_cast<std::uint64_t>(st.st_size);
            ++FileCount;
        }
    }
    ::closedir(dir);
}

// ---- TDadBaseSelectionList ----

void TDadBaseSelectionList::appendEntry(const QString& entry) {
    // The list and its index are updated together, so a lookup always agrees with the order kept
    // in m_paths.
    m_paths.append(entry);
    m_index.insert(entry);
    if (!m_holdChanges)
        Changed();
}

void TDadBaseSelectionList::removeEntryAt(qsizetype index) {
    // The entry is read from the list before its removal, to take it out of the index.
    m_index.remove(m_paths.at(index));
    m_paths.removeAt(index);
    if (!m_holdChanges)
        Changed();
}

void TDadBaseSelectionList::removeEntry(const QString& entry) {
    // A linear search; an entry that is not in the list is ignored.
    const qsizetype index = m_paths.indexOf(entry);
    if (index >= 0)
        removeEntryAt(index);
}

void TDadBaseSelectionList::clearEntries() {
    // Changed fires only when something was actually removed.
    const bool hadEntries = !m_paths.isEmpty();
    m_paths.clear();
    m_index.clear();
    if (hadEntries && !m_holdChanges)
        Changed();
}

// ---- TDadSelectionList ----

TDadSelectionList::TDadSelectionList(IDadSelectionListOwner* link, rtl::TComponent* owner)
    : TDadBaseSelectionList(owner), m_link(link),
      m_self(std::make_shared<TDadSelectionList*>(this)) {}

// Clearing the shared pointer makes any completion callback still holding the weak pointer skip
// this list. Items still queued for it are dropped from the shared pool.
TDadSelectionList::~TDadSelectionList() {
    *m_self = nullptr;
    if (work::TWorkerThreadPool* pool = work::FolderSizePool())
        pool->ClearQueue(this);
}

// OnChange always runs; the owner's RefreshAll runs only while m_updating is false.
void TDadSelectionList::Changed() {
    if (OnChange)
        OnChange(this);
    if (m_link && !m_updating)
        m_link->RefreshAll();
}

// Clears the update flag and notifies once for all changes made meanwhile.
void TDadSelectionList::EndUpdate() {
    m_updating = false;
    Changed();
}

// Queued size work is not cancelled here. A result that arrives while the list is empty sets the
// totals back to zero in sizeDone.
void TDadSelectionList::Clear() {
    clearEntries();
    zeroTotals();
}

// Raising the generation also discards results of items already running, which ClearQueue cannot
// remove.
void TDadSelectionList::CancelSizes() {
    // Only this list's sums: the pool is shared with the other pane's list.
    ++m_generation;
    if (work::TWorkerThreadPool* pool = work::FolderSizePool())
        pool->ClearQueue(this);
    zeroTotals();
}

// Notifications are held while the list is rebuilt, so it fires one Changed at most. The scope
// guard restores the caller's hold flag even if AddPath raises.
void TDadSelectionList::setPaths(const TFileNames& paths) {
    CancelSizes();
    {
        const bool held = m_holdChanges;
        m_holdChanges = true;
        const auto restore = qScopeGuard([&] { m_holdChanges = held; });
        clearEntries();
        for (const QString& path : paths)
            AddPath(path);
    }
    if (!m_holdChanges)
        Changed();
}

// A folder holding a file "target.lnk" is treated as a folder shortcut and replaced by its
// resolved target. It returns true with the path unchanged when there is no such shortcut. It
// returns false when resolving is off or yields nothing, and callers then treat the path as not
// selectable.
bool TDadSelectionList::resolveFolderShortcut(QString& path) const {
    const QString folder = bare(path);
    if (folder.isEmpty())
        return true;
    const QString shortcut = folder + QStringLiteral("\\target.lnk");
    if (kindOf(shortcut) != Kind::File || kindOf(folder) != Kind::Folder)
        return true;
    if (!ResolveFolderShortcuts)
        return false;
    const QString target = ResolveShortcut(shortcut);
    if (target.isEmpty())
        return false;
    path = target;
    return true;
}

// Checks in order: an empty path, an unreadable drive root, then normalising. An exact entry gives
// ssSelected, and a covering folder entry gives ssSelected with inherited set. An entry lying
// below the path gives ssPartlySelected. Example: with entries {"C:\a\b.txt"}, "C:\a" normalises
// to "C:\a\*" and is partly selected.
TDadSelectionState TDadSelectionList::PathState(const QString& path, bool* inherited) {
    if (inherited)
        *inherited = false;
    if (path.isEmpty())
        return ssNotSelectable;
    // A drive root whose free space cannot be read is not selectable.
    if (IsRootPath(withoutStar(path)) &&
        !DriveFreeSpace(withoutStar(path), nullptr, nullptr, nullptr))
        return ssNotSelectable;
    QString normal = path;
    if (!resolveFolderShortcut(normal) || !NormalizeSelectionPath(normal))
        return ssNotSelectable;
    if (contains(normal))
        return ssSelected;
    if (IsCoveredByFolder(normal)) {
        if (inherited)
            *inherited = true;
        return ssSelected;
    }
    // The trailing backslash keeps "C:\ab.txt" from counting as lying under "C:\a".
    const QString prefix = bare(normal) + kBackslash;
    for (const QString& entry : Paths())
        if (entry.startsWith(prefix))
            return ssPartlySelected;
    return ssNotSelected;
}

// Walks up the parents. "C:\a\b\c.txt" tests "C:\a\b\*", then "C:\a\*", then "C:\*", the form
// NormalizeSelectionPath gives a root.
bool TDadSelectionList::IsCoveredByFolder(const QString& path) {
    if (contains(path))
        return true;
    QString below = bare(path);
    for (qsizetype cut = below.lastIndexOf(QLatin1Char('\\')); cut >= 0;
         cut = below.lastIndexOf(QLatin1Char('\\'))) {
        below.truncate(cut);
        if (contains(below + QStringLiteral("\\*")))
            return true;
    }
    return false;
}

// The network and drives folders are never selected whole. Each is partly selected when an entry
// lies in it (a UNC path or a drive-letter path) and is otherwise not selectable. Any other ID
// list is judged by its path.
TDadSelectionState TDadSelectionList::IDListState(shellns::IdListSpan absolute, bool* inherited) {
    if (inherited)
        *inherited = false;
    const com::ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
    const auto isFolder = [&](TDadShellFolder folder) {
        const IdList special = SpecialFolderIDList(folder);
        if (!special)
            return false;
        const com::HRESULT hr = desktop->CompareIDs(0, absolute, special);
        // Same item means CompareIDs succeeds with a compare order of 0.
        return com::SUCCEEDED(hr) && shellns::compareOrder(hr) == 0;
    };
    if (isFolder(SF_NETWORK)) {
        for (const QString& entry : Paths())
            if (entry.startsWith(QStringLiteral("\\\\")))
                return ssPartlySelected;
        return ssNotSelectable;
    }
    if (isFolder(SF_DRIVES)) {
        for (const QString& entry : Paths())
            if (entry.size() > 1 && entry[1] == QLatin1Char(':'))
                return ssPartlySelected;
        return ssNotSelectable;
    }
    return PathState(IDListToPath(absolute), inherited);
}

// Nothing is queued when CalculateSizes is off or there is no pool. Sign +1 adds the result to the
// totals, and -1 subtracts it.
void TDadSelectionList::queueSize(const QString& path, bool recursive, int sign) {
    work::TWorkerThreadPool* pool = work::FolderSizePool();
    if (!CalculateSizes || !pool)
        return;
    auto* item = new TDadFolderSizeThread(bare(path), recursive);
    const work::WorkItemPtr reference = work::WorkItemPtr::adopt(item);
    item->Sign = sign;
    item->Owner = this;
    const std::weak_ptr<TDadSelectionList*> self = m_self;
    const unsigned generation = m_generation;
    // The callback holds only a weak pointer and the generation current at queueing. After
    // destruction or CancelSizes, its result is dropped.
    item->setOnDone([self, generation](work::TBasicWorkItem* sender) {
        if (const auto list = self.lock(); list && *list)
            (*list)->sizeDone(static_cast<TDadFolderSizeThread&>(*sender), generation);
    });
    pool->AddWorkItem(reference);
}

// Example: an item queued at generation 3 that finishes after CancelSizes raised it to 4 is
// ignored.
void TDadSelectionList::sizeDone(TDadFolderSizeThread& item, unsigned generation) {
    if (!item.Aborted() && generation == m_generation) {
        if (item.Sign >= 0) {
            m_size += item.Size;
            m_fileCount += item.FileCount;
            m_folderCount += item.FolderCount;
        } else {
            // A file that grew between its check and its uncheck takes out more
            // than it brought: the totals stop at zero instead of wrapping.
            m_size = item.Size > m_size ? 0 : m_size - item.Size;
            m_fileCount = std::max(0, m_fileCount - item.FileCount);
            m_folderCount = std::max(0, m_folderCount - item.FolderCount);
        }
        if (OnCompletedCalculateFiles)
            OnCompletedCalculateFiles(this);
    }
    // An empty selection leaves no totals, whatever results are still arriving.
    if (Paths().isEmpty())
        zeroTotals();
}

// A path that is already selected, or not selectable, changes nothing. A partly selected folder
// first loses the entries below it, each with a subtracting size item, so the recursive size
// queued for the folder is not counted twice. A file's size is added at once, without the pool.
void TDadSelectionList::AddPath(const QString& path) {
    QString normal = path;
    if (!resolveFolderShortcut(normal) || !NormalizeSelectionPath(normal))
        return;
    const TDadSelectionState state = PathState(normal);
    if (state == ssSelected || state == ssNotSelectable)
        return;
    if (state == ssPartlySelected)
        removeBelow(normal);
    if (normal.endsWith(QLatin1Char('*'))) {
        queueSize(normal, true, 1);
    } else if (CalculateSizes) {
        m_size += ownSize(normal);
        ++m_fileCount;
    }
    appendEntry(normal);
}

void TDadSelectionList::AddIDList(shellns::IdListSpan absolute) {
    AddPath(IDListToPath(absolute));
}

// The negative size item is queued for files too; DoWork then gives the file's size with one file.
void TDadSelectionList::removeDirect(const QString& entry) {
    removeEntry(entry);
    queueSize(entry, true, -1);
}

// Walks a copy backwards, since removeDirect changes the list. The entry itself stays.
void TDadSelectionList::removeBelow(const QString& entry) {
    const QString prefix = bare(entry) + kBackslash;
    const TFileNames paths = Paths();
    for (qsizetype i = paths.size() - 1; i >= 0; --i)
        if (paths[i].startsWith(prefix) && paths[i] != entry)
            removeDirect(paths[i]);
}

// Replaces the folder entry that covers child with that folder's other entries, climbing one level
// per call. Example: with {"C:\a\*"}, removing "C:\a\b\c.txt" adds c.txt's siblings and b's
// siblings and subtracts the own count of "C:\a\b" and "C:\a". It then returns "C:\a\*" for
// RemovePath to drop. The added entries queue no sizes, because their sizes are already in the
// totals.
QString TDadSelectionList::expandFolderEntry(const QString& folder, const QString& child) {
    const QString dir = bare(folder);
    const QString childPath = bare(child);
    // When the item has no backslash, RemovePath's parent is the whole item (left(-1)); nothing is
    // expanded.
    if (dir.compare(childPath) == 0)
        return {};
    forEachEntry(dir, [&](const QString& entry) {
        if (bare(entry) != childPath)
            appendEntry(entry);
        return true;
    });
    // The folder itself is no longer selected as a whole: its own count goes.
    queueSize(dir, false, -1);
    const QString entry = dir + QStringLiteral("\\*");
    if (contains(entry))
        return entry;
    const qsizetype cut = dir.lastIndexOf(QLatin1Char('\\'));
    // When no backslash is left, no covering entry was found, and the result is empty.
    return cut < 0 ? QString() : expandFolderEntry(dir.left(cut), dir);
}

// An inherited selection subtracts the item, expands the covering folder and removes that folder's
// entry. removeEntry is used there rather than removeDirect, so the folder is not subtracted
// again. A partly selected folder loses only its entries below and stays unselected.
void TDadSelectionList::RemovePath(const QString& path) {
    QString normal = path;
    if (!resolveFolderShortcut(normal) || !NormalizeSelectionPath(normal))
        return;
    bool inherited = false;
    const TDadSelectionState state = PathState(normal, &inherited);
    if (state == ssSelected) {
        if (inherited) {
            // Exact totals at any depth: the item goes, and every folder from
            // its parent up to the covering one is no longer counted as a folder.
            const QString item = bare(normal);
            const QString parent = item.left(item.lastIndexOf(QLatin1Char('\\')));
            queueSize(item, true, -1);
            const QString covering = expandFolderEntry(parent, item);
            if (!covering.isEmpty())
                removeEntry(covering);
        } else {
            removeDirect(normal);
        }
    } else if (state == ssPartlySelected) {
        removeBelow(normal);
    }
}

void TDadSelectionList::RemoveIDList(shellns::IdListSpan absolute) {
    RemovePath(IDListToPath(absolute));
}

// A folder is fully selected when every entry in it is, checked recursively; the listing stops at
// the first one that is not. An empty or unlistable folder is not fully selected.
bool TDadSelectionList::IsFullySelected(const QString& path) {
    const QString item = bare(path);
    if (contains(item) || contains(item + QStringLiteral("\\*")))
        return true;
    if (kindOf(IsRootPath(item) ? item + kBackslash : item) != Kind::Folder)
        return false;
    bool any = false;
    bool all = true;
    const bool listed = forEachEntry(item, [&](const QString& entry) {
        any = true;
        all = entry.endsWith(QLatin1Char('*')) ? IsFullySelected(entry) : contains(entry);
        return all;
    });
    return listed && any && all;
}

// Climbs while every other entry of the parent folder is fully selected. The result is the highest
// such folder, or the item itself, and a root keeps its backslash. A path that does not normalise
// gives an empty ID list. Example: "C:\a\b.txt" gives "C:\a" when everything else in "C:\a" is
// selected.
shellns::IdList TDadSelectionList::SelectionRootOfIDList(shellns::IdListSpan absolute) {
    QString path = IDListToPath(absolute);
    if (!NormalizeSelectionPath(path))
        return {};
    QString item = bare(path);
    QString answer = item;
    for (;;) {
        const qsizetype cut = item.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            break;
        const QString folder = item.left(cut);
        bool allSelected = true;
        forEachEntry(folder, [&](const QString& entry) {
            if (bare(entry) != item && !IsFullySelected(entry))
                allSelected = false;
            return allSelected;
        });
        if (!allSelected)
            break;
        answer = IsRootPath(folder) ? folder + kBackslash : folder;
        item = folder;
    }
    return PathToIDList(nullptr, answer);
}
