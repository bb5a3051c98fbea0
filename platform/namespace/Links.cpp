/*
 * Makes a shortcut as a symbolic link in a host folder, trying numbered names until one is free,
 * then announces the new path to change listeners and hands it back. Nothing is ever overwritten,
 * since the link call itself refuses a taken name.
 */
#include "platform/namespace/Links.h"

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/SystemErrors.h"

#include <QString>
#include <cerrno>
#include <unistd.h>

namespace shellns {

HRESULT makeShortcut(const QByteArray& folderHost, const QByteArray& pointsTo,
                     const QByteArray& name, QByteArray* created) {
    int error = EEXIST;
    QByteArray linkPath;
    // Tries n = 1 to 999 and stops at the first result that is not EEXIST, whether success (0) or
    // another error. So "ENOENT" on n = 1 ends the loop at once, without trying other names.
    for (int n = 1; n < 1000 && error == EEXIST; ++n) {
        const QByteArray linkName =
            (n == 1 ? QStringLiteral("Verknüpfung mit ").toUtf8()
                    : QStringLiteral("Verknüpfung (%1) mit ").arg(n).toUtf8()) +
            name;
        linkPath = kernel::joinHostPath(folderHost, linkName);
        // symlink never replaces an existing name: a taken one is EEXIST.
        error = ::symlink(pointsTo.constData(), linkPath.constData()) == 0 ? 0 : errno;
    }
    // Only when all 999 names were taken.
    if (error == EEXIST)
        return failWith(kernel::ERROR_ALREADY_EXISTS);
    if (error != 0)
        return failWith(kernel::winErrorFromErrno(error));
    // Announced only after the link exists, with the final name.
    fileops::announceChange(fileops::ChangeKind::Created, linkPath);
    if (created)
        *created = linkPath;
    return com::S_OK;
}

} // namespace shellns
