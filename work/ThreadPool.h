#pragma once
// Worker thread pools and their work items. Slow work (thumbnails, folder
// sizes) runs on worker threads; its completion runs on the GUI thread while
// the worker waits. Pools start workers on demand, throttled by the system's
// CPU load, and workers end after a while without work.

#include "platform/com/Com.h"
#include "platform/kernel/WinTypes.h"

#include <QImage>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace work {

inline constexpr int kThreadsPerProcessor = 8;
inline constexpr kernel::DWORD kHardStopTimeout = 3000;
inline constexpr kernel::DWORD kIdleTimeout = 60000;
inline constexpr int kCpuLoadLimit = 80;
// The CPU load is measured again when the sample is older than this.
inline constexpr kernel::DWORD kCpuLoadSampleAge = 200;
// With two or more threads, start decisions are this far apart.
inline constexpr kernel::DWORD kStartCheckSpacing = 200;
inline constexpr kernel::DWORD kIdlePoll = 10;
inline constexpr kernel::DWORD kStopPoll = 5;
inline constexpr kernel::DWORD kTerminatePause = 10;

// What a work item belongs to (a list view); items are cancelled per owner.
using TOwner = const void*;
// A completion: runs on the GUI thread after the item's work.
using TCompletion = std::function<void()>;

class IWorkItem : public com::IUnknown {
public:
    virtual TCompletion GetCompletion() = 0;
    virtual TOwner GetOwner() = 0;
    // Runs on a worker thread.
    virtual void DoWork() = 0;
    // Called on the GUI thread; the work may look at the flag and stop early.
    virtual void Abort() = 0;
};
using WorkItemPtr = com::ComPtr<IWorkItem>;

class TBasicWorkItem : public IWorkItem {
public:
    using TDoneEvent = std::function<void(TBasicWorkItem* sender)>;

    TCompletion GetCompletion() override { return m_completion; }
    TOwner GetOwner() override { return Owner; }
    void Abort() override { m_aborted.store(true, std::memory_order_relaxed); }
    bool Aborted() const { return m_aborted.load(std::memory_order_relaxed); }

    // Setting a handler also makes it the completion (it runs for an aborted
    // item too); setting none clears the completion.
    const TDoneEvent& OnDone() const { return m_onDone; }
    void setOnDone(TDoneEvent handler);

    TOwner Owner = nullptr;

protected:
    void setCompletion(TCompletion completion) { m_completion = std::move(completion); }

private:
    std::atomic<bool> m_aborted{false};
    TCompletion m_completion;
    TDoneEvent m_onDone;
};

// Implemented by the list view: receives the thumbnails of its items.
class IThumbnailViewer {
public:
    virtual void SetThumbnail(const QImage& bitmap, int imageIndex) = 0;

protected:
    ~IThumbnailViewer() = default;
};

class TCustomThreadPool;
class TWorkerThreadPool;

// A thread of a pool. Created suspended; Resume starts it. The running thread
// keeps its object alive, so the object lives until the thread has ended and
// the pool has let go of it.
class TDadThread : public std::enable_shared_from_this<TDadThread> {
public:
    virtual ~TDadThread() = default;

    bool Done() const { return m_done.load(std::memory_order_acquire); }
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    bool Suspended() const { return !m_started; }
    TCustomThreadPool* Pool() const { return m_pool; }

    void Terminate() { m_terminated.store(true, std::memory_order_release); }
    // Starts a suspended thread; nothing for a started one. GUI thread.
    void Resume();
    // Run on the GUI thread when the thread has ended: leaves its pool.
    virtual void ThreadDone();

protected:
    virtual void Execute() = 0;

    // Runs f on the GUI thread and waits for it, unless the thread has been
    // detached or the application object is gone.
    void synchronize(const std::function<void()>& f);
    bool Detached() const { return m_detached.load(std::memory_order_acquire); }

private:
    friend class TCustomThreadPool;
    friend class TWorkerThreadPool;
    friend class TWorkerThread;
    void run();
    void detach();

    std::atomic<bool> m_done{false};
    std::atomic<bool> m_terminated{false};
    // Set on the GUI thread when the pool gave up waiting for the thread: from
    // then on it touches neither its pool nor the GUI.
    std::atomic<bool> m_detached{false};
    // Held by the thread while it uses its pool, so the pool can detach it
    // only between such uses.
    std::mutex m_poolUse;
    bool m_started = false;
    TCustomThreadPool* m_pool = nullptr;
};
using ThreadPtr = std::shared_ptr<TDadThread>;

class TWorkerThread : public TDadThread {
public:
    explicit TWorkerThread(bool comInit) : ComInit(comInit) {}

    const bool ComInit;
    // The item taken last; guarded by the queue lock of the pool.
    WorkItemPtr CurrentItem;

    // Terminates the thread, aborts its current item, resumes it if suspended.
    void StopWorker();

protected:
    void Execute() override;
};

class TCustomThreadPool {
public:
    TCustomThreadPool();
    virtual ~TCustomThreadPool();
    TCustomThreadPool(const TCustomThreadPool&) = delete;
    TCustomThreadPool& operator=(const TCustomThreadPool&) = delete;

    int ThreadLimit;
    kernel::DWORD HardStopTimeout = kHardStopTimeout;

    virtual void AddThread(const ThreadPtr& thread);
    virtual void RemoveThread(TDadThread* thread);
    virtual void TerminateAll(bool wait);
    void StopThread(const ThreadPtr& thread);
    bool ContainsThread(const TDadThread* thread);
    int ThreadCount();
    // The threads, last added last; for tests.
    std::vector<ThreadPtr> Threads();

protected:
    // Called on the GUI thread after a finished thread left the pool.
    virtual void ThreadRemoved() {}
    bool containsLocked(const TDadThread* thread) const;
    ThreadPtr findLocked(const TDadThread* thread) const;

    std::mutex m_lock; // the thread list
    std::vector<ThreadPtr> m_threads;
};

class TWorkItemsQueue {
public:
    void Add(const WorkItemPtr& item);
    // Takes the first item (none when the queue is empty) and makes it the
    // worker's current item in one step, so that ClearQueue never misses an
    // item between the two.
    WorkItemPtr TakeFirstFor(TWorkerThread& worker);
    void SetCurrentItem(TWorkerThread& worker, WorkItemPtr item);
    void RemoveOwnedBy(TOwner owner);
    // Aborts the current item of each worker whose owner matches (all for none).
    void AbortCurrentItems(const std::vector<ThreadPtr>& threads, TOwner owner, bool anyOwner);
    void Clear();
    int Count();

private:
    std::mutex m_lock;
    std::deque<WorkItemPtr> m_items;
};

class TWorkerThreadPool : public TCustomThreadPool {
public:
    explicit TWorkerThreadPool(bool comInit);
    ~TWorkerThreadPool() override;

    const bool ComInit;
    kernel::DWORD IdleTimeout = kIdleTimeout;

    // GUI thread.
    void AddWorkItem(const WorkItemPtr& item);
    // Drops the queued items of the owner (all for none) and aborts the
    // running items of that owner. GUI thread.
    void ClearQueue(TOwner owner);
    // Worker thread: the next item, waiting for one while idle.
    WorkItemPtr GetWorkItem(TWorkerThread& thread);

    void AddThread(const ThreadPtr& thread) override;
    void TerminateAll(bool wait) override;

    int QueueCount() { return m_queue.Count(); }

protected:
    void ThreadRemoved() override;

private:
    friend class TWorkerThread;
    void abortCurrentItemOf(TWorkerThread& thread);
    void releaseCurrentItemOf(TWorkerThread& thread);
    void clearQueue(TOwner owner, bool anyOwner);
    void StartThreadIfNeeded();
    int workingThreadsLocked() const;

    TWorkItemsQueue m_queue;
    bool m_clearing = false; // GUI thread only
    double m_cpuLoadSample = 0;
    kernel::DWORD m_cpuLoadTaken = 0;
    bool m_cpuLoadValid = false;
    kernel::DWORD m_lastStartCheck = 0;
    bool m_startChecked = false;
};

// The system's CPU load in percent, process-wide (the previous sample is
// shared); -1 when it cannot be read. The first call has nothing to compare
// with and answers 0.
double CpuLoadPercent();

// Tests replace the CPU load and the tick count the pools use; empty functions
// put the real ones back.
struct ThreadPoolSystem {
    std::function<double()> cpuLoadPercent;
    std::function<kernel::DWORD()> tickCount;
};
void setThreadPoolSystemForTesting(ThreadPoolSystem system);

// The two process-wide pools, made by CreateThreadPools at start-up and ended
// by DestroyThreadPools after the message loop returned.
TWorkerThreadPool* FolderSizePool();
TWorkerThreadPool* ThumbnailPool();
void CreateThreadPools();
void DestroyThreadPools();

} // namespace work
