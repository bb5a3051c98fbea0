/*
 * Shell change notification on a Linux host: windows register for a folder, and changes reach them
 * three ways. They come from inotify watches read on the service thread, from SHChangeNotify
 * announcements, and from the file-operation hook, which also announces through SHChangeNotify.
 * Every source ends in postReport, which filters, merges and queues a Report to the dispatcher on
 * the GUI thread, whose customEvent sends the window its message. The first registration starts
 * the runner and the hook; the last deregistration, application teardown or static destruction
 * stops them.
 */
#include "platform/changes/ChangeServiceState.h"
#include "platform/changes/ShellChangeNotify.h"

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MessageWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QThread>
#include <cstring>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace changes {

namespace detail {

namespace {
// One event type registered with Qt, so customEvent can tell report events from other events.
const QEvent::Type kReportEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class ReportEvent : public QEvent {
public:
    explicit ReportEvent(Report r) : QEvent(kReportEvent), report(std::move(r)) {}
    Report report;
};

// The merge key of a report: item1's bytes, a zero byte, then item2's bytes.
QByteArray itemBytes(shellns::IdListSpan a, shellns::IdListSpan b) {
    QByteArray bytes(reinterpret_cast<const char*>(a.data()), qsizetype(a.size()));
    bytes += '\0';
    bytes.append(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    return bytes;
}

void stopRunner(std::shared_ptr<Runner> runner);
} // namespace

Service& service() {
    static Service* s = new Service; // outlives every static that might deregister
    return *s;
}

void Dispatcher::post(Report report) {
    QCoreApplication::postEvent(this, new ReportEvent(std::move(report)));
}

// Runs on the dispatcher's thread. m_depth stays raised for the whole hand-out, the window's
// handler included, so stopRunner can tell it is being called from inside a hand-out.
void Dispatcher::customEvent(QEvent* event) {
    ++m_depth;
    const auto leave = qScopeGuard([this] { --m_depth; });
    ui::guarded([&] {
        kernel::HWND window;
        kernel::UINT message = 0;
        Report* reportPointer = nullptr;
        {
            // The service thread made the event under this lock: read it under the lock too.
            Service& s = service();
            std::lock_guard lock(s.mutex);
            if (event->type() != kReportEvent)
                return;
            reportPointer = &static_cast<ReportEvent*>(event)->report;
            Report& report = *reportPointer;
            const auto it = s.registrations.find(report.registration);
            if (it == s.registrations.end())
                return; // deregistered meanwhile: the report goes with its event
            Registration& r = it->second;
            // The report has left the queue. An overflow report lets ordinary reports flow again,
            // and an empty queue forgets the merge key.
            --r.pending;
            if (report.overflow)
                r.overflowed = false;
            if (r.pending == 0)
                r.lastItems.clear();
            window = r.window;
            message = r.message;
        }
        // The message is sent after the lock is released: a handler calling SHChangeNotifyRegister
        // or SHChangeNotifyDeregister takes the same non-recursive mutex and would deadlock. The
        // report stays valid because the event lives until this call returns.
        Report& report = *reportPointer;
        auto* target = dynamic_cast<ui::TMessageWindow*>(window.object());
        if (!target)
            return;
        // wParam points at this stack pair of views, valid only during the Send; lParam carries
        // the event code.
        SHNOTIFYSTRUCT values{report.item1.view(), report.item2.view()};
        target->Send(message, reinterpret_cast<ui::WPARAM>(&values),
                     static_cast<ui::LPARAM>(static_cast<ULONG>(report.code)));
    });
}

// Filters in order: a stopped service, a code outside the mask, a waiting overflow, and a source
// level not asked for. Kernel reports need SHCNRF_InterruptLevel; announced ones need
// SHCNRF_ShellLevel.
void postReport(Registration& r, LONG code, shellns::IdListSpan item1, shellns::IdListSpan item2,
                bool fromKernel) {
    Service& s = service();
    if (!s.runner || !(r.events & code) || r.overflowed)
        return;
    if (!(r.sources & (fromKernel ? SHCNRF_InterruptLevel : SHCNRF_ShellLevel)))
        return;
    // With the default limit of 1000, the 1001st report becomes the overflow report, leaving 1001
    // pending. Everything after it is dropped until the GUI thread takes that report.
    if (r.pending >= s.limits.maxPendingReports) {
        postOverflow(r);
        return;
    }
    // The same report still waiting for the GUI thread says nothing new (a
    // file written in many pieces, an announcement of what the kernel saw).
    QByteArray bytes = itemBytes(item1, item2);
    if (r.pending > 0 && r.lastCode == code && r.lastItems == bytes)
        return;
    r.lastCode = code;
    r.lastItems = std::move(bytes);
    ++r.pending;
    Report report;
    report.registration = r.id;
    report.code = fromKernel ? LONG(ULONG(code) | SHCNE_INTERRUPT) : code;
    report.item1 = shellns::IdList::copyOf(item1);
    report.item2 = shellns::IdList::copyOf(item2);
    s.runner->dispatcher->post(std::move(report));
}

// One overflow gives one folder update; this report is posted even past maxPendingReports.
void postOverflow(Registration& r) {
    Service& s = service();
    if (!s.runner || r.overflowed)
        return;
    r.overflowed = true;
    ++r.pending;
    Report report;
    report.registration = r.id;
    report.code = SHCNE_UPDATEDIR;
    report.item1 = shellns::IdList::copyOf(r.idList.view());
    report.overflow = true;
    s.runner->dispatcher->post(std::move(report));
}

shellns::IdList appendItem(shellns::IdListSpan folder, shellns::IdListSpan item) {
    auto items = shellns::idListItems(folder);
    auto last = shellns::idListItems(item);
    if (!items || !last)
        return {};
    items->insert(items->end(), last->begin(), last->end());
    return shellns::IdList::fromItems(*items);
}

// An existing path is looked up directly first. A gone path, or one whose lookup fails, becomes
// its parent's id list plus an item made from the last name. Example: "/home/a/b.txt" gives parent
// "/home/a" and name "b.txt", and "/b.txt" gives parent "/". A path without a slash or ending in
// one gives an empty list.
shellns::IdList idListOfHostPath(const QByteArray& hostPath, bool gone, bool isFolder) {
    if (!gone) {
        if (const std::optional<QString> windows = kernel::hostToWindows(hostPath)) {
            if (shellns::IdList list = shellns::idListOfWindowsPath(*windows))
                return list;
        }
    }
    const qsizetype slash = hostPath.lastIndexOf('/');
    if (slash < 0 || slash + 1 == hostPath.size())
        return {};
    const QByteArray parent = slash == 0 ? QByteArray("/") : hostPath.left(slash);
    const std::optional<QString> windows = kernel::hostToWindows(parent);
    if (!windows)
        return {};
    const shellns::IdList folder = shellns::idListOfWindowsPath(*windows);
    if (!folder)
        return {};
    const shellns::IdList item =
        shellns::goneFileItem(QByteArrayView(hostPath).sliced(slash + 1), isFolder);
    return appendItem(folder.view(), item.view());
}

namespace {

void connectFileOperations(bool on) {
    if (!on) {
        fileops::setChangeAnnouncer({});
        return;
    }
    fileops::setChangeAnnouncer(
        [](fileops::ChangeKind kind, const QByteArray& hostPath, const QByteArray& newHostPath) {
            using fileops::ChangeKind;
            LONG code = SHCNE_CREATE;
            switch (kind) {
            case ChangeKind::Created:
                code = SHCNE_CREATE;
                break;
            case ChangeKind::Deleted:
                code = SHCNE_DELETE;
                break;
            case ChangeKind::Renamed:
                code = SHCNE_RENAMEITEM;
                break;
            case ChangeKind::FolderCreated:
                code = SHCNE_MKDIR;
                break;
            case ChangeKind::FolderDeleted:
                code = SHCNE_RMDIR;
                break;
            case ChangeKind::FolderRenamed:
                code = SHCNE_RENAMEFOLDER;
                break;
            }
            // Nothing is announced without a Windows form of the first path; the second path is
            // passed only when it exists and converts.
            const std::optional<QString> path1 = kernel::hostToWindows(hostPath);
            const std::optional<QString> path2 =
                newHostPath.isEmpty() ? std::nullopt : kernel::hostToWindows(newHostPath);
            if (path1)
                SHChangeNotify(code, SHCNF_PATHW, &*path1, path2 ? &*path2 : nullptr);
        });
}

// Both descriptors are non-blocking and close-on-exec; if either fails, the other is closed and no
// runner is returned. The dispatcher moves to the application's thread so reports are handed out
// there.
std::shared_ptr<Runner> startRunner() {
    auto runner = std::make_shared<Runner>();
    runner->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    runner->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (runner->inotifyFd < 0 || runner->wakeFd < 0) {
        if (runner->inotifyFd >= 0)
            ::close(runner->inotifyFd);
        if (runner->wakeFd >= 0)
            ::close(runner->wakeFd);
        return nullptr;
    }
    runner->dispatcher = new Dispatcher;
    if (QCoreApplication* app = QCoreApplication::instance())
        runner->dispatcher->moveToThread(app->thread());
    runner->thread = std::thread(runWatcher, runner);
    return runner;
}

// Must be called without the mutex, which it takes itself. Writing to wakeFd wakes the thread for
// the join; the descriptors are closed only after it has ended.
void stopRunner(std::shared_ptr<Runner> runner) {
    if (!runner)
        return;
    {
        std::lock_guard lock(service().mutex);
        runner->stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(runner->wakeFd, &one, sizeof one);
    if (runner->thread.joinable())
        runner->thread.join();
    ::close(runner->inotifyFd);
    ::close(runner->wakeFd);
    // Reports still queued go with the dispatcher: their registrations are gone.
    const bool here = QThread::currentThread() == runner->dispatcher->thread();
    // A handler that ends the last registration is still inside customEvent, so deleting the
    // dispatcher then would destroy the object still running. deleteLater leaves that to the event
    // loop.
    if (!QCoreApplication::instance() || (here && !runner->dispatcher->dispatching()))
        delete runner->dispatcher;
    else
        runner->dispatcher->deleteLater();
    runner->dispatcher = nullptr;
}

std::shared_ptr<Runner> dropEverything() {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    for (auto& [id, r] : s.registrations)
        releaseWatches(r);
    s.registrations.clear();
    s.watches.clear();
    s.pendingMove.reset();
    return std::move(s.runner);
}

// At program end the service stops with the application object.
void stopAtExit() {
    if (std::shared_ptr<Runner> runner = dropEverything()) {
        connectFileOperations(false);
        stopRunner(runner);
    }
}

// Without an application object: the thread ends before the process does.
struct ExitHook {
    ~ExitHook() { stopRunner(dropEverything()); }
} g_exitHook;

} // namespace
} // namespace detail

using namespace detail;

// Accepts exactly one entry and a window; anything else returns 0, never a valid id since ids
// start at 1.
ULONG SHChangeNotifyRegister(kernel::HWND window, int sources, LONG events, kernel::UINT message,
                             int count, const SHChangeNotifyEntry* entries) {
    if (count != 1 || !entries || !window)
        return 0;
    const SHChangeNotifyEntry& entry = entries[0];
    Registration r;
    r.window = window;
    r.message = message;
    r.events = events;
    r.sources = sources;
    r.recursive = entry.fRecursive != 0 || (sources & SHCNRF_RecursiveInterrupt);
    // Without an id list there is no folder and no drive reports, so only reports for everyone
    // reach it.
    if (entry.pidl.data()) {
        const auto items = shellns::soundItems(entry.pidl);
        if (!items)
            return 0;
        r.idList = shellns::IdList::copyOf(entry.pidl);
        // An empty list is the desktop: drive reports and its folder watched, never recursively. A
        // lone computer item gets drive reports and no folder.
        const bool desktop = items->empty();
        const bool computer =
            items->size() == 1 && shellns::itemKind((*items)[0]) == shellns::ItemKind::Computer;
        r.drives = desktop || computer;
        // The computer's drives come from the mount table, never by watching the whole disk.
        if (!computer)
            r.folder = shellns::hostPathOfIdList(entry.pidl);
        if (desktop)
            r.recursive = false;
    }

    Service& s = service();
    bool started = false;
    std::lock_guard lock(s.mutex);
    // The first registration starts the thread, snapshots the drive table and hooks stopAtExit
    // once per process. If the thread cannot start, registration returns 0.
    if (!s.runner) {
        s.runner = startRunner();
        if (!s.runner)
            return 0;
        s.drives = kernel::DriveTable::current();
        started = true;
        static bool hooked = false;
        if (!hooked && QCoreApplication::instance()) {
            qAddPostRoutine(stopAtExit);
            hooked = true;
        }
    }
    r.id = s.nextId++;
    Registration& added = s.registrations.emplace(r.id, std::move(r)).first->second;
    if (added.folder) {
        if (addWatch(added, *added.folder, shellns::IdList::copyOf(added.idList.view())) &&
            added.recursive)
            watchRecursively(added, *added.folder, added.watches.front());
    }
    if (started)
        connectFileOperations(true);
    return added.id;
}

// Returns false for an unknown id. The last registration takes the runner and shared watch state
// with it. The hook and thread stop after the lock is released, since stopRunner locks the mutex.
bool SHChangeNotifyDeregister(ULONG id) {
    Service& s = service();
    std::shared_ptr<Runner> finished;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.registrations.find(id);
        if (it == s.registrations.end())
            return false;
        releaseWatches(it->second);
        s.registrations.erase(it);
        if (s.registrations.empty()) {
            finished = std::move(s.runner);
            s.watches.clear();
            s.pendingMove.reset();
        }
    }
    if (finished) {
        connectFileOperations(false);
        stopRunner(finished);
    }
    return true;
}

namespace {
struct AnnouncedItem {
    shellns::IdList idList;
    std::optional<QByteArray> hostPath;
};

// A DWORD item becomes a four-byte id list without a host path. A null item, an unknown type or a
// path whose host form is missing gives neither, so only everyone and drive events can match it.
AnnouncedItem announcedItem(kernel::UINT type, const void* item, bool gone, bool isFolder) {
    AnnouncedItem result;
    if (!item)
        return result;
    QString windowsPath;
    switch (type) {
    case SHCNF_IDLIST: {
        const auto* span = static_cast<const shellns::IdListSpan*>(item);
        result.idList = shellns::IdList::copyOf(*span);
        if (result.idList)
            result.hostPath = shellns::hostPathOfIdList(result.idList.view());
        return result;
    }
    case SHCNF_DWORD: {
        auto* block = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(sizeof(kernel::DWORD)));
        if (block) {
            std::memcpy(block, item, sizeof(kernel::DWORD));
            result.idList = shellns::IdList::adopt(block, sizeof(kernel::DWORD));
        }
        return result;
    }
    case SHCNF_PATHA:
        windowsPath = kernel::ansiToWide(*static_cast<const QByteArray*>(item));
        break;
    case SHCNF_PATHW:
        windowsPath = *static_cast<const QString*>(item);
        break;
    default:
        return result;
    }
    const kernel::HostPath host = kernel::windowsToHost(windowsPath);
    if (host.state == kernel::PathState::Missing)
        return result;
    result.hostPath = host.hostPath;
    result.idList = idListOfHostPath(host.hostPath, gone || !host.found(), isFolder);
    return result;
}

// Whether a registration watches the item at hostPath.
bool watches(const Registration& r, const QByteArray& hostPath) {
    if (!r.folder)
        return false;
    const QByteArray& folder = *r.folder;
    if (hostPath == folder)
        return true;
    // For folder "/home/a": "/home/a/b" matches, "/home/a/b/c" only when recursive, and "/home/ab"
    // fails the prefix.
    const QByteArray prefix = folder == "/" ? folder : folder + '/';
    if (!hostPath.startsWith(prefix))
        return false;
    return r.recursive || hostPath.indexOf('/', prefix.size()) < 0;
}
} // namespace

// Items are resolved before locking. DWORD items and association or image changes go to everyone,
// drive and media events to drive registrations, and others to registrations watching either path.
void SHChangeNotify(LONG eventId, kernel::UINT flags, const void* item1, const void* item2) {
    const kernel::UINT type = flags & SHCNF_TYPE;
    const LONG code = eventId & SHCNE_ALLEVENTS;
    const bool folderEvent = code & (SHCNE_MKDIR | SHCNE_RMDIR | SHCNE_RENAMEFOLDER);
    // After a delete or rename the first path no longer exists, so its id list is built from its
    // name; a rename's second item is the new name.
    const bool goneFirst =
        code & (SHCNE_DELETE | SHCNE_RMDIR | SHCNE_RENAMEITEM | SHCNE_RENAMEFOLDER);
    const AnnouncedItem first = announcedItem(type, item1, goneFirst, folderEvent);
    const AnnouncedItem second = announcedItem(type, item2, false, folderEvent);
    const bool everyone = type == SHCNF_DWORD || (code & (SHCNE_ASSOCCHANGED | SHCNE_UPDATEIMAGE));
    const bool driveEvent = code & (SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED | SHCNE_MEDIAINSERTED |
                                    SHCNE_MEDIAREMOVED | SHCNE_DRIVEADDGUI | SHCNE_FREESPACE);

    Service& s = service();
    std::lock_guard lock(s.mutex);
    for (auto& [id, r] : s.registrations) {
        const bool match = everyone || (driveEvent && r.drives) ||
                           (first.hostPath && watches(r, *first.hostPath)) ||
                           (second.hostPath && watches(r, *second.hostPath));
        if (match)
            postReport(r, code, first.idList.view(), second.idList.view(), false);
    }
}

void setServiceLimitsForTesting(std::optional<ServiceLimits> limits) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    s.limits = limits.value_or(ServiceLimits{});
}

bool changeServiceRunning() {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    return s.runner != nullptr;
}

} // namespace changes
