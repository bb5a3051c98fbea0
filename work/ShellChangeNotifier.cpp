/*
 * Watches the shell for changes below a list of directories and, optionally, one folder given as
 * an item id list, registering each with the shell runtime so reports arrive as
 * kChangeNotifyMessage at a private message window. The registration id of each directory is kept
 * in the directory list's object slot, and the list's change handlers stop watching before an edit
 * and start again after it, while QuietList mutes those handlers during the notifier's own edits.
 * receive turns each report into a TNotificationEvent, drops a repeat of the same item within 2.5
 * seconds, and hands it synchronously to Receiver. OnChange is called through a short-lived thread
 * that has GuiCalls run the handler on the GUI thread while that thread waits.
 */
#include "work/ShellChangeNotifier.h"

#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MessageWindow.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Indexed by TNotificationEvent, so the order must follow the enum; the entry at neUnknown is the
// all-events mask.
constexpr changes::LONG kShellEvents[] = {
    changes::SHCNE_ASSOCCHANGED,
    changes::SHCNE_ATTRIBUTES,
    changes::SHCNE_UPDATEITEM,
    changes::SHCNE_CREATE,
    changes::SHCNE_DELETE,
    changes::SHCNE_RENAMEITEM,
    changes::SHCNE_DRIVEADD,
    changes::SHCNE_DRIVEREMOVED,
    changes::SHCNE_DRIVEADDGUI,
    changes::SHCNE_FREESPACE,
    changes::SHCNE_MEDIAINSERTED,
    changes::SHCNE_MEDIAREMOVED,
    changes::SHCNE_MKDIR,
    changes::SHCNE_RMDIR,
    changes::SHCNE_RENAMEFOLDER,
    changes::SHCNE_UPDATEDIR,
    changes::SHCNE_NETSHARE,
    changes::SHCNE_NETUNSHARE,
    changes::SHCNE_SERVERDISCONNECT,
    changes::SHCNE_UPDATEIMAGE,
    changes::SHCNE_ALLEVENTS,
};
// Catches a table whose length no longer matches the enum.
static_assert(std::size(kShellEvents) == neUnknown + 1);

// Milliseconds within which the same code on the same item counts as a repeat.
constexpr kernel::DWORD kDuplicateMs = 2500;
constexpr int kSourcesInterruptAndShell =
    changes::SHCNRF_InterruptLevel | changes::SHCNRF_ShellLevel;

// Guards the test hook, which may be set from another thread while receive reads it.
std::mutex g_tickMutex;
std::function<kernel::DWORD()> g_tickCount;

// Uses the injected tick function when one is set, otherwise the system tick count.
kernel::DWORD tickCount() {
    {
        std::lock_guard lock(g_tickMutex);
        if (g_tickCount)
            return g_tickCount();
    }
    return kernel::GetTickCount();
}

// Stores a registration id in the list's object slot; directoryId reverses it, and id 0 maps to
// nullptr, meaning not registered.
QObject* idObject(changes::ULONG id) {
    return reinterpret_cast<QObject*>(std::uintptr_t(id));
}

// Internal updates of Directories run without its change reports, which come
// back also when the update fails.
class QuietList {
public:
    // Moves both handlers out and clears them; the destructor puts them back even when the edit
    // throws. Copying is deleted so they cannot be restored twice.
    explicit QuietList(rtl::TStringList& list)
        : m_list(list), m_changing(std::move(list.OnChanging)), m_change(std::move(list.OnChange)) {
        list.OnChanging = nullptr;
        list.OnChange = nullptr;
    }
    ~QuietList() {
        m_list.OnChanging = std::move(m_changing);
        m_list.OnChange = std::move(m_change);
    }
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

private:
    rtl::TStringList& m_list;
    std::function<void()> m_changing;
    std::function<void()> m_change;
};

QString pathOfItem(shellns::IdListSpan item) {
    QString path;
    // A null or malformed id list yields an empty path without calling the shell.
    if (item.data() && shellns::validIdListSize(item))
        shellns::SHGetPathFromIDListW(item, &path);
    return path;
}

// Runs functions from other threads on the GUI thread and lets the caller wait
// until its function ran. Calls are handed over under our own lock, so
// everything the caller did before is visible to the GUI thread (Qt's own
// blocking call synchronises where ThreadSanitizer cannot see it).
class GuiCalls : public QObject {
public:
    // Made on the GUI thread at the first delivery; lives as long as the process.
    static GuiCalls& instance() {
        // Created once, on the first call, which Resume makes on the GUI thread; the post routine
        // releases any waiting threads when the application object goes away.
        static GuiCalls* calls = [] {
            auto* created = new GuiCalls;
            qAddPostRoutine([] { GuiCalls::instance().finishAll(); });
            return created;
        }();
        return *calls;
    }

    void run(std::function<void()> f) {
        // Shared so that finishAll can mark the call done even after the GUI thread has dropped it
        // from the queue.
        auto call = std::make_shared<Call>();
        call->f = std::move(f);
        std::unique_lock lock(m_mutex);
        // After finishAll the function is not run and the caller does not wait.
        if (m_finished)
            return; // the application has ended
        m_queue.push_back(call);
        // One event per call, posted under the lock; it is handled on the thread this object lives
        // on.
        QCoreApplication::postEvent(this, new QEvent(kCallEvent));
        // Blocks the calling thread until the GUI thread ran the function or finishAll released
        // it.
        m_done.wait(lock, [&] { return call->done; });
    }

protected:
    void customEvent(QEvent* event) override {
        {
            // The event was made by the calling thread under the lock: read it under the lock too.
            std::lock_guard lock(m_mutex);
            if (event->type() != kCallEvent)
                return;
        }
        // One event drains every queued call, so events that arrive later find the queue empty and
        // return.
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return;
                call = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Runs without the lock, so other threads can queue calls meanwhile.
            ui::guarded(call->f);
            {
                std::lock_guard lock(m_mutex);
                // Set under the lock so the waiter's predicate reads it consistently.
                call->done = true;
            }
            m_done.notify_all();
        }
    }

private:
    struct Call {
        std::function<void()> f;
        bool done = false;
    };
    static inline const QEvent::Type kCallEvent =
        static_cast<QEvent::Type>(QEvent::registerEventType());

    // At the end of the application nothing runs any more: the waiting threads end.
    void finishAll() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
            // Queued calls are released as done without running their functions.
            for (const std::shared_ptr<Call>& call : m_queue)
                call->done = true;
            m_queue.clear();
        }
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Call>> m_queue;
    bool m_finished = false;
};

} // namespace

// The event must lie in 0..neUnknown, since it indexes the table directly.
changes::LONG shellEventOf(TNotificationEvent event) {
    return kShellEvents[event];
}

TNotificationEvent notificationEventOf(kernel::DWORD code) {
    // neUnknown's own all-events entry is skipped, so only a single-event code maps to an event;
    // for example the code at index 12 returns event 12, and an unmatched code gives neUnknown.
    for (int n = 0; n < neUnknown; ++n) {
        if (kernel::DWORD(kShellEvents[n]) == code)
            return TNotificationEvent(n);
    }
    return neUnknown;
}

TDadShellChangeNotifier::TDadShellChangeNotifier(rtl::TComponent* owner)
    : TDadBaseComponent(owner), m_window(std::make_unique<ui::TMessageWindow>()) {
    // Every message to the private window goes through receive.
    m_window->OnMessage = [this](kernel::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
        return receive(message, wParam, lParam);
    };
    m_directories.setSorted(true);
    // Sorted with duplicates ignored, so a path is registered once, and the empty computer entry
    // sorts first.
    m_directories.setDuplicates(rtl::TDuplicates::dupIgnore);
    m_directories.OnChanging = [this] { DirectoriesChanging(); };
    m_directories.OnChange = [this] { DirectoriesChanged(); };
    // The base setter only stores the flag, so the component starts disabled without touching
    // watching.
    TDadBaseComponent::SetEnabled(false);
}

TDadShellChangeNotifier::~TDadShellChangeNotifier() {
    *m_alive = false;
    try {
        // Deregisters everything while the window still exists.
        setEnabled(false);
    } catch (...) { // a destructor raises nothing; the service drops what it cannot reach
    }
    // Cleared so the list's own destruction cannot call back into this object.
    m_directories.OnChanging = nullptr;
    m_directories.OnChange = nullptr;
}

void TDadShellChangeNotifier::setDirectories(const QStringList& paths) {
    // Assign fires the list's change handlers, which deregister and register again.
    m_directories.Assign(paths);
}

changes::ULONG TDadShellChangeNotifier::directoryId(int index) const {
    return changes::ULONG(reinterpret_cast<std::uintptr_t>(m_directories.Objects(index)));
}

void TDadShellChangeNotifier::SetEnabled(bool value) {
    // An unchanged value neither starts nor stops watching.
    if (value == Enabled())
        return;
    TDadBaseComponent::SetEnabled(value);
    if (value)
        StartWatching();
    else
        StopWatching();
}

void TDadShellChangeNotifier::setRecursive(bool value) {
    if (value == m_recursive)
        return;
    m_recursive = value;
    // The recursive flag is part of each registration, so an active watch must be renewed.
    if (m_watching) {
        StopWatching();
        StartWatching();
    }
}

void TDadShellChangeNotifier::setEventFilter(TNotificationEvents value) {
    if (value == m_eventFilter)
        return;
    m_eventFilter = value;
    // The event mask is fixed at registration, so an active watch must be renewed.
    if (m_watching) {
        StopWatching();
        StartWatching();
    }
}

void TDadShellChangeNotifier::WatchFolder(shellns::IdListSpan folder) {
    StopWatching();
    // Removes the empty computer entry added by default, so only the given folder is watched.
    if (m_directories.Count() == 1 && m_directories[0].isEmpty()) {
        QuietList quiet(m_directories);
        m_directories.Delete(0);
    }
    m_watchedFolder = shellns::IdList::copyOf(folder);
    StartWatching();
}

void TDadShellChangeNotifier::StartWatching() {
    if (!Enabled())
        return;
    {
        QuietList quiet(m_directories);
        // With nothing to watch and no Receiver, the computer folder is watched recursively,
        // overriding m_recursive.
        if (m_directories.isEmpty() && !Receiver && !m_watchedFolder) {
            // Nothing named: the computer folder and everything below it.
            m_directories.Add(QString());
            m_recursive = true;
        }
        if (m_watchedFolder)
            m_watchedFolderId = Register(m_watchedFolder.view(), m_recursive);
        for (int i = 0; i < m_directories.Count(); ++i) {
            // Entries with an id are already registered and are skipped.
            if (directoryId(i) != 0)
                continue;
            // "" is the computer folder; a bare drive gets its backslash.
            const IdList folder = PathToIDList(nullptr, m_directories[i]);
            // A failed registration stores id 0, which later StopWatching ignores.
            m_directories.PutObject(i, idObject(Register(folder.view(), m_recursive)));
        }
    }
    m_watching = true;
}

void TDadShellChangeNotifier::StopWatching() {
    if (!m_watching)
        return;
    // Cleared first, so a second call returns at once.
    m_watching = false;
    const ShellRuntime::ChangeNotifyDeregisterFn deregister =
        ShellRuntime::changeNotifyDeregister();
    if (m_watchedFolderId != 0) {
        // Without a deregister function the ids are still cleared.
        if (deregister)
            deregister(m_watchedFolderId);
        m_watchedFolderId = 0;
    }
    QuietList quiet(m_directories);
    for (int i = 0; i < m_directories.Count(); ++i) {
        if (const changes::ULONG id = directoryId(i)) {
            if (deregister)
                deregister(id);
            m_directories.PutObject(i, nullptr);
        }
    }
}

changes::ULONG TDadShellChangeNotifier::Register(shellns::IdListSpan folder, bool recursive) {
    const ShellRuntime::ChangeNotifyRegisterFn registerFn = ShellRuntime::changeNotifyRegister();
    // Without the shell's register function the component disables itself, which stops any
    // watching, and returns 0.
    if (!registerFn) {
        setEnabled(false);
        return 0;
    }
    // An earlier Register in the same pass may have disabled the component.
    if (!Enabled())
        return 0;
    changes::LONG mask = 0;
    // Bit n of the filter adds table entry n; for example bits 3 and 12 give the entries at
    // indices 3 and 12.
    for (int n = 0; n <= neUnknown; ++n) {
        if (m_eventFilter & (TNotificationEvents(1) << n))
            mask |= kShellEvents[n];
    }
    const changes::SHChangeNotifyEntry entry{folder, recursive ? 1 : 0};
    const int sources =
        kSourcesInterruptAndShell | (recursive ? changes::SHCNRF_RecursiveInterrupt : 0);
    // Registers one entry; reports arrive at the window as kChangeNotifyMessage.
    return registerFn(m_window->handle(), sources, mask, kChangeNotifyMessage, 1, &entry);
}

void TDadShellChangeNotifier::DirectoriesChanging() {
    // Ids are deregistered before the list changes, while each id still sits beside its path.
    StopWatching();
}

void TDadShellChangeNotifier::DirectoriesChanged() {
    StopWatching();
    // Once a real directory is named, the empty computer entry, first in sorted order, is dropped.
    if (m_directories.Count() > 1 && m_directories[0].isEmpty()) {
        QuietList quiet(m_directories);
        m_directories.Delete(0);
    }
    StartWatching();
}

bool TDadShellChangeNotifier::receive(kernel::UINT message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    // Returning false leaves the message to the window's default procedure.
    if (!Enabled() || message != kChangeNotifyMessage)
        return false; // the default procedure has it
    // The top bit is cleared so the code can match the event table.
    const kernel::DWORD code = kernel::DWORD(lParam) & 0x7FFFFFFF;
    // wParam points to a pair of item id lists; a null pointer gives two empty spans.
    const auto* values = reinterpret_cast<const changes::SHNOTIFYSTRUCT*>(wParam);
    const shellns::IdListSpan item1 = values ? values->dwItem1 : shellns::IdListSpan();
    const shellns::IdListSpan item2 = values ? values->dwItem2 : shellns::IdListSpan();
    const TNotificationEvent event = notificationEventOf(code);
    const kernel::DWORD now = tickCount();

    QString path1, path2;
    if (event == neImageListChange) {
        // The changed image index: the second value on the NT family.
        kernel::DWORD index = 0;
        if (item2.size() >= sizeof index)
            std::memcpy(&index, item2.data(), sizeof index);
        // The index is sent as decimal text; an item2 shorter than a DWORD gives "0".
        path1 = QString::number(index);
    } else if (event != neAssociationChange) {
        // The desktop's own (empty) list never counts as a repeat.
        const bool emptyList =
            !shellns::validIdListSize(item1) || shellns::readU16(item1.data()) == 0;
        // Unsigned subtraction keeps the window right across tick wrap-around; for example reports
        // at 1000 and 3400 are 2400 ms apart and the second is dropped, while one at 3600 is not.
        if (code == m_lastCode && m_lastItem && item1.data() && !emptyList &&
            now - m_lastTick < kDuplicateMs) {
            const com::ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
            if (desktop &&
                desktop->CompareIDs(0, item1, m_lastItem.view()) == shellns::compareResult(0))
                return true; // the same change again
        }
        path1 = pathOfItem(item1);
        path2 = pathOfItem(item2);
    }

    m_lastCode = code;
    // Copied because the shell's item list is only read during this call.
    m_lastItem = item1.data() ? shellns::IdList::copyOf(item1) : shellns::IdList();
    m_lastTick = now;
    // Receiver runs synchronously on this thread, before any OnChange is queued.
    if (Receiver)
        Receiver(this, event, item1, item2);
    deliverOnChange(event, path1, path2);
    return true;
}

namespace {

// The short-lived thread of one OnChange call. It holds copies only (and a
// flag that tells whether its sender still exists), has the handler run on the
// GUI thread, and ends, freeing itself.
class TDadNotifyThread {
public:
    TDadNotifyThread(TDadShellChangeNotifier* sender, TNotificationEvent event, QString path1,
                     QString path2, TDadShellChangeNotifier::TDadShellNotifierEvent handler,
                     std::shared_ptr<bool> senderAlive)
        : m_sender(sender), m_event(event), m_path1(std::move(path1)), m_path2(std::move(path2)),
          m_handler(std::move(handler)), m_senderAlive(std::move(senderAlive)) {}

    // Starts the thread, which owns the object from then on. A thread that
    // cannot be had is no error: that report goes without OnChange.
    static void Resume(std::unique_ptr<TDadNotifyThread> thread) {
        GuiCalls& gui = GuiCalls::instance(); // made here, on the GUI thread
        try {
            // The lambda owns the object and frees it when the thread ends; gui is the
            // process-lifetime instance, so the reference outlives the thread.
            std::thread([&gui, self = std::move(thread)] { self->Execute(gui); }).detach();
        } catch (const std::system_error&) {
        }
    }

private:
    void Execute(GuiCalls& gui) {
        // This worker thread waits in run until the GUI thread has run the handler or the
        // application ended.
        gui.run([this] {
            if (*m_senderAlive)
                m_handler(m_sender, m_event, m_path1, m_path2);
        });
    }

    TDadShellChangeNotifier* m_sender;
    TNotificationEvent m_event;
    QString m_path1;
    QString m_path2;
    TDadShellChangeNotifier::TDadShellNotifierEvent m_handler;
    std::shared_ptr<bool> m_senderAlive;
};

} // namespace

void TDadShellChangeNotifier::deliverOnChange(TNotificationEvent event, const QString& path1,
                                              const QString& path2) {
    // The handler and path copies go into the thread, so later changes to OnChange do not affect a
    // report already sent.
    if (OnChange)
        TDadNotifyThread::Resume(
            std::make_unique<TDadNotifyThread>(this, event, path1, path2, OnChange, m_alive));
}

void TDadShellChangeNotifier::setTickCountForTesting(std::function<kernel::DWORD()> tickCount) {
    // Pairs with the lock in tickCount; an empty function restores the system tick.
    std::lock_guard lock(g_tickMutex);
    g_tickCount = std::move(tickCount);
}
