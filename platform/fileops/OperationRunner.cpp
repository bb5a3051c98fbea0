#include "platform/fileops/OperationRunner.h"

#include "platform/kernel/SystemErrors.h"
#include "platform/ui/shellwindows/ShellWindows.h"

#include <QApplication>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace fileops {

namespace {
std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<IFileSystem*> g_testFileSystem{nullptr};

class SafeWindows final : public IOperationWindows {
public:
    bool confirmDelete(DeleteQuestion, const QStringList&) override { return false; }
    ReplaceAnswer askReplace(const FileFacts&, const FileFacts&) override {
        return ReplaceAnswer::Cancel;
    }
    MergeAnswer askMerge(const FileFacts&, const FileFacts&) override {
        return MergeAnswer::Cancel;
    }
    ErrorAnswer askError(OperationKind, const QString& path, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(text));
        return ErrorAnswer::Cancel;
    }
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    QString askRestoreFolder(const QString&, const QString&) override { return {}; }
    bool shiftHeld() override { return false; }
    void showProgress(const ProgressSnapshot&, std::function<void()>) override {}
    void updateProgress(const ProgressSnapshot&) override {}
    void closeProgress() override {}
};

// The worker's view of the windows: every question runs on the caller's
// thread (where the windows live) while the worker waits for the answer.
// An exception of a window never reaches the event loop: it counts as
// "Abbrechen".
class MarshalledWindows final : public IOperationWindows {
public:
    MarshalledWindows(IOperationWindows& target, QObject* context, std::atomic<bool>& asking)
        : m_target(target), m_context(context), m_asking(asking) {}

    bool confirmDelete(DeleteQuestion q, const QStringList& names) override {
        return call<bool>(false, [&] { return m_target.confirmDelete(q, names); });
    }
    ReplaceAnswer askReplace(const FileFacts& existing, const FileFacts& incoming) override {
        return call<ReplaceAnswer>(ReplaceAnswer::Cancel,
                                   [&] { return m_target.askReplace(existing, incoming); });
    }
    MergeAnswer askMerge(const FileFacts& existing, const FileFacts& incoming) override {
        return call<MergeAnswer>(MergeAnswer::Cancel,
                                 [&] { return m_target.askMerge(existing, incoming); });
    }
    ErrorAnswer askError(OperationKind kind, const QString& path, const QString& text) override {
        return call<ErrorAnswer>(ErrorAnswer::Cancel,
                                 [&] { return m_target.askError(kind, path, text); });
    }
    void showMessage(const QString& text) override {
        call<bool>(false, [&] {
            m_target.showMessage(text);
            return true;
        });
    }
    QString askRestoreFolder(const QString& name, const QString& folder) override {
        return call<QString>(QString(), [&] { return m_target.askRestoreFolder(name, folder); });
    }
    bool shiftHeld() override {
        return call<bool>(false, [&] { return m_target.shiftHeld(); });
    }
    // The progress belongs to the runner, never to the worker.
    void showProgress(const ProgressSnapshot&, std::function<void()>) override {}
    void updateProgress(const ProgressSnapshot&) override {}
    void closeProgress() override {}

private:
    template <typename R, typename F> R call(R onError, F f) {
        R answer = onError;
        auto run = [&] {
            m_asking.store(true);
            try {
                answer = f();
            } catch (...) {
                answer = onError;
            }
            m_asking.store(false);
        };
        if (QThread::currentThread() == m_context->thread())
            run();
        else
            QMetaObject::invokeMethod(m_context, run, Qt::BlockingQueuedConnection);
        return answer;
    }

    IOperationWindows& m_target;
    QObject* m_context;
    std::atomic<bool>& m_asking;
};

} // namespace

void setFileSystemForTesting(IFileSystem* fs) {
    g_testFileSystem.store(fs);
}

IFileSystem& operationFileSystem() {
    IFileSystem* fs = g_testFileSystem.load();
    return fs ? *fs : realFileSystem();
}

std::shared_ptr<IOperationWindows> safeOperationWindows() {
    return std::make_shared<SafeWindows>();
}

std::shared_ptr<IOperationWindows> windowsForOperation() {
    if (std::shared_ptr<IOperationWindows> installed = operationWindows())
        return installed;
    // The engine knows only the interface; the Qt windows are the default
    // wherever widgets can be shown (on the GUI thread of a widget application).
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        return std::make_shared<shellwindows::ShellWindows>();
    return safeOperationWindows();
}

int runOperation(IOperationWindows& windows, const RunOptions& options, bool& aborted,
                 const OperationWork& work) {
    OperationProgress progress(options.kind);
    const auto started = std::chrono::steady_clock::now();

    if (!QCoreApplication::instance()) {
        FileOperationEngine engine(operationFileSystem(), windows, progress, options.engine);
        work(engine, windows);
        aborted = engine.aborted();
        return int(engine.result());
    }

    QObject context; // lives in the caller's thread: questions run here
    std::atomic<bool> asking{false};
    std::atomic<bool> done{false};
    MarshalledWindows proxy(windows, &context, asking);
    FileOperationEngine engine(operationFileSystem(), proxy, progress, options.engine);
    QEventLoop loop;

    std::thread counter([&] { countSources(options.countPaths, progress); });
    std::thread worker([&] {
        try {
            work(engine, proxy);
        } catch (...) {
            // Out of memory or the like: the operation ends; what is done stays done.
        }
        done.store(true);
        // The queued call is handed over through Qt's own locks, which the
        // thread sanitizer cannot see; this lock shows it the order.
        const std::lock_guard handOver(handOverLock());
        QMetaObject::invokeMethod(
            &context,
            [&loop] {
                const std::lock_guard handedOver(handOverLock());
                loop.quit();
            },
            Qt::QueuedConnection);
    });

    bool shown = false;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, &context, [&] {
        if (done.load())
            return;
        try {
            if (shown) {
                windows.updateProgress(progress.snapshot(started));
            } else if (!options.silent && !asking.load() &&
                       std::chrono::steady_clock::now() - started >=
                           std::chrono::milliseconds(kProgressDelayMs)) {
                shown = true;
                windows.showProgress(progress.snapshot(started),
                                     [&progress] { progress.cancel(); });
                loop.exit(1); // from now on the user's input reaches the progress window
            }
        } catch (...) {
        }
    });
    ticker.start();
    // Until the progress window shows, the user's input waits, so nothing
    // else can be started while files are being changed.
    while (!done.load())
        loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    ticker.stop();
    worker.join();
    progress.cancel(); // stops the counter should it still be walking
    counter.join();
    if (shown) {
        try {
            windows.closeProgress();
        } catch (...) {
        }
    }
    aborted = engine.aborted();
    return int(engine.result());
}

} // namespace fileops
