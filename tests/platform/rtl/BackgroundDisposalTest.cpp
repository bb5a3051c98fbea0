/*
 * Tests rtl::disposeInBackground, which hands a value over to be destroyed on a disposal thread,
 * and waitForBackgroundDisposals, which returns once those values are gone. Watched records the
 * thread that destroys it and can block in its destructor behind a Gate. This lets the test hold
 * the disposal thread busy while it fills the queue.
 */
#include "platform/rtl/BackgroundDisposal.h"
#include "support/QtPrinters.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records on which thread it was destroyed; a gated one waits until opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool entered = false;
};

struct Watched {
    Watched(std::vector<std::thread::id>* where, std::mutex* mutex, Gate* gate = nullptr)
        : where(where), mutex(mutex), gate(gate) {}
    // The move clears where in the source, so only the last owner records a destruction and the
    // moved-from temporaries add nothing.
    Watched(Watched&& other) noexcept
        : where(std::exchange(other.where, nullptr)), mutex(other.mutex), gate(other.gate) {}
    ~Watched() {
        if (!where)
            return; // moved from
        if (gate) {
            std::unique_lock lock(gate->mutex);
            gate->entered = true;
            gate->opened.notify_all();
            // entered is set and announced before waiting, so the test knows the disposal thread
            // is now held inside this destructor.
            gate->opened.wait(lock, [this] { return gate->open; });
        }
        std::lock_guard lock(*mutex);
        where->push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id>* where;
    std::mutex* mutex;
    Gate* gate;
};

TEST(BackgroundDisposal, ValuesAreFreedOffTheCallerAndNeverPileUp) {
    std::vector<std::thread::id> destroyed;
    std::mutex mutex;
    Gate gate;
    const auto caller = std::this_thread::get_id();

    // The first value holds the disposal thread until the gate opens.
    rtl::disposeInBackground(Watched(&destroyed, &mutex, &gate));
    {
        std::unique_lock lock(gate.mutex);
        // Waiting for entered makes sure the first value is already being destroyed before the
        // next five are handed over, so the counts below do not depend on timing.
        gate.opened.wait(lock, [&] { return gate.entered; });
    }
    // Four may wait behind it; the next is freed by its caller at once.
    for (int i = 0; i < 5; ++i)
        rtl::disposeInBackground(Watched(&destroyed, &mutex));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(destroyed.size(), 1u) << "only the one beyond the four waiting is gone";
        EXPECT_EQ(destroyed[0], caller);
    }
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    // Opening the gate releases the disposal thread. The test expects the wait to return with the
    // first value and the four queued ones all destroyed.
    rtl::waitForBackgroundDisposals();

    std::lock_guard lock(mutex);
    ASSERT_EQ(destroyed.size(), 6u);
    for (std::size_t i = 1; i < destroyed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(destroyed[i], caller) << "freed on the disposal thread";
    }
}

TEST(BackgroundDisposal, ContainersMovedInAreFreedWhole) {
    std::atomic<int> alive = 0;
    struct Counted {
        explicit Counted(std::atomic<int>* alive) : alive(alive) { ++*alive; }
        ~Counted() { --*alive; }
        std::atomic<int>* alive;
    };
    std::vector<std::unique_ptr<Counted>> items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(std::make_unique<Counted>(&alive));
    // The whole vector is moved in as one value. Once the wait returns, all 1000 elements must be
    // gone and the counter back at zero.
    rtl::disposeInBackground(std::move(items));
    rtl::waitForBackgroundDisposals();
    EXPECT_EQ(alive.load(), 0);
}

} // namespace
