#pragma once
// The UI objects a folder hands out for its items (GetUIObjectOf): context
// menus with their verbs, data objects with the dropped-files format, drop
// targets, and info tips. They fill menu handles (plain data) and know no widget.

#include "platform/namespace/ShellTypes.h"
#include "platform/ui/Menus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace shellns {

using ui::HMENU;
using WPARAM = std::uintptr_t;

// QueryContextMenu flags.
enum : UINT {
    CMF_NORMAL = 0x00,
    CMF_DEFAULTONLY = 0x01,
    CMF_EXPLORE = 0x04,
    CMF_CANRENAME = 0x10,
};
// GetCommandString types.
enum : UINT {
    GCS_VERBA = 0,
    GCS_HELPTEXTA = 1,
    GCS_VERBW = 4,
    GCS_HELPTEXTW = 5,
};

// The command record of InvokeCommand: the verb is a command offset (as the
// shell's MAKEINTRESOURCE form) or a verb name.
struct CMINVOKECOMMANDINFO {
    DWORD cbSize = 36;
    DWORD fMask = 0;
    HWND hwnd;
    bool verbIsOffset = false;
    UINT verbOffset = 0;
    QByteArray lpVerb;
    QByteArray lpParameters;
    QByteArray lpDirectory;
    int nShow = 1;
    DWORD dwHotKey = 0;
    void* hIcon = nullptr;
};

class IContextMenu : public com::IUnknown {
public:
    // Inserts the items at `indexMenu` with identifiers from idCmdFirst on
    // (none beyond idCmdLast); success carries the number of offsets used.
    virtual HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                     UINT flags) = 0;
    virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) = 0;
    // The verb (GCS_VERBA/W) or help text (GCS_HELPTEXTA/W) of a command
    // offset; a text that does not fit cchMax characters with its end is a failure.
    virtual HRESULT GetCommandString(UINT idCmd, UINT type, QString* text, UINT cchMax) = 0;
};

class IContextMenu2 : public IContextMenu {
public:
    // Menu messages for items the handler draws itself.
    virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, std::intptr_t lParam) = 0;
};

enum : DWORD { QITIPF_DEFAULT = 0, QITIPF_USESLOWTIP = 8 };

class IQueryInfo : public com::IUnknown {
public:
    // A new string (task allocator) with the item's tip.
    virtual HRESULT GetInfoTip(DWORD flags, char16_t** tip) = 0;
};

// Data objects: file lists in the dropped-files format (15).
enum : UINT { CF_HDROP = 15 };
enum : DWORD { DVASPECT_CONTENT = 1, TYMED_HGLOBAL = 1 };

struct FORMATETC {
    UINT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    int lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

// The dropped-files block: the files as Windows paths.
struct DROPFILES {
    QStringList files;
};
using HDROP = DROPFILES*;

struct STGMEDIUM {
    DWORD tymed = 0;
    HDROP hGlobal = nullptr; // owned until ReleaseStgMedium
};
void ReleaseStgMedium(STGMEDIUM* medium);

class IDataObject : public com::IUnknown {
public:
    virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC& format) = 0;
};

// Drag and drop. Effects are the operations a drop may do with the data.
enum : DWORD {
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_LINK = 4,
};
// The key state of a drag: mouse buttons and modifier keys held.
enum : DWORD {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
};
// Answers of a drop source.
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

// A screen point of a drag.
struct POINTL {
    int x = 0;
    int y = 0;
};

// What a window (or a folder) does with data dragged over it. `effect` comes
// in as the effects the source allows and goes out as the one the target
// would do (Drop: did); DROPEFFECT_NONE refuses.
class IDropTarget : public com::IUnknown {
public:
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
};

// The side a drag starts from: whether it goes on (S_OK), drops
// (DRAGDROP_S_DROP) or is cancelled (DRAGDROP_S_CANCEL), and the cursor.
class IDropSource : public com::IUnknown {
public:
    virtual HRESULT QueryContinueDrag(bool escapePressed, DWORD keyState) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// Index 0xFFFFFFFF: the number of files. Otherwise copies file `index` with
// its end into `buffer` of `cch` characters and returns its length; with no
// buffer, returns the length. A name that does not fit is a failure (0),
// never a name cut short.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT cch);

} // namespace shellns
