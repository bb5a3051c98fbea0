#pragma once
// Runs one operation: the engine on a worker thread, its questions marshalled
// to the caller's thread, the progress window shown there after a while.

#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/OperationWindows.h"

#include <functional>
#include <memory>
#include <vector>

namespace fileops {

struct RunOptions {
    OperationKind kind = OperationKind::Copy;
    bool silent = false; // no progress window
    EngineOptions engine;
    std::vector<QByteArray> countPaths; // what the progress counts
};

// The work gets the engine and the windows as the worker may use them.
using OperationWork = std::function<void(FileOperationEngine& engine, IOperationWindows& windows)>;

// Runs `work` and returns the engine's result (0, an error code, or
// ERROR_CANCELLED); `aborted` tells whether the user cancelled. Without an
// application object the work runs on the calling thread.
int runOperation(IOperationWindows& windows, const RunOptions& options, bool& aborted,
                 const OperationWork& work);

// The file system the engine uses; tests replace it to inject failures
// (nullptr: the real one again).
void setFileSystemForTesting(IFileSystem* fs);
IFileSystem& operationFileSystem();

// How long an operation runs before its progress window shows.
inline constexpr int kProgressDelayMs = 300;

// Windows that give the safe answers when none are installed: nothing is
// confirmed, errors cancel, messages go to the log.
std::shared_ptr<IOperationWindows> safeOperationWindows();
// The installed windows; else the Qt windows on the GUI thread of a widget
// application; else the safe ones.
std::shared_ptr<IOperationWindows> windowsForOperation();

} // namespace fileops
