#pragma once
// The check-box selection over file-system paths: a path is selected by
// itself, or a whole folder is, which covers everything below it. The list
// answers the check state of any path, merges a folder whose contents are all
// selected into one folder entry, splits a folder entry when one item inside
// is deselected, and keeps totals of the selected bytes, files and folders.
// Folder totals are summed by work items on the folder-size pool.

#include "platform/namespace/IdList.h"
#include "platform/rtl/Component.h"
#include "shell/ShellFolderKinds.h"
#include "work/ThreadPool.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// The check state of a path.
enum TDadSelectionState : int {
    ssNotSelectable = 1,
    ssSelected = 2,
    ssNotSelected = 3,
    ssPartlySelected = 4,
};

// What the list view members read of a link's selection list: the check state
// of an absolute id list.
class IDadSelectionStates {
public:
    virtual ~IDadSelectionStates() = default;
    virtual int SelectionStateOf(shellns::IdListSpan absolute) = 0;
};

// The link that owns a selection list: its controls are refreshed when the
// selection changed.
class IDadSelectionListOwner {
public:
    virtual void RefreshAll() = 0;

protected:
    ~IDadSelectionListOwner() = default;
};

// Sums the size of a file, or of a folder with everything below it, on a
// worker thread. Links are never followed: a link counts as a file of its own
// size, so a walk cannot loop.
class TDadFolderSizeThread : public work::TBasicWorkItem {
public:
    TDadFolderSizeThread(const QString& path, bool recursive) : Path(path), Recursive(recursive) {}

    void DoWork() override;

    const QString Path;
    int Sign = 1;
    std::uint64_t Size = 0;
    int FileCount = 0;
    int FolderCount = 0;
    const bool Recursive;

private:
    // Takes the open folder handle and closes it; sums nothing of a folder
    // that is not on the device the walk started on.
    void walk(int folder, dev_t device);
};

class TDadBaseSelectionList : public rtl::TComponent {
public:
    explicit TDadBaseSelectionList(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}

    const TFileNames& Paths() const { return m_paths; }
    virtual void setPaths(const TFileNames& paths) = 0;

    std::uint64_t SelectedSize() const { return m_size; }
    int FileCount() const { return m_fileCount; }
    int FolderCount() const { return m_folderCount; }

protected:
    // Reports every change of the paths.
    virtual void Changed() = 0;

    bool contains(const QString& entry) const { return m_index.contains(entry); }
    void appendEntry(const QString& entry);
    void removeEntryAt(qsizetype index);
    void removeEntry(const QString& entry);
    void clearEntries();
    void zeroTotals() { m_size = 0, m_fileCount = 0, m_folderCount = 0; }

    std::uint64_t m_size = 0;
    int m_fileCount = 0;
    int m_folderCount = 0;
    // While set, changes of the paths are not reported one by one.
    bool m_holdChanges = false;

private:
    TFileNames m_paths;
    QSet<QString> m_index; // the entries of m_paths, for the many lookups
};

class TDadSelectionList : public TDadBaseSelectionList, public IDadSelectionStates {
public:
    using TNotifyEvent = std::function<void(TDadSelectionList* sender)>;

    explicit TDadSelectionList(IDadSelectionListOwner* link, rtl::TComponent* owner = nullptr);
    ~TDadSelectionList() override;

    void setPaths(const TFileNames& paths) override;

    TDadSelectionState PathState(const QString& path, bool* inherited = nullptr);
    TDadSelectionState IDListState(shellns::IdListSpan absolute, bool* inherited = nullptr);
    int SelectionStateOf(shellns::IdListSpan absolute) override { return IDListState(absolute); }

    void AddPath(const QString& path);
    void AddIDList(shellns::IdListSpan absolute);
    void RemovePath(const QString& path);
    void RemoveIDList(shellns::IdListSpan absolute);
    // The highest folder above the item whose contents would all be selected
    // with the item (the item itself when there is none); none on failure.
    shellns::IdList SelectionRootOfIDList(shellns::IdListSpan absolute);
    bool IsFullySelected(const QString& path);
    bool IsCoveredByFolder(const QString& path);

    void BeginUpdate() { m_updating = true; }
    void EndUpdate();
    bool Updating() const { return m_updating; }
    void Clear();
    // Abandons this list's outstanding sums (those of other lists run on) and
    // zeroes the totals.
    void CancelSizes();
    void Assign(const TDadSelectionList& source) { setPaths(source.Paths()); }

    bool ResolveFolderShortcuts = true;
    bool CalculateSizes = true;
    TNotifyEvent OnChange;
    TNotifyEvent OnCompletedCalculateFiles;

protected:
    void Changed() override;

private:
    bool resolveFolderShortcut(QString& path) const;
    void queueSize(const QString& path, bool recursive, int sign);
    void sizeDone(TDadFolderSizeThread& item, unsigned generation);
    void removeDirect(const QString& entry);
    void removeBelow(const QString& entry);
    QString expandFolderEntry(const QString& folder, const QString& child);

    IDadSelectionListOwner* m_link;
    bool m_updating = false;
    // Sums queued before the last cancel carry an older generation and change nothing.
    unsigned m_generation = 0;
    // Completions reach the list through this; it is gone with the list.
    std::shared_ptr<TDadSelectionList*> m_self;
};

// Empty, "." and ".." give false. A trailing "*" is removed; an existing file
// stays a file entry, an existing folder becomes a folder entry ("\*"
// appended). The path is spelt as the names on disk are, so that names that
// differ only in letter case stay apart. True when the path exists.
bool NormalizeSelectionPath(QString& path);
