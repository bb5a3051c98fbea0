/*
 * Carries out SHFileOperationA on the host file system. The record's zero-separated 8-bit Windows
 * paths are parsed, mapped to host paths through the drive table and handed to a
 * FileOperationEngine, which runOperation runs with the operation's windows. Copy and move first
 * settle whether the target is a folder or a new name; delete asks its question before the run and
 * then removes or trashes; rename resolves one source and one new name. Sources that map to no
 * host path are not dropped but reported as not found inside the run. A test hook, guarded by a
 * mutex, can take each call instead.
 */
#include "platform/fileops/FileOperation.h"

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/OperationRunner.h"
#include "platform/fileops/Trash.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace fileops {

namespace {

// Guards g_hook between the test setter and SHFileOperationA, which copies the hook under the lock
// and calls the copy outside it.
std::mutex g_hookMutex;
FileOperationHook g_hook;

bool isFolder(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing separators are stripped first, so "C:\a\b\" gives "b". With no separator left, cut is
// -1 and the whole string is returned.
QString lastComponent(const QString& windowsPath) {
    QString path = windowsPath;
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// The sources mapped to host paths; those under no drive or missing are
// kept apart (as Windows paths) to be reported by the worker.
struct MappedSources {
    std::vector<QByteArray> host;
    QStringList names; // display names of the found ones
    QStringList missing;
};

// host and names grow together, so the i-th name is the display name of the i-th host path;
// missing keeps the Windows form for error messages.
MappedSources mapSources(const QList<QByteArray>& sources) {
    MappedSources mapped;
    for (const QByteArray& source : sources) {
        const QString wide = kernel::ansiToWide(source);
        const kernel::HostPath host = kernel::windowsToHost(wide);
        if (host.found()) {
            mapped.host.push_back(kernel::cleanHostPath(host.hostPath));
            mapped.names.append(lastComponent(wide));
        } else {
            mapped.missing.append(wide);
        }
    }
    return mapped;
}

// The target of a rename or of a copy to a new name: the folder must exist,
// the name is taken as written (not matched to an existing twin).
std::optional<QByteArray> newNameTarget(const QString& windowsPath) {
    // The last component is the new name and the rest is the parent folder, which must map to an
    // existing host folder. None also when the name cannot be turned into a host name.
    const auto parts = kernel::parseWindowsPath(windowsPath);
    if (!parts || parts->components.isEmpty())
        return std::nullopt;
    QStringList parentParts = parts->components;
    const QString name = parentParts.takeLast();
    const kernel::HostPath folder =
        kernel::windowsToHost(kernel::joinWindowsPath(parts->drive, parentParts));
    const std::optional<QByteArray> hostName = kernel::wideNameToHost(name);
    if (!folder.found() || !hostName || !isFolder(folder.hostPath))
        return std::nullopt;
    return kernel::joinHostPath(folder.hostPath, *hostName);
}

// Each unmapped source becomes a "not found" error on its Windows path. The loop ends early once
// the engine has stopped, for example after a cancel at an earlier error.
void reportMissing(FileOperationEngine& engine, const QStringList& missing) {
    for (const QString& path : missing) {
        if (engine.stopped())
            return;
        engine.reportErrorAt(path, -ENOENT);
    }
}

// Moves each item to its trash; items for which no trash is possible are
// deleted for good after their own question.
void trashItems(FileOperationEngine& engine, IOperationWindows& windows,
                const std::vector<QByteArray>& sources) {
    engine.setKind(OperationKind::Trash);
    IFileSystem& fs = operationFileSystem();
    std::vector<QByteArray> withoutTrash;
    QStringList withoutTrashNames;
    for (const QByteArray& source : sources) {
        if (engine.stopped())
            return;
        // Items whose location offers no trash are set aside with their names for a single
        // question at the end.
        const std::optional<TrashDirectory> trash = trashDirectoryFor(fs, source);
        if (!trash) {
            withoutTrash.push_back(source);
            withoutTrashNames.append(
                kernel::hostNameToWide(source.mid(source.lastIndexOf('/') + 1)));
            continue;
        }
        // The move is tried again for as long as the user answers Retry; any other answer goes on
        // to the next item.
        for (;;) {
            const int rc = moveToTrash(fs, *trash, source, nullptr);
            if (rc == 0) {
                announceChange(ChangeKind::Deleted, source);
                break;
            }
            if (engine.reportError(source, rc) != ErrorAnswer::Retry)
                break;
        }
    }
    // The items set aside are deleted for good only if the operation is still running and the user
    // agrees to this extra question.
    if (!withoutTrash.empty() && !engine.stopped() &&
        windows.confirmDelete(DeleteQuestion::NoTrashPermanently, withoutTrashNames))
        engine.remove(withoutTrash);
}

// Target cases in order: an existing folder receives the items. A single source whose target is
// not Missing is copied or moved under the target's name, which includes a target whose last
// component is missing. Several sources with only the last component missing get that folder made,
// with the umask applied. Anything else shows "path not found" and returns without a run.
int copyOrMove(const FileOperationCall& call, IOperationWindows& windows, bool& aborted) {
    const MappedSources sources = mapSources(call.sources);
    const QString wideTarget = kernel::ansiToWide(call.target);
    const kernel::HostPath target = kernel::windowsToHost(wideTarget);
    QByteArray targetPath;
    bool targetIsName = false;
    if (target.found() && isFolder(target.hostPath)) {
        targetPath = target.hostPath;
    } else if (call.sources.size() == 1 && target.state != kernel::PathState::Missing) {
        // One item to a name that is no folder: copied or moved under that name.
        const std::optional<QByteArray> named = newNameTarget(wideTarget);
        if (!named)
            return kernel::ERROR_PATH_NOT_FOUND;
        targetPath = *named;
        targetIsName = true;
    } else if (target.state == kernel::PathState::MissingLeaf) {
        // Several items to a folder that does not exist yet: it is made.
        if (::mkdir(target.hostPath.constData(), 0777) != 0)
            return int(kernel::winErrorFromErrno(errno));
        targetPath = target.hostPath;
    } else {
        windows.showMessage(kernel::SysErrorText(kernel::ERROR_PATH_NOT_FOUND));
        return kernel::ERROR_PATH_NOT_FOUND;
    }
    targetPath = kernel::cleanHostPath(targetPath);

    EngineOptions options;
    options.noConfirmation = call.flags & FOF_NOCONFIRMATION;
    options.noErrorUi = call.flags & FOF_NOERRORUI;
    options.renameOnCollision = call.flags & FOF_RENAMEONCOLLISION;
    // Two workers let plain files in newly made folders be copied in parallel.
    options.workers = 2;
    const bool move = call.operation == FO_MOVE;
    RunOptions run;
    run.kind = move ? OperationKind::Move : OperationKind::Copy;
    run.silent = call.flags & FOF_SILENT;
    run.engine = options;
    run.countPaths = sources.host;
    return runOperation(windows, run, aborted,
                        [&](FileOperationEngine& engine, IOperationWindows&) {
                            reportMissing(engine, sources.missing);
                            if (move)
                                engine.move(sources.host, targetPath, targetIsName);
                            else
                                engine.copy(sources.host, targetPath, targetIsName);
                        });
}

int deleteItems(const FileOperationCall& call, IOperationWindows& windows, bool& aborted) {
    const MappedSources sources = mapSources(call.sources);
    // Shift held asks to delete for good, as does a delete without undo.
    const bool permanent = !(call.flags & FOF_ALLOWUNDO) || windows.shiftHeld();
    // The question is skipped with FOF_NOCONFIRMATION or when no source mapped to a host path.
    // Declining it sets aborted and returns ERROR_CANCELLED without starting a run.
    if (!(call.flags & FOF_NOCONFIRMATION) && !sources.names.isEmpty() &&
        !windows.confirmDelete(permanent ? DeleteQuestion::Permanently : DeleteQuestion::ToTrash,
                               sources.names)) {
        aborted = true;
        return kernel::ERROR_CANCELLED;
    }
    RunOptions run;
    run.kind = permanent ? OperationKind::Delete : OperationKind::Trash;
    run.silent = call.flags & FOF_SILENT;
    run.engine.noErrorUi = call.flags & FOF_NOERRORUI;
    run.countPaths = sources.host;
    return runOperation(windows, run, aborted,
                        [&](FileOperationEngine& engine, IOperationWindows& asker) {
                            reportMissing(engine, sources.missing);
                            if (permanent)
                                engine.remove(sources.host);
                            else
                                trashItems(engine, asker, sources.host);
                        });
}

int renameItem(const FileOperationCall& call, IOperationWindows& windows, bool& aborted) {
    const MappedSources sources = mapSources(call.sources);
    // More than one source is refused before any window is shown.
    if (call.sources.size() != 1)
        return kernel::ERROR_INVALID_PARAMETER;
    // The new name is resolved before the run. If that fails, the failure is reported inside the
    // run as a "not found" error on the target, so it goes through the engine's error handling.
    const std::optional<QByteArray> target = newNameTarget(kernel::ansiToWide(call.target));
    RunOptions run;
    run.kind = OperationKind::Rename;
    run.silent = true;
    run.engine.noErrorUi = call.flags & FOF_NOERRORUI;
    return runOperation(windows, run, aborted,
                        [&](FileOperationEngine& engine, IOperationWindows&) {
                            reportMissing(engine, sources.missing);
                            if (!target)
                                engine.reportErrorAt(kernel::ansiToWide(call.target), -ENOENT);
                            else if (!sources.host.empty())
                                engine.rename(sources.host.front(), *target);
                        });
}

} // namespace

// Example: "a\0b\0\0" gives [a, b], and "\0" gives an empty list. "a\0" and "" lack the closing
// empty entry and give none.
std::optional<QList<QByteArray>> parseZeroList(const QByteArray& list) {
    QList<QByteArray> paths;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = list.indexOf('\0', start);
        if (end < 0)
            return std::nullopt; // not ended as it must be
        if (end == start)
            return paths;
        paths.append(list.mid(start, end - start));
        start = end + 1;
    }
}

void setFileOperationHookForTesting(FileOperationHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

// Order: clear the aborted flag, parse pFrom, parse pTo (except for delete), consult the test
// hook, then dispatch on wFunc.
int SHFileOperationA(SHFILEOPSTRUCTA* operation) {
    if (!operation)
        return kernel::ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = false;
    const std::optional<QList<QByteArray>> sources = parseZeroList(operation->pFrom);
    if (!sources)
        return kernel::ERROR_INVALID_PARAMETER;
    FileOperationCall call;
    call.owner = operation->hwnd;
    call.operation = operation->wFunc;
    call.sources = *sources;
    call.flags = operation->fFlags;
    if (operation->wFunc != FO_DELETE) {
        const std::optional<QList<QByteArray>> targets = parseZeroList(operation->pTo);
        // A missing or empty target list is an error only when there are sources; with no sources
        // and no target the call succeeds.
        if (!targets || targets->isEmpty())
            return sources->isEmpty() ? 0 : int(kernel::ERROR_INVALID_PARAMETER);
        call.target = targets->front();
    }
    FileOperationHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    // The hook writes fAnyOperationsAborted directly, and its result is returned as is.
    if (hook)
        return hook(call, operation->fAnyOperationsAborted);
    if (call.sources.isEmpty())
        return 0; // nothing to do, and nothing shown

    // Windows are only obtained once there is work to do.
    const std::shared_ptr<IOperationWindows> windows = windowsForOperation();
    bool aborted = false;
    // A wFunc outside the four operations falls through the switch and keeps
    // ERROR_INVALID_PARAMETER.
    int result = kernel::ERROR_INVALID_PARAMETER;
    switch (operation->wFunc) {
    case FO_COPY:
    case FO_MOVE:
        result = copyOrMove(call, *windows, aborted);
        break;
    case FO_DELETE:
        result = deleteItems(call, *windows, aborted);
        break;
    case FO_RENAME:
        result = renameItem(call, *windows, aborted);
        break;
    default:
        break;
    }
    operation->fAnyOperationsAborted = aborted;
    return result;
}

} // namespace fileops
