#include "platform/rtl/BackgroundDisposal.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>

namespace rtl {

namespace {
class Disposer {
public:
    // Two listings: a pane hands over its items and its records apart.
    static constexpr std::size_t kMostWaiting = 4;

    ~Disposer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) {
            setPolicy(SCHED_OTHER); // the end of the program waits for it
            m_thread.join();        // runs what is queued first
        }
    }

    void add(std::unique_ptr<Disposable> job) {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
                // Freeing waits for a core nobody else wants: a pane that is
                // filling needs both, and memory is not short while it waits.
                setPolicy(SCHED_IDLE);
            } catch (const std::system_error&) {
                lock.unlock();
                job.reset(); // no thread to be had: freed here and now
                return;
            }
        }
        if (m_jobs.size() >= kMostWaiting) {
            // The machine has had no idle core for a while: rather than let
            // old listings pile up, this one is freed by its owner.
            lock.unlock();
            job.reset();
            return;
        }
        m_jobs.push_back(std::move(job));
        ++m_added;
        lock.unlock();
        m_changed.notify_all();
    }

    void waitForAll() {
        std::unique_lock lock(m_mutex);
        const unsigned long long target = m_added;
        if (m_done >= target)
            return;
        setPolicy(SCHED_OTHER); // someone waits for it now
        m_changed.wait(lock, [&] { return m_done >= target; });
        setPolicy(SCHED_IDLE);
    }

private:
    // Called with the thread running; a refusal leaves the policy as it was.
    void setPolicy(int policy) {
        sched_param parameters{};
        ::pthread_setschedparam(m_thread.native_handle(), policy, &parameters);
    }

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, and nothing left
            std::unique_ptr<Disposable> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job.reset(); // destructors do not throw
            lock.lock();
            ++m_done;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Disposable>> m_jobs;
    unsigned long long m_added = 0;
    unsigned long long m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

Disposer& disposer() {
    static Disposer instance;
    return instance;
}
} // namespace

void disposeInBackground(std::unique_ptr<Disposable> value) {
    if (value)
        disposer().add(std::move(value));
}

void waitForBackgroundDisposals() {
    disposer().waitForAll();
}

} // namespace rtl
