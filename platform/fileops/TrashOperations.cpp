// Restoring items from the trash and deleting them from it for good.

#include "platform/fileops/FileOperation.h"
#include "platform/fileops/HostPaths.h"
#include "platform/fileops/OperationRunner.h"
#include "platform/fileops/Trash.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

using namespace detail;

namespace {

// Uses lstat, so a dangling link still counts as present; isFolder uses stat, so a link to a
// folder counts as a folder and a broken link does not.
bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}
bool isFolder(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::shared_ptr<IOperationWindows> windowsOrSafe() {
    return windowsForOperation();
}

// One item that passed every check. All of them are gathered first, so that a single operation
// runs for the batch and runs only when at least one item can go back.
struct Restore {
    QByteArray trashed;     // the item inside the trash
    QByteArray infoPath;    // its ".trashinfo"
    QByteArray destination; // where it goes back to
};

} // namespace

// The first pass checks each path in turn: it must lie in a trash, its information must be
// readable, the item must still exist, its folder must exist or be chosen by the user, and nothing
// may stand at the destination. A failing item is skipped and overwrites result, so the last
// failure is the one reported. The second pass moves all accepted items in one Move operation.
kernel::DWORD RestoreFromTrash(const QList<QByteArray>& trashedHostPaths) {
    const std::shared_ptr<IOperationWindows> windows = windowsOrSafe();
    kernel::DWORD result = kernel::ERROR_SUCCESS;
    std::vector<Restore> restores;
    for (const QByteArray& trashed : trashedHostPaths) {
        const auto located = locateTrashedItem(trashed);
        const std::optional<TrashInfo> info =
            located ? readTrashInfo(located->first, located->second) : std::nullopt;
        // An item without readable information, or whose file has vanished, is skipped with
        // ERROR_FILE_NOT_FOUND while the others go on.
        if (!info || !exists(trashed)) {
            result = kernel::ERROR_FILE_NOT_FOUND;
            continue;
        }
        const QByteArray name = nameOf(info->originalPath);
        QByteArray folder = parentOf(info->originalPath);
        if (!isFolder(folder)) {
            // Its folder is gone: the user picks a new place (or none).
            const QString original =
                kernel::hostToWindows(folder).value_or(kernel::hostNameToWide(folder));
            const QString chosen =
                windows->askRestoreFolder(kernel::hostNameToWide(name), original);
            const kernel::HostPath host = kernel::windowsToHost(chosen);
            // An empty answer (the dialog was cancelled), a path no drive maps, or a choice that
            // is not a folder all end this item with ERROR_CANCELLED.
            if (chosen.isEmpty() || !host.found() || !isFolder(host.hostPath)) {
                result = kernel::ERROR_CANCELLED;
                continue;
            }
            folder = kernel::cleanHostPath(host.hostPath);
        }
        const QByteArray destination = kernel::joinHostPath(folder, name);
        // A file that stands in the item's place is never replaced, not even
        // a case twin of its name.
        if (exists(destination) || kernel::findHostName(folder, kernel::hostNameToWide(name))) {
            windows->showMessage(
                QStringLiteral(
                    "\"%1\" kann nicht wiederhergestellt werden, da am Zielort bereits ein Element "
                    "dieses Namens vorhanden ist.")
                    .arg(kernel::hostToWindows(destination)
                             .value_or(kernel::hostNameToWide(destination))));
            result = kernel::ERROR_ALREADY_EXISTS;
            continue;
        }
        // The information path is rebuilt from the trash's "info" folder plus the item name plus
        // ".trashinfo", the same way DeleteFromTrash builds it.
        restores.push_back(
            {trashed, located->first.info() + "/" + located->second + ".trashinfo", destination});
    }
    if (restores.empty())
        return result;

    RunOptions run;
    run.kind = OperationKind::Move;
    for (const Restore& r : restores)
        run.countPaths.push_back(r.trashed);
    bool aborted = false;
    const int runResult =
        runOperation(*windows, run, aborted, [&](FileOperationEngine& engine, IOperationWindows&) {
            for (const Restore& r : restores) {
                if (engine.stopped())
                    break;
                engine.move({r.trashed}, r.destination, true);
                // The information goes only once the item is back in its place.
                if (!exists(r.trashed) && exists(r.destination))
                    ::unlink(r.infoPath.constData());
            }
        });
    // A nonzero result from the run wins; otherwise the last per-item error from the first pass is
    // returned, or ERROR_SUCCESS.
    return runResult != 0 ? kernel::DWORD(runResult) : result;
}

// Paths that lie in no trash's "files" folder are dropped without notice; ERROR_FILE_NOT_FOUND
// comes only when none is left. Each confirmation name is the name of the original path, or the
// trashed name when the information cannot be read.
kernel::DWORD DeleteFromTrash(const QList<QByteArray>& trashedHostPaths) {
    const std::shared_ptr<IOperationWindows> windows = windowsOrSafe();
    std::vector<std::pair<QByteArray, QByteArray>> items; // item, its information file
    QStringList names;
    for (const QByteArray& trashed : trashedHostPaths) {
        const auto located = locateTrashedItem(trashed);
        if (!located)
            continue;
        items.push_back({trashed, located->first.info() + "/" + located->second + ".trashinfo"});
        const std::optional<TrashInfo> info = readTrashInfo(located->first, located->second);
        names.append(kernel::hostNameToWide(nameOf(info ? info->originalPath : trashed)));
    }
    if (items.empty())
        return kernel::ERROR_FILE_NOT_FOUND;
    // One confirmation covers the whole batch, and a refusal returns before anything is removed.
    if (!windows->confirmDelete(DeleteQuestion::Permanently, names))
        return kernel::ERROR_CANCELLED;
    RunOptions run;
    run.kind = OperationKind::Delete;
    for (const auto& item : items)
        run.countPaths.push_back(item.first);
    bool aborted = false;
    return kernel::DWORD(
        runOperation(*windows, run, aborted, [&](FileOperationEngine& engine, IOperationWindows&) {
            for (const auto& [item, infoPath] : items) {
                if (engine.stopped())
                    break;
                // An item that is already gone is not removed again, but the check below still
                // unlinks its leftover information file.
                if (exists(item))
                    engine.remove({item});
                // The information goes with the item, never before it.
                if (!exists(item))
                    ::unlink(infoPath.constData());
            }
        }));
}

} // namespace fileops
