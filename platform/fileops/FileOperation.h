#pragma once
// SHFileOperation: copy, move, delete and rename of Windows paths, with the
// operation's own progress window, questions and error messages. The call is
// synchronous for its caller: the work runs on a worker thread while the
// caller's thread keeps its event loop running (progress, questions, posted
// messages) and returns when the work has finished or was cancelled.

#include "platform/kernel/WinTypes.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace fileops {

enum : kernel::UINT { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

enum : std::uint16_t {
    FOF_MULTIDESTFILES = 0x0001,    // accepted; one target folder is all this stand-in takes
    FOF_SILENT = 0x0004,            // no progress window
    FOF_RENAMEONCOLLISION = 0x0008, // an existing name makes the new item "Kopie von <Name>"
    FOF_NOCONFIRMATION = 0x0010,    // "Ja, alle" to every question
    FOF_ALLOWUNDO = 0x0040,         // delete moves to the trash
    FOF_NOERRORUI = 0x0400,         // an error ends the operation without a message
};

// The operation record with 8-bit paths. `pFrom`: each source path ended by a
// zero byte, plus a final zero byte (a single zero byte is an empty list).
// `pTo`: the target followed by two zero bytes.
struct SHFILEOPSTRUCTA {
    kernel::HWND hwnd;
    kernel::UINT wFunc = 0;
    QByteArray pFrom;
    QByteArray pTo;
    std::uint16_t fFlags = 0;
    bool fAnyOperationsAborted = false;
    void* hNameMappings = nullptr;
    QByteArray lpszProgressTitle;
};

// Returns 0 on success, else a system error code (ERROR_CANCELLED after a
// cancel); sets fAnyOperationsAborted when the user cancelled.
int SHFileOperationA(SHFILEOPSTRUCTA* operation);

// The paths of a zero-separated list ending in an empty one. None when the
// list is not ended by two zero bytes (or one for the empty list).
std::optional<QList<QByteArray>> parseZeroList(const QByteArray& list);

// What reached the engine: the record, its paths taken apart.
struct FileOperationCall {
    kernel::HWND owner;
    kernel::UINT operation = 0;
    QList<QByteArray> sources; // 8-bit Windows paths
    QByteArray target;         // 8-bit Windows path (first path of pTo)
    std::uint16_t flags = 0;
};
// Tests see every call here instead of having it carried out; the hook's
// result is the call's result and it may set the aborted flag.
using FileOperationHook = std::function<int(const FileOperationCall& call, bool& aborted)>;
void setFileOperationHookForTesting(FileOperationHook hook);

// Items of the trash, addressed by their host path inside a trash's "files"
// folder. Restore puts an item back where it came from (asking for a new
// folder when that is gone; never replacing an existing file); delete
// removes the item and its information for good. Return 0 or an error code.
kernel::DWORD RestoreFromTrash(const QList<QByteArray>& trashedHostPaths);
kernel::DWORD DeleteFromTrash(const QList<QByteArray>& trashedHostPaths);

} // namespace fileops
