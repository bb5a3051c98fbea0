/*
 * Exercises the worker thread pool by feeding it a machine load and a clock through
 * setThreadPoolSystemForTesting, so each start decision can be steered by plain assignments and
 * advanceClock instead of real waiting. TestItem records into a Journal what it worked (on a
 * worker thread) and what completed (on the GUI thread), and a Gate holds items inside DoWork so
 * tests can fill the queue behind them. waitUntil pumps GUI events so completion handlers and the
 * removal of ended workers happen, while waitWithoutMessages deliberately leaves them pending. The
 * tests cover start spacing, load thresholds, clearing by owner, idle and hard-stop ends, and
 * reported inconsistencies.
 */
#include "work/ThreadPool.h"

#include "platform/com/Com.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/rtl/Exceptions.h"
#include "support/QtPrinters.h"
#include "work/ThumbnailWorkItem.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace work;

namespace {

// Opened once; every DoWork waiting on it goes on.
class Gate {
public:
    // The flag is set under the lock before notifying, so a waiter cannot check the flag and then
    // miss the wake-up. A wait() that starts after open() returns at once.
    void open() {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_lock);
        // The predicate covers both spurious wake-ups and a gate that was opened before this wait
        // began.
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// What the items of one test did, in order.
struct Journal {
    std::mutex lock;
    // Filled from worker threads, so it is only touched under lock; tests read it through
    // workedSoFar.
    std::vector<int> worked;
    // Only appended in the done handler, which tests expect on the GUI thread, so the GUI-side
    // test code reads it without the lock.
    std::vector<int> completed;
    // Counts items currently inside DoWork; tests poll it to know an item has really started and
    // sits at its gate.
    std::atomic<int> running{0};

    // Returns a copy taken under the lock, because workers may still be appending.
    std::vector<int> workedSoFar() {
        std::lock_guard guard(lock);
        return worked;
    }
};

class TestItem : public TBasicWorkItem {
public:
    // A null gate means DoWork does not block; a null owner leaves the item unmatched by
    // ClearQueue with a specific owner.
    TestItem(Journal& journal, int id, TOwner owner = nullptr, Gate* gate = nullptr)
        : m_journal(journal), m_id(id), m_gate(gate) {
        Owner = owner;
        setOnDone([this](TBasicWorkItem*) {
            // Records where the handler ran so tests can check completions are delivered on the
            // GUI thread.
            completedOnGuiThread = QThread::currentThread() == qApp->thread();
            m_journal.completed.push_back(m_id); // GUI thread only
        });
    }
    void DoWork() override {
        // Incremented before the gate, so running == 1 tells the test the item is blocked in
        // DoWork rather than still queued.
        ++m_journal.running;
        // Atomic because it is written on the worker thread and read by the test on the GUI
        // thread.
        comInitialised = com::isThreadInitialized();
        if (m_gate)
            m_gate->wait();
        {
            std::lock_guard guard(m_journal.lock);
            m_journal.worked.push_back(m_id);
        }
        --m_journal.running;
        // Throws only after the item is journaled and running is back down, so the item counts as
        // worked but its worker ends with the error.
        if (throwAfterWork)
            throw rtl::Exception(QStringLiteral("failed"));
    }

    std::atomic<bool> comInitialised{false};
    bool completedOnGuiThread = false;
    bool throwAfterWork = false;

private:
    Journal& m_journal;
    const int m_id;
    Gate* m_gate;
};

template <class T, class... Args> com::ComPtr<T> make(Args&&... args) {
    return com::makeCom<T>(std::forward<Args>(args)...);
}

// Processes GUI messages until the condition holds (a bound against hanging,
// not a measurement).
bool waitUntil(const std::function<bool()>& condition) {
    // A 20 second limit only keeps a broken pool from hanging the test run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Lets posted GUI events run, among them OnDone handlers and the pool's removal of ended
        // workers.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits without processing GUI messages, so completions and the removal of
// ended threads stay pending.
bool waitWithoutMessages(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool reads its load and its tick count through these functions; the tick is the real
        // one plus clockOffset, so advanceClock moves the pool's time forward without sleeping.
        setThreadPoolSystemForTesting(
            {[this] { return load.load(); },
             [this] { return kernel::GetTickCount() + clockOffset.load(); }});
    }
    void TearDown() override {
        // Opened first so no worker is still blocked at the gate while TerminateAll(true) waits
        // for them.
        gate.open();
        pool.TerminateAll(true);
        // Clears the injected functions so no later test sees this fixture's load or clock.
        setThreadPoolSystemForTesting({});
    }
    void advanceClock(kernel::DWORD ms) { clockOffset += ms; }

    std::atomic<double> load{0};
    std::atomic<kernel::DWORD> clockOffset{0};
    Gate gate;
    Journal journal;
    TWorkerThreadPool pool{true};
};

// Even at load 100 the pool starts a worker synchronously inside AddWorkItem when it has none, and
// the limit equals 8 per processor.
TEST_F(ThreadPoolTest, TheFirstItemStartsAWorkerEvenAtFullLoad) {
    load = 100;
    auto item = make<TestItem>(journal, 1);
    pool.AddWorkItem(item);
    EXPECT_EQ(pool.ThreadCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 1; }));
    EXPECT_TRUE(item->comInitialised);
    EXPECT_TRUE(item->completedOnGuiThread);
    EXPECT_EQ(pool.ThreadLimit, 8 * kernel::processorCount());
}

TEST_F(ThreadPoolTest, ABusyMachineGetsNoSecondWorker) {
    struct Row {
        const char* name;
        double load;
        int threads;
    };
    // 80 and above counts as busy; 79.4 rounds down to 79 and lets a second worker start. Each row
    // uses its own pool, journal and gate so rows share no state.
    for (const Row& row : {Row{"load 80: items queue behind the one worker", 80, 1},
                           Row{"load 100 likewise", 100, 1},
                           Row{"load 79.4 rounds to 79: a second worker", 79.4, 2}}) {
        SCOPED_TRACE(row.name);
        Journal rowJournal;
        Gate rowGate;
        TWorkerThreadPool rowPool(false);
        load = row.load;
        rowPool.AddWorkItem(make<TestItem>(rowJournal, 1, nullptr, &rowGate));
        // Item 1 must sit at its gate before items 2 to 5 arrive, so the start decision sees one
        // busy worker.
        ASSERT_TRUE(waitWithoutMessages([&] { return rowJournal.running == 1; }));
        for (int id = 2; id <= 5; ++id)
            rowPool.AddWorkItem(make<TestItem>(rowJournal, id));
        EXPECT_EQ(rowPool.ThreadCount(), row.threads);
        rowGate.open();
        ASSERT_TRUE(waitUntil([&] { return rowJournal.completed.size() == 5; }));
        // Only a single worker guarantees first-in-first-out order for both work and completion;
        // with two the order is open.
        if (row.threads == 1) {
            EXPECT_EQ(rowJournal.workedSoFar(), (std::vector<int>{1, 2, 3, 4, 5}));
            EXPECT_EQ(rowJournal.completed, (std::vector<int>{1, 2, 3, 4, 5}));
        }
    }
}

// Items 1 and 2 start a worker each at load 0, and further start decisions follow at most every
// 200 ms of the injected clock.
TEST_F(ThreadPoolTest, StartDecisionsAreSpacedAndTheLoadSampleAges) {
    pool.AddWorkItem(make<TestItem>(journal, 1, nullptr, &gate));
    pool.AddWorkItem(make<TestItem>(journal, 2, nullptr, &gate));
    EXPECT_EQ(pool.ThreadCount(), 2);
    // Two threads run: the next decision waits 200 ms.
    pool.AddWorkItem(make<TestItem>(journal, 3, nullptr, &gate));
    EXPECT_EQ(pool.ThreadCount(), 2);
    advanceClock(150);
    pool.AddWorkItem(make<TestItem>(journal, 4, nullptr, &gate));
    EXPECT_EQ(pool.ThreadCount(), 2);
    // The load sample taken 201 ms ago is measured again: a busy machine.
    load = 90;
    // 150 + 51 = 201 ms after the last decision, so a decision is made and the load is sampled
    // again, giving 90: no third worker.
    advanceClock(51);
    pool.AddWorkItem(make<TestItem>(journal, 5, nullptr, &gate));
    EXPECT_EQ(pool.ThreadCount(), 2);
    // Within 200 ms of that sample a lower load is not seen yet.
    load = 0;
    advanceClock(201);
    pool.AddWorkItem(make<TestItem>(journal, 6, nullptr, &gate));
    // Another 201 ms later (402 ms in all) the 90 sample is 201 ms old, so it is replaced by 0 and
    // a third worker starts.
    EXPECT_EQ(pool.ThreadCount(), 3);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 6; }));
}

class Viewer : public IThumbnailViewer {
public:
    // Records which image indices reached this viewer, so tests can see which items delivered.
    void SetThumbnail(const QImage&, int imageIndex) override { delivered.push_back(imageIndex); }
    std::vector<int> delivered;
};

class GatedThumbnailItem : public TThumbnailWorkItem {
public:
    // The viewer is passed again as the last argument, and ClearQueue(&a) below matches items by
    // that viewer pointer.
    GatedThumbnailItem(Viewer* viewer, int index, Gate* gate, Journal& journal)
        : TThumbnailWorkItem(shellns::IdListSpan(), viewer, index, 96, 96, viewer), m_gate(gate),
          m_journal(journal) {}
    void DoWork() override {
        // As in TestItem, counted before the gate so the test can see the item is running.
        ++m_journal.running;
        if (m_gate)
            m_gate->wait();
        TThumbnailWorkItem::DoWork();
        --m_journal.running;
    }

private:
    Gate* m_gate;
    Journal& m_journal;
};

TEST_F(ThreadPoolTest, ClearQueueDropsAndAbortsOnlyTheOwnersItems) {
    struct Row {
        const char* name;
        bool clearAll;
        std::vector<int> deliveredToA;
        std::vector<int> deliveredToB;
    };
    // Clearing A drops A's queued item and aborts A's running one, so B alone receives 1 and 2;
    // clearing with nullptr hits both owners, so neither receives anything.
    for (const Row& row :
         {Row{"clear list A: B's running and queued items arrive", false, {}, {1, 2}},
          Row{"clear all owners: nothing arrives", true, {}, {}}}) {
        SCOPED_TRACE(row.name);
        Viewer a, b;
        Gate rowGate;
        Journal rowJournal;
        TWorkerThreadPool rowPool(false);
        rowPool.AddWorkItem(make<GatedThumbnailItem>(&a, 1, &rowGate, rowJournal));
        rowPool.AddWorkItem(make<GatedThumbnailItem>(&b, 1, &rowGate, rowJournal));
        // Both gated items must be running, meaning two workers are busy before the next two are
        // added.
        ASSERT_TRUE(waitWithoutMessages([&] { return rowJournal.running == 2; }));
        // Two threads run and the clock stands still: these two queue.
        rowPool.AddWorkItem(make<GatedThumbnailItem>(&a, 2, nullptr, rowJournal));
        rowPool.AddWorkItem(make<GatedThumbnailItem>(&b, 2, nullptr, rowJournal));
        ASSERT_EQ(rowPool.QueueCount(), 2);
        rowPool.ClearQueue(row.clearAll ? nullptr : &a);
        EXPECT_EQ(rowPool.QueueCount(), row.clearAll ? 0 : 1);
        rowGate.open();
        // Waits on B's count, so the A expectation below can confirm nothing arrived for A in the
        // meantime.
        ASSERT_TRUE(waitUntil([&] {
            return rowPool.QueueCount() == 0 && rowJournal.running == 0 &&
                   b.delivered.size() == row.deliveredToB.size();
        }));
        // Workers are stopped before the viewers go out of scope at the end of the row.
        rowPool.TerminateAll(true);
        // The two workers finish in either order.
        std::sort(b.delivered.begin(), b.delivered.end());
        EXPECT_EQ(a.delivered, row.deliveredToA);
        EXPECT_EQ(b.delivered, row.deliveredToB);
    }
}

// An item whose abort adds another item to the pool.
class AddingOnAbort : public TestItem {
public:
    AddingOnAbort(Journal& journal, TWorkerThreadPool& pool, Gate* gate)
        : TestItem(journal, 1, &pool, gate), m_pool(pool) {}
    // Re-enters AddWorkItem from inside ClearQueue's abort, so the test can check that an item
    // added during clearing is dropped.
    void Abort() override {
        TestItem::Abort();
        m_pool.AddWorkItem(make<TestItem>(journalForAdded, 99));
    }
    // A separate journal, so the test can prove item 99 never worked.
    Journal journalForAdded;

private:
    TWorkerThreadPool& m_pool;
};

TEST_F(ThreadPoolTest, AnItemAddedWhileTheQueueIsClearedIsDropped) {
    // The item's owner is the pool itself, which is what ClearQueue(&pool) matches on.
    auto item = make<AddingOnAbort>(journal, pool, &gate);
    pool.AddWorkItem(item);
    ASSERT_TRUE(waitWithoutMessages([&] { return journal.running == 1; }));
    pool.ClearQueue(&pool);
    EXPECT_TRUE(item->Aborted());
    EXPECT_EQ(pool.QueueCount(), 0);
    gate.open();
    // The aborted item's done handler still runs once the gate lets it finish.
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 1; }));
    // Adding works again once the clearing is over.
    pool.AddWorkItem(make<TestItem>(journal, 2));
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 2; }));
    EXPECT_TRUE(item->journalForAdded.workedSoFar().empty());
}

TEST_F(ThreadPoolTest, AnIdleWorkerEndsAndTheNextItemStartsANewOne) {
    // A short idle timeout lets the lone worker end soon after its item.
    pool.IdleTimeout = 30;
    pool.AddWorkItem(make<TestItem>(journal, 1));
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return pool.ThreadCount() == 0; }));
    // With no worker left, full load does not stop the next item from starting one.
    load = 100;
    pool.AddWorkItem(make<TestItem>(journal, 2));
    EXPECT_EQ(pool.ThreadCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 2; }));
}

TEST_F(ThreadPoolTest, AWorkerBlockedPastTheHardStopIsLetGoAndThePoolGoesOn) {
    // TerminateAll(true) waits only up to this hard stop for the blocked worker, then lets it go.
    pool.HardStopTimeout = 50;
    load = 100; // one worker: the second item queues
    auto blocked = make<TestItem>(journal, 1, nullptr, &gate);
    pool.AddWorkItem(blocked);
    pool.AddWorkItem(make<TestItem>(journal, 2));
    ASSERT_TRUE(waitWithoutMessages([&] { return journal.running == 1; }));
    // A weak pointer watches the let-go worker's lifetime without keeping it alive.
    const std::weak_ptr<TDadThread> thread = pool.Threads().front();
    pool.TerminateAll(true);
    EXPECT_EQ(pool.ThreadCount(), 0);
    EXPECT_EQ(pool.QueueCount(), 0);
    EXPECT_TRUE(blocked->Aborted());

    // After letting a worker go, the pool still starts a fresh worker for new items.
    pool.AddWorkItem(make<TestItem>(journal, 3));
    ASSERT_TRUE(waitUntil([&] { return journal.completed == std::vector<int>{3}; }));

    // The let-go worker finishes its item but delivers nothing and ends.
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return thread.expired(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.completed, std::vector<int>{3});
    // Item 3 worked first and item 1 only after the gate opened; item 1's handler never ran.
    EXPECT_EQ(journal.workedSoFar(), (std::vector<int>{3, 1}));
}

TEST_F(ThreadPoolTest, TerminateAllWithoutWaitingReturnsAtOnce) {
    // A one-minute hard stop would stall the test if TerminateAll(false) waited for the blocked
    // worker.
    pool.HardStopTimeout = 60000;
    load = 100; // one worker: the second item queues
    auto running = make<TestItem>(journal, 1, nullptr, &gate);
    pool.AddWorkItem(running);
    ASSERT_TRUE(waitWithoutMessages([&] { return journal.running == 1; }));
    pool.AddWorkItem(make<TestItem>(journal, 2));
    pool.TerminateAll(false);
    EXPECT_EQ(pool.QueueCount(), 0);
    EXPECT_TRUE(running->Aborted());
    gate.open();
    // Once released, the worker ends and its removal runs with the GUI events pumped here.
    ASSERT_TRUE(waitUntil([&] { return pool.ThreadCount() == 0; }));
    // The handler of an aborted item still runs.
    EXPECT_EQ(journal.completed, std::vector<int>{1});
    EXPECT_EQ(journal.workedSoFar(), std::vector<int>{1});
}

TEST_F(ThreadPoolTest, ItemsLeftByADeadWorkerAreRunAndTheInconsistencyIsReported) {
    load = 100;
    auto failing = make<TestItem>(journal, 1, nullptr, &gate);
    failing->throwAfterWork = true;
    pool.AddWorkItem(failing);
    pool.AddWorkItem(make<TestItem>(journal, 2));
    pool.AddWorkItem(make<TestItem>(journal, 3));
    gate.open();
    // The worker ends with the error; its removal waits for the GUI thread.
    ASSERT_TRUE(waitWithoutMessages([&] { return pool.Threads().front()->Done(); }));
    try {
        // Finding items 2 and 3 still queued behind a dead worker raises the assertion, yet item 4
        // is queued as well.
        pool.AddWorkItem(make<TestItem>(journal, 4));
        ADD_FAILURE() << "no assertion";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "The work item queue of the TWorkerThreadPool should be empty now, nut the number "
            "of elements were: 2 (ThreadPool, line ")))
            << e.message().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 3; }));
    // After the assertion, items 2, 3 and 4 all run and complete in their order.
    EXPECT_EQ(journal.completed, (std::vector<int>{2, 3, 4}));
}

TEST_F(ThreadPoolTest, AnItemAddedWhileTheLastWorkerEndsOnABusyMachineStartsOne) {
    pool.IdleTimeout = 20;
    load = 100;
    pool.AddWorkItem(make<TestItem>(journal, 1));
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 1; }));
    // The worker gives up waiting; its removal waits for the GUI thread.
    ASSERT_TRUE(waitWithoutMessages([&] { return pool.Threads().front()->Done(); }));
    pool.AddWorkItem(make<TestItem>(journal, 2));
    // The ended worker is still counted and a new one starts despite load 100, so an ended worker
    // is not treated as available.
    EXPECT_EQ(pool.ThreadCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return journal.completed.size() == 2; }));
}

TEST(ThreadPool, AThreadAddedTwiceIsReported) {
    TCustomThreadPool pool;
    auto thread = std::make_shared<TWorkerThread>(false);
    pool.AddThread(thread);
    try {
        pool.AddThread(thread);
        ADD_FAILURE() << "no assertion";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "A thread was added a second time to the thread pool (ThreadPool, line ")));
    }
    // The second AddThread is refused, so the thread is listed only once.
    EXPECT_EQ(pool.ThreadCount(), 1);
}

} // namespace
