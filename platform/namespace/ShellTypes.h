#pragma once
// The folder interfaces of the shell namespace and their flags, records and
// result conventions. Results are HRESULT-style codes; a failing call also
// stores the system error code as the thread's last error.

#include "platform/com/Com.h"
#include "platform/kernel/WinTypes.h"
#include "platform/namespace/IdList.h"

#include <QString>
#include <span>

namespace shellns {

using com::HRESULT;
using kernel::DWORD;
using kernel::HWND;
using kernel::UINT;
using LPARAM = std::intptr_t;

// Enumeration flags.
enum : DWORD {
    SHCONTF_FOLDERS = 0x20,
    SHCONTF_NONFOLDERS = 0x40,
    SHCONTF_INCLUDEHIDDEN = 0x80,
};

// Attribute bits.
enum : DWORD {
    SFGAO_CANCOPY = 0x00000001,
    SFGAO_CANMOVE = 0x00000002,
    SFGAO_CANLINK = 0x00000004,
    SFGAO_CANRENAME = 0x00000010,
    SFGAO_CANDELETE = 0x00000020,
    SFGAO_DROPTARGET = 0x00000100,
    SFGAO_ENCRYPTED = 0x00002000,
    SFGAO_LINK = 0x00010000,
    SFGAO_SHARE = 0x00020000,
    SFGAO_READONLY = 0x00040000,
    SFGAO_HIDDEN = 0x00080000,
    SFGAO_COMPRESSED = 0x04000000,
    SFGAO_FILESYSANCESTOR = 0x10000000,
    SFGAO_FOLDER = 0x20000000,
    SFGAO_FILESYSTEM = 0x40000000,
};

// Special folders by CSIDL.
enum : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PROGRAMS = 0x02,
    CSIDL_PERSONAL = 0x05,
    CSIDL_BITBUCKET = 0x0A,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_DRIVES = 0x11,
    CSIDL_NETWORK = 0x12,
    CSIDL_FONTS = 0x14,
    CSIDL_TEMPLATES = 0x15,
    CSIDL_APPDATA = 0x1A,
    CSIDL_INTERNET_CACHE = 0x20,
};

// Renaming: the new name is the name in its folder as the user typed it.
inline constexpr DWORD SHGDN_RENAME_FLAGS = 0x20;

// Display-name flags.
enum : DWORD {
    SHGDN_NORMAL = 0x0,
    SHGDN_INFOLDER = 0x1,
    SHGDN_FOREDITING = 0x1000,
    SHGDN_FORADDRESSBAR = 0x4000,
    SHGDN_FORPARSING = 0x8000,
};

// Column states and formats.
enum : DWORD {
    SHCOLSTATE_ONBYDEFAULT = 0x10,
    SHCOLSTATE_HIDDEN = 0x100,
};
enum : int {
    LVCFMT_LEFT = 0,
    LVCFMT_RIGHT = 1,
    LVCFMT_CENTER = 2,
};

// A string returned by the shell. Only the wide-string form is produced here;
// its buffer comes from the task allocator.
enum : UINT {
    STRRET_WSTR = 0,
};
struct STRRET {
    UINT uType = STRRET_WSTR;
    char16_t* pOleStr = nullptr;
};
// A new STRRET holding a copy of text; false when out of memory.
bool makeStrRet(const QString& text, STRRET* out);

struct SHELLDETAILS {
    int fmt = LVCFMT_LEFT;
    int cxChar = 0;
    STRRET str;
};

// The compare answer: -1, 0 or 1 in the low 16 bits of a success code.
constexpr HRESULT compareResult(int order) {
    return static_cast<HRESULT>(static_cast<std::uint16_t>(static_cast<std::int16_t>(order)));
}
constexpr int compareOrder(HRESULT hr) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(hr & 0xFFFF));
}

class IEnumIDList : public com::IUnknown {
public:
    // Fetches up to `count` items (the list view asks for one at a time);
    // S_FALSE when fewer than `count` were left.
    virtual HRESULT Next(unsigned long count, IdList* items, unsigned long* fetched) = 0;
};

class IShellDetails;

// The UI objects a folder hands out for some of its items (GetUIObjectOf).
enum class REFIID {
    IID_IContextMenu,
    IID_IContextMenu2,
    IID_IDataObject,
    IID_IDropTarget,
    IID_IQueryInfo,
    IID_IExtractImage,
};

class IShellFolder : public com::IUnknown {
public:
    virtual HRESULT ParseDisplayName(HWND owner, const QString& name, unsigned long* eaten,
                                     IdList* result, unsigned long* attributes) = 0;
    virtual HRESULT EnumObjects(HWND owner, DWORD flags, com::ComPtr<IEnumIDList>* result) = 0;
    virtual HRESULT BindToObject(IdListSpan relative, com::ComPtr<IShellFolder>* result) = 0;
    virtual HRESULT CompareIDs(LPARAM column, IdListSpan a, IdListSpan b) = 0;
    virtual HRESULT CreateViewObject(HWND owner, com::ComPtr<IShellDetails>* result) = 0;
    virtual HRESULT GetAttributesOf(std::span<const IdListSpan> items, unsigned long* inOut) = 0;
    virtual HRESULT GetDisplayNameOf(IdListSpan item, DWORD flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, IdListSpan item, const QString& name, DWORD flags,
                              IdList* result) = 0;
    // An object of the interface `riid` for the items (relative id lists of
    // this folder); a folder without such objects answers E_NOINTERFACE.
    virtual HRESULT GetUIObjectOf(HWND owner, std::span<const IdListSpan> items, REFIID riid,
                                  com::ComPtr<com::IUnknown>* result) {
        (void)owner, (void)items, (void)riid;
        *result = nullptr;
        return com::E_NOINTERFACE;
    }
};

class IShellFolder2 : public IShellFolder {
public:
    // The details of an item, or with an item of no bytes the column's header.
    virtual HRESULT GetDetailsOf(IdListSpan item, UINT column, SHELLDETAILS* details) = 0;
    virtual HRESULT GetDefaultColumnState(UINT column, DWORD* state) = 0;
};

class IShellDetails : public com::IUnknown {
public:
    virtual HRESULT GetDetailsOf(IdListSpan item, UINT column, SHELLDETAILS* details) = 0;
};

// Sets the thread's last error and returns the matching failure code.
HRESULT failWith(DWORD winError);

} // namespace shellns
