#pragma once
// The state of the change service shared by its registration side
// (ChangeService.cpp) and its kernel side (KernelWatcher.cpp). Everything here
// is guarded by Service::mutex, except `Registration::window`, which only the
// GUI thread reads.

#include "platform/changes/ChangeService.h"
#include "platform/namespace/IdList.h"

#include <QByteArray>
#include <QObject>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace changes::detail {

struct Registration {
    ULONG id = 0;
    kernel::HWND window; // read on the GUI thread only
    kernel::UINT message = 0;
    LONG events = 0;
    int sources = 0;
    bool recursive = false;
    bool drives = false;              // the computer or the desktop: drive reports
    std::optional<QByteArray> folder; // host folder it watches
    shellns::IdList idList;           // the registered folder
    std::vector<int> watches;         // inotify watches it holds (its top first)
    bool topOnly = false;             // a recursive registration past its bound
    // Delivery: reports posted and not yet taken by the GUI thread.
    int pending = 0;
    bool overflowed = false;
    LONG lastCode = 0;
    QByteArray lastItems; // the bytes of the last posted report, to merge repeats
};

struct Watch {
    QByteArray path;
    shellns::IdList idList;
    std::vector<ULONG> registrations;
};

// A report on its way to the GUI thread; it owns its id lists.
struct Report {
    ULONG registration = 0;
    LONG code = 0;
    shellns::IdList item1;
    shellns::IdList item2;
    bool overflow = false; // the folder-update report of an overflow
};

// The GUI-thread object that takes reports from the queue in order.
class Dispatcher : public QObject {
public:
    void post(Report report);
    // Whether a report is being handed out (a handler may end the last registration).
    bool dispatching() const { return m_depth > 0; }

protected:
    void customEvent(QEvent* event) override;

private:
    int m_depth = 0;
};

// One run of the service thread: its inotify and wake descriptors.
struct Runner {
    int inotifyFd = -1;
    int wakeFd = -1;
    bool stopping = false;
    std::thread thread;
    Dispatcher* dispatcher = nullptr;
};

struct PendingMove {
    std::uint32_t cookie = 0;
    int watch = -1;
    QByteArray name;
    bool isFolder = false;
};

struct Service {
    std::mutex mutex;
    std::map<ULONG, Registration> registrations;
    ULONG nextId = 1;
    std::unordered_map<int, Watch> watches;
    std::shared_ptr<Runner> runner;
    std::optional<PendingMove> pendingMove;
    std::shared_ptr<const kernel::DriveTable> drives;
    ServiceLimits limits;
};

Service& service();

// Under the mutex: posts a report to a registration (its event mask, the
// overflow rule and the merging of repeats applied).
void postReport(Registration& r, LONG code, shellns::IdListSpan item1, shellns::IdListSpan item2,
                bool fromKernel);
// Under the mutex: one folder-update report for the registration's folder.
void postOverflow(Registration& r);

// Under the mutex: watches `path` for registration r (the top, or a folder of
// its subtree); false when the kernel refuses.
bool addWatch(Registration& r, const QByteArray& path, shellns::IdList idList);
// Under the mutex: the folders below `path` for every recursive registration
// of watch `parent` (a new or moved-in folder).
void watchSubtree(int parent, const QByteArray& path);
// Under the mutex: drops r from its watches, removing those nobody holds.
void releaseWatches(Registration& r);
// Under the mutex: drops the watches that registrations hold through recursion
// for `path` and below (a folder that moved away).
void releaseSubtree(const QByteArray& path);
void watchRecursively(Registration& r, const QByteArray& top, int topWatch);

// The service thread's loop.
void runWatcher(std::shared_ptr<Runner> runner);

// An absolute id list: `folder` with `item` appended.
shellns::IdList appendItem(shellns::IdListSpan folder, shellns::IdListSpan item);
// The absolute id list of a host path; `gone` builds the last item from its
// name (with the folder flag given).
shellns::IdList idListOfHostPath(const QByteArray& hostPath, bool gone, bool isFolder);

} // namespace changes::detail
