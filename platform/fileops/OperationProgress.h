#pragma once
// What a running operation shares between its worker, its counter and the
// thread that shows the progress: counters, the current file, the cancel flag.

#include "platform/fileops/OperationWindows.h"
#include "platform/kernel/HostNames.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace fileops {

class OperationProgress {
public:
    explicit OperationProgress(OperationKind kind = OperationKind::Copy) : m_kind(kind) {}

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    void addDone(std::uint64_t bytes) { m_bytesDone.fetch_add(bytes, std::memory_order_relaxed); }
    void itemDone() { m_itemsDone.fetch_add(1, std::memory_order_relaxed); }
    void addTotal(std::uint64_t bytes, std::uint64_t items) {
        m_bytesTotal.fetch_add(bytes, std::memory_order_relaxed);
        m_itemsTotal.fetch_add(items, std::memory_order_relaxed);
    }
    void countingFinished() { m_counting.store(false, std::memory_order_relaxed); }
    // The host name of the file at work; made readable only when shown.
    void setCurrentFile(const QByteArray& hostName) {
        std::lock_guard lock(m_mutex);
        m_current = hostName;
    }
    std::uint64_t bytesDone() const { return m_bytesDone.load(std::memory_order_relaxed); }

    // A consistent-enough picture for the window; speed and time left from
    // the bytes done since `started`.
    ProgressSnapshot snapshot(std::chrono::steady_clock::time_point started) const {
        ProgressSnapshot s;
        s.kind = m_kind;
        {
            std::lock_guard lock(m_mutex);
            s.currentFile = kernel::hostNameToWide(m_current);
        }
        s.bytesDone = m_bytesDone.load(std::memory_order_relaxed);
        s.itemsDone = m_itemsDone.load(std::memory_order_relaxed);
        s.counting = m_counting.load(std::memory_order_relaxed);
        s.bytesTotal = m_bytesTotal.load(std::memory_order_relaxed);
        s.itemsTotal = m_itemsTotal.load(std::memory_order_relaxed);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (seconds > 0.2 && s.bytesDone > 0) {
            s.bytesPerSecond = double(s.bytesDone) / seconds;
            if (!s.counting && s.bytesTotal >= s.bytesDone)
                s.secondsLeft = double(s.bytesTotal - s.bytesDone) / s.bytesPerSecond;
        }
        return s;
    }

private:
    OperationKind m_kind;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_counting{true};
    std::atomic<std::uint64_t> m_bytesDone{0}, m_bytesTotal{0}, m_itemsDone{0}, m_itemsTotal{0};
    mutable std::mutex m_mutex;
    QByteArray m_current;
};

// Counts the bytes and items under the given host paths (never following
// links) into `progress`, stopping early when it is cancelled. Runs on its
// own thread beside the worker, so the copy does not wait for the count.
void countSources(const std::vector<QByteArray>& hostPaths, OperationProgress& progress);

} // namespace fileops
