#pragma once
// The one call through which file operations announce what they changed.
// The change service connects to it; until then it reaches only a test's
// announcer (and nothing otherwise).

#include <QByteArray>
#include <functional>

namespace fileops {

enum class ChangeKind { Created, Deleted, Renamed, FolderCreated, FolderDeleted, FolderRenamed };

// `newHostPath` is the new name of a renamed item, empty otherwise.
void announceChange(ChangeKind kind, const QByteArray& hostPath,
                    const QByteArray& newHostPath = {});

// Whether anybody listens (so a caller can spare itself building paths).
bool changesAnnounced();

using ChangeAnnouncer =
    std::function<void(ChangeKind kind, const QByteArray& hostPath, const QByteArray& newHostPath)>;
// Installs the receiver of announcements (empty: none). Called from any thread.
void setChangeAnnouncer(ChangeAnnouncer announcer);

} // namespace fileops
