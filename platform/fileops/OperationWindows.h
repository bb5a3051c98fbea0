#pragma once
// The one interface through which a file operation asks its questions and
// shows its progress. The engine knows no widget: the Qt windows in
// platform/ui/shellwindows implement this, tests answer with a scripted one.
// Every call is made on the GUI thread (the operation's runner marshals the
// worker's questions there).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace fileops {

enum class OperationKind { Copy, Move, Delete, Trash, Rename };

// What the replace question shows of one file: name, size, date, and the
// host path for its icon.
struct FileFacts {
    QString name;
    QString folder; // the Windows path of the containing folder
    QByteArray hostPath;
    std::uint64_t size = 0;
    QDateTime modified;
    bool isFolder = false;
};

enum class ReplaceAnswer { Yes, YesToAll, No, NoToAll, KeepBoth, Cancel };
enum class MergeAnswer { Yes, YesToAll, No, Cancel };
enum class ErrorAnswer { Retry, Skip, Cancel };
enum class DeleteQuestion { ToTrash, Permanently, NoTrashPermanently };

// What the progress window shows; a snapshot the runner takes from the worker.
struct ProgressSnapshot {
    OperationKind kind = OperationKind::Copy;
    QString currentFile;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0; // 0 while still counting
    std::uint64_t itemsDone = 0;
    std::uint64_t itemsTotal = 0;
    bool counting = true;
    double bytesPerSecond = 0;
    double secondsLeft = -1; // negative: not known yet
};

class IOperationWindows {
public:
    virtual ~IOperationWindows() = default;

    // Delete questions; `names` are the display names of the items (the
    // count is shown for several). True: go on.
    virtual bool confirmDelete(DeleteQuestion question, const QStringList& names) = 0;
    virtual ReplaceAnswer askReplace(const FileFacts& existing, const FileFacts& incoming) = 0;
    virtual MergeAnswer askMerge(const FileFacts& existingFolder, const FileFacts& incoming) = 0;
    // An error for one file, with the system's German text.
    virtual ErrorAnswer askError(OperationKind kind, const QString& path, const QString& text) = 0;
    // A message with only "OK" (a refused operation, a skipped special file, a full disk).
    virtual void showMessage(const QString& text) = 0;
    // A restore whose original folder is gone: the Windows folder to put the
    // item in instead, empty to cancel.
    virtual QString askRestoreFolder(const QString& itemName, const QString& originalFolder) = 0;
    // True while the user holds Shift (a delete then deletes permanently).
    virtual bool shiftHeld() = 0;

    // The progress window: shown after the operation ran for a while,
    // updated, closed at the end. `cancel` is called when the user cancels.
    virtual void showProgress(const ProgressSnapshot& snapshot, std::function<void()> cancel) = 0;
    virtual void updateProgress(const ProgressSnapshot& snapshot) = 0;
    virtual void closeProgress() = 0;
};

// The windows every operation uses; tests install a scripted implementation.
// None installed: the Qt windows of platform/ui/shellwindows on the GUI
// thread of a widget application, else the safe answers (nothing is
// confirmed, errors cancel).
void setOperationWindows(std::shared_ptr<IOperationWindows> windows);
std::shared_ptr<IOperationWindows> operationWindows();

} // namespace fileops
