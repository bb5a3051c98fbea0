#pragma once
// The copy, move, delete and rename engine. It runs on whatever thread calls
// it (the operation's worker), makes every file-system call through
// IFileSystem and asks every question through IOperationWindows.
//
// Its promise: no file is lost. Files are written under a temporary name in
// their target folder and get their final name by a rename only when
// complete; an existing file is replaced only by that rename, after the new
// data is durable; a source is deleted after a move only once its copy is
// durable; a failure or a cancel removes the partial file and keeps the source.

#include "platform/fileops/FileSystem.h"
#include "platform/fileops/OperationProgress.h"
#include "platform/fileops/OperationWindows.h"
#include "platform/kernel/WinTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace fileops {

struct EngineOptions {
    bool noConfirmation = false;    // replace and merge without asking
    bool noErrorUi = false;         // an error stops the operation without a question
    bool renameOnCollision = false; // an existing name makes the new item "Kopie von <Name>"
    // Threads that copy the files of a folder the engine made itself (no
    // name there can meet an existing one); small files copy faster side by side.
    int workers = 1;
};

class FileOperationEngine {
public:
    FileOperationEngine(IFileSystem& fs, IOperationWindows& windows, OperationProgress& progress,
                        EngineOptions options = {});

    // Copies or moves each host path into the existing folder `targetFolder`.
    // A single source whose target does not exist as a folder gets the
    // target's name instead (`targetIsName`).
    void copy(const std::vector<QByteArray>& sources, const QByteArray& target,
              bool targetIsName = false);
    void move(const std::vector<QByteArray>& sources, const QByteArray& target,
              bool targetIsName = false);
    // Deletes each host path for good.
    void remove(const std::vector<QByteArray>& sources);
    // Gives `source` the full host path `newPath`, never replacing anything.
    void rename(const QByteArray& source, const QByteArray& newPath);

    // The first error (a system error code), ERROR_CANCELLED after a cancel, 0.
    kernel::DWORD result() const { return m_result; }
    bool aborted() const { return m_aborted.load(); }

    // Reports an error for one item and returns what to do (asking when
    // allowed). Used by the trash, which shares the engine's error handling.
    ErrorAnswer reportError(const QByteArray& hostPath, int negErrno);
    ErrorAnswer reportErrorAt(const QString& shownPath, int negErrno);
    void setKind(OperationKind kind) { m_kind = kind; }
    bool stopped() const { return m_stopped.load() || m_progress.cancelled(); }

private:
    struct Folder {
        int fd = -1;
        QByteArray hostPath;
    };
    // The names of one target folder folded for case-insensitive lookup.
    struct FolderIndex {
        bool loaded = false;
        QHash<QString, QByteArray> byFolded; // folded name -> host name
    };
    // Move tries a rename first; MoveByCopy copies, makes the copy durable,
    // then deletes the source (across file systems).
    enum class Mode { Copy, Move, MoveByCopy };
    enum class Outcome { Done, InPlace, Failed };

    void transfer(Mode mode, const std::vector<QByteArray>& sources, const QByteArray& target,
                  bool targetIsName);
    bool refuseIntoItself(const std::vector<QByteArray>& sources, const Folder& target);
    // One item (file, link, special file or folder) into a target folder.
    Outcome transferItem(Mode mode, const Folder& from, const QByteArray& name,
                         const struct stat& st, const Folder& to, FolderIndex& index,
                         const QByteArray& wantedName,
                         std::vector<std::pair<dev_t, ino_t>>& ancestors);
    bool copyFolderContents(Mode mode, const Folder& from, const Folder& to, bool fresh,
                            std::vector<std::pair<dev_t, ino_t>>& ancestors);
    // Copies plain files into a folder the engine made (no names to meet);
    // true for each file copied.
    std::vector<bool> copyFreshFiles(const Folder& from, const Folder& to,
                                     const std::vector<std::pair<QByteArray, struct stat>>& files);
    bool copyFile(const Folder& from, const QByteArray& name, const struct stat& st,
                  const Folder& to, const QByteArray& finalName, bool replacing);
    bool copyLink(const Folder& from, const QByteArray& name, const struct stat& st,
                  const Folder& to, const QByteArray& finalName, bool replacing);
    int placeNewEntry(const Folder& to, const QByteArray& temporary, const struct stat& st,
                      const QByteArray& finalName, bool replacing);
    bool copySpecial(const Folder& from, const QByteArray& name, const struct stat& st,
                     const Folder& to, const QByteArray& finalName, bool replacing);
    int copyData(int fromFd, int toFd, std::uint64_t size);
    bool ownerDiffers(const struct stat& st) const;
    int applyFolderAttributes(int fd, const struct stat& st);
    bool removeItem(const Folder& parent, const QByteArray& name, bool isFolder);

    std::optional<QByteArray> findExisting(const Folder& folder, FolderIndex& index,
                                           const QByteArray& name);
    QByteArray freeCopyName(const Folder& folder, FolderIndex& index, const QByteArray& name,
                            bool keepBoth);
    QByteArray newTemporaryName();
    FileFacts facts(const Folder& folder, const QByteArray& name, const struct stat& st) const;

    // Runs `attempt` (0 or -errno) until it succeeds or the user skips or
    // cancels; true when it succeeded.
    template <typename F> bool withRetry(const QByteArray& hostPath, F attempt);
    void cancelAll();

    IFileSystem& m_fs;
    IOperationWindows& m_windows;
    OperationProgress& m_progress;
    EngineOptions m_options;
    OperationKind m_kind = OperationKind::Copy;
    // Errors may come from two copying threads at once: one at a time.
    std::recursive_mutex m_errorMutex;
    kernel::DWORD m_result = kernel::ERROR_SUCCESS;
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_stopped{false};
    bool m_replaceAll = false, m_replaceNone = false, m_mergeAll = false;
    std::atomic<bool> m_unnamedFiles{true}; // O_TMPFILE works here (until shown otherwise)
    bool m_lookupFailed = false; // set by findExisting when the folder could not be listed
    bool m_root = false;
    mode_t m_umask = 022;
};

// Returned by an attempt that wants to be run again at once (no errno value).
inline constexpr int kAnotherWay = -(1 << 20);

template <typename F>
inline bool FileOperationEngine::withRetry(const QByteArray& hostPath, F attempt) {
    for (;;) {
        if (stopped()) {
            if (m_progress.cancelled() && !m_aborted)
                cancelAll();
            return false;
        }
        const int rc = attempt();
        if (rc == 0)
            return true;
        if (rc == kAnotherWay)
            continue; // the attempt chose another way and asks to be run again
        if (rc == -ECANCELED && m_progress.cancelled()) {
            cancelAll();
            return false;
        }
        if (reportError(hostPath, rc) != ErrorAnswer::Retry)
            return false;
    }
}

} // namespace fileops
