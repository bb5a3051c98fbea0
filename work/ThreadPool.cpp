#include "work/ThreadPool.h"

#include "platform/kernel/SystemInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Guard.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

namespace work {

namespace {

const QString kUnit = QStringLiteral("ThreadPool");

// The replaceable parts of the system (tests give their own).
std::mutex gSystemLock;
ThreadPoolSystem gSystem;

double currentCpuLoad() {
    std::function<double()> load;
    {
        std::lock_guard lock(gSystemLock);
        load = gSystem.cpuLoadPercent;
    }
    return load ? load() : CpuLoadPercent();
}

kernel::DWORD tickCount() {
    std::function<kernel::DWORD()> ticks;
    {
        std::lock_guard lock(gSystemLock);
        ticks = gSystem.tickCount;
    }
    return ticks ? ticks() : kernel::GetTickCount();
}

void sleepMs(kernel::DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void processGuiMessages() {
    if (onGuiThread())
        QCoreApplication::processEvents();
}

// Workers reach the GUI thread through the application object only while it
// exists: its destruction closes the gate, and a call posted before that is
// either run or dropped (which wakes the waiting worker) with the object.
std::mutex gGateLock;
bool gGateOpen = false;

void closeGate() {
    std::lock_guard lock(gGateLock);
    gGateOpen = false;
}

void openGateOnce() {
    std::lock_guard lock(gGateLock);
    if (!gGateOpen && QCoreApplication::instance()) {
        qAddPostRoutine(closeGate);
        gGateOpen = true;
    }
}

struct SyncState {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

// Destroyed with the last copy of the posted call, whether it ran or not.
struct SyncSignal {
    explicit SyncSignal(std::shared_ptr<SyncState> s) : state(std::move(s)) {}
    SyncSignal(const SyncSignal&) = delete;
    SyncSignal& operator=(const SyncSignal&) = delete;
    std::shared_ptr<SyncState> state;
    ~SyncSignal() {
        {
            std::lock_guard lock(state->lock);
            state->done = true;
        }
        state->finished.notify_all();
    }
};

// The previous CPU sample, shared by all pools.
std::mutex gLoadLock;
kernel::SystemTimes gPreviousTimes;
bool gHavePreviousTimes = false;

} // namespace

double CpuLoadPercent() {
    kernel::SystemTimes now;
    if (!kernel::querySystemTimes(&now))
        return -1;
    std::lock_guard lock(gLoadLock);
    const kernel::SystemTimes previous = gPreviousTimes;
    const bool first = !gHavePreviousTimes;
    gPreviousTimes = now;
    gHavePreviousTimes = true;
    // The kernel counts idle time in ticks of 10 ms, so a second reading right
    // away says nothing: the first call counts as an idle machine.
    if (first)
        return 0;
    const double dIdle = static_cast<double>(now.idleTime) - static_cast<double>(previous.idleTime);
    const double dTime =
        static_cast<double>(now.currentTime) - static_cast<double>(previous.currentTime);
    if (dTime <= 0)
        return 100;
    return 100.0 - (dIdle / dTime) * 100.0 / kernel::processorCount() + 0.5;
}

void setThreadPoolSystemForTesting(ThreadPoolSystem system) {
    std::lock_guard lock(gSystemLock);
    gSystem = std::move(system);
}

// --- work items -------------------------------------------------------------

void TBasicWorkItem::setOnDone(TDoneEvent handler) {
    m_onDone = std::move(handler);
    if (m_onDone)
        m_completion = [this] {
            if (m_onDone)
                m_onDone(this);
        };
    else
        m_completion = nullptr;
}

// --- threads ----------------------------------------------------------------

void TDadThread::Resume() {
    if (m_started)
        return;
    m_started = true;
    std::thread([self = shared_from_this()] { self->run(); }).detach();
}

void TDadThread::run() {
    try {
        Execute();
    } catch (...) {
        // An error that escapes the work ends the thread; it leaves the pool
        // as a finished thread.
    }
    m_done.store(true, std::memory_order_release);
    if (m_pool && !Detached())
        synchronize([this] { ThreadDone(); });
}

void TDadThread::ThreadDone() {
    if (m_pool)
        m_pool->RemoveThread(this);
}

void TDadThread::synchronize(const std::function<void()>& f) {
    if (Detached())
        return;
    auto state = std::make_shared<SyncState>();
    {
        auto signal = std::make_shared<SyncSignal>(state);
        std::lock_guard gate(gGateLock);
        if (!gGateOpen)
            return;
        // Detaching happens on the GUI thread, so the test there is final.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [signal, self = shared_from_this(), &f] {
                // Qt's event queue hands the call over with its own locks, which
                // the thread sanitizer cannot see; taking the lock the worker
                // held while posting makes the hand-over plain to it.
                { std::lock_guard handedOver(gGateLock); }
                if (!self->Detached())
                    ui::guarded(f);
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(state->lock);
    state->finished.wait(lock, [&] { return state->done; });
}

void TDadThread::detach() {
    std::lock_guard use(m_poolUse);
    m_detached.store(true, std::memory_order_release);
}

void TWorkerThread::StopWorker() {
    Terminate();
    if (auto* pool = dynamic_cast<TWorkerThreadPool*>(Pool()))
        pool->abortCurrentItemOf(*this);
    Resume();
}

void TWorkerThread::Execute() {
    if (ComInit) {
        const com::HRESULT hr = com::CoInitialize();
        if (hr != com::S_OK && hr != com::S_FALSE)
            return;
    }
    struct ComScope {
        bool active;
        ~ComScope() {
            if (active)
                com::CoUninitialize();
        }
    } comScope{ComInit};
    auto* pool = static_cast<TWorkerThreadPool*>(Pool());
    while (!Terminated()) {
        WorkItemPtr item;
        {
            std::lock_guard use(m_poolUse);
            if (Detached())
                return;
            item = pool->GetWorkItem(*this);
        }
        if (!item)
            continue;
        item->DoWork();
        if (TCompletion completion = item->GetCompletion())
            synchronize(completion);
    }
    std::lock_guard use(m_poolUse);
    if (!Detached())
        pool->releaseCurrentItemOf(*this);
}

// --- pool -------------------------------------------------------------------

TCustomThreadPool::TCustomThreadPool()
    : ThreadLimit(kThreadsPerProcessor * kernel::processorCount()) {
    openGateOnce();
}

TCustomThreadPool::~TCustomThreadPool() = default;

bool TCustomThreadPool::containsLocked(const TDadThread* thread) const {
    return findLocked(thread) != nullptr;
}

ThreadPtr TCustomThreadPool::findLocked(const TDadThread* thread) const {
    for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it)
        if (it->get() == thread)
            return *it;
    return nullptr;
}

bool TCustomThreadPool::ContainsThread(const TDadThread* thread) {
    std::lock_guard lock(m_lock);
    return containsLocked(thread);
}

int TCustomThreadPool::ThreadCount() {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_threads.size());
}

std::vector<ThreadPtr> TCustomThreadPool::Threads() {
    std::lock_guard lock(m_lock);
    return m_threads;
}

void TCustomThreadPool::AddThread(const ThreadPtr& thread) {
    {
        std::lock_guard lock(m_lock);
        VELMORA_ASSERT(!containsLocked(thread.get()),
                       QStringLiteral("A thread was added a second time to the thread pool"),
                       kUnit);
        m_threads.push_back(thread);
    }
    thread->m_pool = this;
}

void TCustomThreadPool::RemoveThread(TDadThread* thread) {
    if (thread->Done()) {
        bool removed = false;
        {
            std::lock_guard lock(m_lock);
            auto it = std::find_if(m_threads.begin(), m_threads.end(),
                                   [&](const ThreadPtr& t) { return t.get() == thread; });
            if (it != m_threads.end()) {
                m_threads.erase(it);
                removed = true;
            }
        }
        if (removed)
            ThreadRemoved();
        return;
    }
    ThreadPtr held;
    {
        std::lock_guard lock(m_lock);
        held = findLocked(thread);
    }
    StopThread(held);
}

void TCustomThreadPool::StopThread(const ThreadPtr& thread) {
    if (!thread)
        return;
    if (thread->Done()) {
        processGuiMessages();
        return;
    }
    thread->Terminate();
    thread->Resume();
    const kernel::DWORD start = tickCount();
    while (tickCount() - start < HardStopTimeout) {
        if (!ContainsThread(thread.get()))
            return;
        sleepMs(kStopPoll);
        processGuiMessages();
    }
    // A thread cannot be killed safely: it is detached instead. Its item is
    // aborted and it never touches the pool or the GUI again; it ends when its
    // work lets it.
    if (!ContainsThread(thread.get()))
        return;
    if (auto* worker = dynamic_cast<TWorkerThread*>(thread.get()))
        worker->StopWorker();
    thread->detach();
    std::lock_guard lock(m_lock);
    auto it = std::find(m_threads.begin(), m_threads.end(), thread);
    if (it != m_threads.end())
        m_threads.erase(it);
}

void TCustomThreadPool::TerminateAll(bool wait) {
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_threads.rbegin(); it != m_threads.rend(); ++it) {
            // A worker's item was aborted by the worker pool's ClearQueue
            // before this; the queue's lock is not taken under this one.
            (*it)->Terminate();
            (*it)->Resume();
        }
    }
    if (!wait)
        return;
    sleepMs(kTerminatePause);
    for (;;) {
        ThreadPtr first;
        {
            std::lock_guard lock(m_lock);
            if (m_threads.empty())
                return;
            first = m_threads.front();
        }
        StopThread(first);
    }
}

// --- queue ------------------------------------------------------------------

void TWorkItemsQueue::Add(const WorkItemPtr& item) {
    std::lock_guard lock(m_lock);
    m_items.push_back(item);
}

WorkItemPtr TWorkItemsQueue::TakeFirstFor(TWorkerThread& worker) {
    std::lock_guard lock(m_lock);
    WorkItemPtr item;
    if (!m_items.empty()) {
        item = std::move(m_items.front());
        m_items.pop_front();
    }
    worker.CurrentItem = item;
    return item;
}

void TWorkItemsQueue::SetCurrentItem(TWorkerThread& worker, WorkItemPtr item) {
    WorkItemPtr previous;
    {
        std::lock_guard lock(m_lock);
        previous = std::exchange(worker.CurrentItem, std::move(item));
    }
    // Released outside the lock: an item may do anything when it goes.
}

void TWorkItemsQueue::RemoveOwnedBy(TOwner owner) {
    std::vector<WorkItemPtr> removed; // released after the lock
    {
        std::lock_guard lock(m_lock);
        auto keep =
            std::stable_partition(m_items.begin(), m_items.end(), [&](const WorkItemPtr& item) {
                return item->GetOwner() != owner;
            });
        std::move(keep, m_items.end(), std::back_inserter(removed));
        m_items.erase(keep, m_items.end());
    }
}

void TWorkItemsQueue::AbortCurrentItems(const std::vector<ThreadPtr>& threads, TOwner owner,
                                        bool anyOwner) {
    std::vector<WorkItemPtr> running;
    {
        std::lock_guard lock(m_lock);
        for (auto it = threads.rbegin(); it != threads.rend(); ++it) {
            auto* worker = dynamic_cast<TWorkerThread*>(it->get());
            if (worker && worker->CurrentItem &&
                (anyOwner || worker->CurrentItem->GetOwner() == owner))
                running.push_back(worker->CurrentItem);
        }
    }
    // Aborted outside the lock: an item's Abort may call back into the pool.
    for (const WorkItemPtr& item : running)
        item->Abort();
}

void TWorkItemsQueue::Clear() {
    std::deque<WorkItemPtr> removed;
    {
        std::lock_guard lock(m_lock);
        removed.swap(m_items);
    }
}

int TWorkItemsQueue::Count() {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_items.size());
}

// --- worker pool --------------------------------------------------------------

TWorkerThreadPool::TWorkerThreadPool(bool comInit) : ComInit(comInit) {}

TWorkerThreadPool::~TWorkerThreadPool() {
    TerminateAll(true);
}

void TWorkerThreadPool::AddThread(const ThreadPtr& thread) {
    TCustomThreadPool::AddThread(thread);
    thread->Resume();
}

int TWorkerThreadPool::workingThreadsLocked() const {
    return static_cast<int>(
        std::count_if(m_threads.begin(), m_threads.end(),
                      [](const ThreadPtr& t) { return !t->Done() && !t->Terminated(); }));
}

void TWorkerThreadPool::AddWorkItem(const WorkItemPtr& item) {
    const WorkItemPtr hold = item;
    if (m_clearing || !hold)
        return;
    int working;
    {
        std::lock_guard lock(m_lock);
        working = workingThreadsLocked();
    }
    const int queued = m_queue.Count();
    m_queue.Add(hold);
    StartThreadIfNeeded();
    // Only a worker that died with items left can leave a queue without a
    // thread to run it. The item is queued and a worker started all the same,
    // so nothing is stranded; the inconsistency is still reported.
    VELMORA_ASSERT(working > 0 || queued < 2,
                   QStringLiteral("The work item queue of the TWorkerThreadPool should be empty "
                                  "now, nut the number of elements were: ") +
                       QString::number(queued),
                   kUnit);
}

void TWorkerThreadPool::StartThreadIfNeeded() {
    std::lock_guard lock(m_lock);
    const int working = workingThreadsLocked();
    if (static_cast<int>(m_threads.size()) >= ThreadLimit)
        return;
    const kernel::DWORD now = tickCount();
    if (working >= 2 && m_startChecked && now - m_lastStartCheck < kStartCheckSpacing)
        return;
    if (!m_cpuLoadValid || now - m_cpuLoadTaken > kCpuLoadSampleAge) {
        m_cpuLoadSample = currentCpuLoad();
        m_cpuLoadTaken = now;
        m_cpuLoadValid = true;
    }
    const int load = std::max(0, static_cast<int>(std::lround(m_cpuLoadSample)));
    // A pool with items and no thread that takes work always starts one, so no
    // item waits for the next one to be added.
    if (working == 0 || load < kCpuLoadLimit) {
        auto thread = std::make_shared<TWorkerThread>(ComInit);
        m_threads.push_back(thread);
        thread->m_pool = this;
        thread->Resume();
    }
    m_lastStartCheck = now;
    m_startChecked = true;
}

void TWorkerThreadPool::ThreadRemoved() {
    if (m_clearing)
        return;
    bool idle;
    {
        std::lock_guard lock(m_lock);
        idle = workingThreadsLocked() == 0;
    }
    if (idle && m_queue.Count() > 0)
        StartThreadIfNeeded();
}

WorkItemPtr TWorkerThreadPool::GetWorkItem(TWorkerThread& thread) {
    WorkItemPtr item = m_queue.TakeFirstFor(thread);
    const kernel::DWORD start = tickCount();
    while (!item && !thread.Terminated()) {
        if (tickCount() - start > IdleTimeout) {
            thread.Terminate();
            break;
        }
        sleepMs(kIdlePoll);
        item = m_queue.TakeFirstFor(thread);
    }
    VELMORA_ASSERT(thread.Terminated() || item,
                   QStringLiteral("TWorkerThreadPool.GetWorkItem: Either the calling thread should "
                                  "be terminated or a work item hould be returned"),
                   kUnit);
    return item;
}

void TWorkerThreadPool::abortCurrentItemOf(TWorkerThread& thread) {
    m_queue.AbortCurrentItems({thread.shared_from_this()}, nullptr, true);
}

void TWorkerThreadPool::releaseCurrentItemOf(TWorkerThread& thread) {
    m_queue.SetCurrentItem(thread, nullptr);
}

void TWorkerThreadPool::clearQueue(TOwner owner, bool anyOwner) {
    m_clearing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_clearing};
    if (anyOwner)
        m_queue.Clear();
    else
        m_queue.RemoveOwnedBy(owner);
    // No thread starts while the GUI thread is here, so the list taken now is
    // every thread that can hold an item of the owner.
    m_queue.AbortCurrentItems(Threads(), owner, anyOwner);
}

void TWorkerThreadPool::ClearQueue(TOwner owner) {
    clearQueue(owner, owner == nullptr);
}

void TWorkerThreadPool::TerminateAll(bool wait) {
    clearQueue(nullptr, true);
    TCustomThreadPool::TerminateAll(wait);
    m_queue.Clear();
}

// --- the process-wide pools ---------------------------------------------------

namespace {
std::unique_ptr<TWorkerThreadPool> gFolderSizePool;
std::unique_ptr<TWorkerThreadPool> gThumbnailPool;
} // namespace

TWorkerThreadPool* FolderSizePool() {
    return gFolderSizePool.get();
}

TWorkerThreadPool* ThumbnailPool() {
    return gThumbnailPool.get();
}

void CreateThreadPools() {
    if (!gFolderSizePool)
        gFolderSizePool = std::make_unique<TWorkerThreadPool>(true);
    if (!gThumbnailPool)
        gThumbnailPool = std::make_unique<TWorkerThreadPool>(true);
}

void DestroyThreadPools() {
    if (gThumbnailPool)
        gThumbnailPool->TerminateAll(true);
    if (gFolderSizePool)
        gFolderSizePool->TerminateAll(true);
    gThumbnailPool.reset();
    gFolderSizePool.reset();
}

} // namespace work
