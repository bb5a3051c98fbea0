#pragma once
// The folders of the namespace: the desktop, the computer (its children are
// the drives), file-system folders, the network (empty) and the trash.

#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <atomic>

namespace shellns {

// What every folder shares: its absolute id list, the details columns, the
// order of items, names and attributes from the items' own bytes, and renaming
// of file-system items.
class FolderBase : public IShellFolder2 {
public:
    FolderBase(IdList absolute, ColumnSet columns, QByteArray hostPath = {});

    IdListSpan absoluteIdList() const { return m_absolute.view(); }
    // The host folder that holds this folder's file items; empty for virtual folders.
    const QByteArray& hostPath() const { return m_hostPath; }

    HRESULT BindToObject(IdListSpan relative, com::ComPtr<IShellFolder>* result) override;
    HRESULT CompareIDs(LPARAM column, IdListSpan a, IdListSpan b) override;
    HRESULT CreateViewObject(HWND owner, com::ComPtr<IShellDetails>* result) override;
    HRESULT GetAttributesOf(std::span<const IdListSpan> items, unsigned long* inOut) override;
    HRESULT GetDisplayNameOf(IdListSpan item, DWORD flags, STRRET* name) override;
    HRESULT SetNameOf(HWND owner, IdListSpan item, const QString& name, DWORD flags,
                      IdList* result) override;
    HRESULT GetDetailsOf(IdListSpan item, UINT column, SHELLDETAILS* details) override;
    HRESULT GetDefaultColumnState(UINT column, DWORD* state) override;
    // Context menus (no items: the folder's background), data objects of
    // the items' files, the drop target of one folder item (a file-system
    // folder; none for the computer, the trash and plain files), and the info
    // tip of one item.
    HRESULT GetUIObjectOf(HWND owner, std::span<const IdListSpan> items, REFIID riid,
                          com::ComPtr<com::IUnknown>* result) override;

protected:
    HRESULT dropTargetOf(HWND owner, std::span<const IdListSpan> items,
                         com::ComPtr<com::IUnknown>* result);
    // Parses "a" or "a\b" below hostPath() into a relative id list.
    HRESULT parseBelowHostPath(const QString& name, IdList* result) const;
    // Whether items of this folder may be renamed and deleted: asked once.
    bool writable() const;

private:
    IdList m_absolute;
    ColumnSet m_columns;
    QByteArray m_hostPath;
    mutable std::atomic<int> m_writable{-1};
};

class FileSystemFolder : public FolderBase {
public:
    FileSystemFolder(IdList absolute, QByteArray hostPath);
    HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten, IdList* result,
                             unsigned long* attributes) override;
    HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) override;
};

class DesktopFolder : public FolderBase {
public:
    DesktopFolder();
    HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten, IdList* result,
                             unsigned long* attributes) override;
    HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) override;
};

class ComputerFolder : public FolderBase {
public:
    ComputerFolder();
    HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten, IdList* result,
                             unsigned long* attributes) override;
    HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) override;
};

class NetworkFolder : public FolderBase {
public:
    NetworkFolder();
    HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten, IdList* result,
                             unsigned long* attributes) override;
    HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) override;
};

class TrashFolder : public FolderBase {
public:
    TrashFolder();
    HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten, IdList* result,
                             unsigned long* attributes) override;
    HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) override;
};

// An enumerator over a list of items made up front (virtual folders).
class ListEnumerator : public IEnumIDList {
public:
    explicit ListEnumerator(std::vector<IdList> items) : m_items(std::move(items)) {}
    HRESULT Next(unsigned long count, IdList* items, unsigned long* fetched) override;

private:
    std::vector<IdList> m_items;
    std::size_t m_next = 0;
};

// Tests give a column another default state (for example not shown by default).
void setDefaultColumnStateForTesting(UINT column, DWORD state);
void clearDefaultColumnStatesForTesting();

// Whether an item passes the enumeration flags (folders, non-folders, hidden).
bool passesEnumFlags(IdListSpan item, DWORD flags);

} // namespace shellns
