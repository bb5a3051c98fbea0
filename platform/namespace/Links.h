#pragma once
// Shortcuts are symbolic links. A new one is named "Verknüpfung mit <name>",
// or "Verknüpfung (n) mit <name>" when that name is taken; an existing file
// is never replaced.

#include "platform/namespace/ShellTypes.h"

#include <QByteArray>

namespace shellns {

// Makes a link in the host folder `folderHost` that points to `pointsTo`
// (a name beside it or an absolute host path), named after `name`; its path
// in *created. Announces the new item.
HRESULT makeShortcut(const QByteArray& folderHost, const QByteArray& pointsTo,
                     const QByteArray& name, QByteArray* created = nullptr);

} // namespace shellns
