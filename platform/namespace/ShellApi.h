#pragma once
// The shell's functions over the namespace: the desktop folder, special
// folders, binding id lists to folders, id lists to paths and find data, and
// the light-weight utilities (string results, wildcard specs).

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <optional>

namespace shellns {

// The desktop's folder (one per process).
HRESULT SHGetDesktopFolder(com::ComPtr<IShellFolder>* result);

// The folder interface of an absolute id list.
HRESULT bindAbsolute(IdListSpan absolute, com::ComPtr<IShellFolder>* result);

// Special folders by CSIDL. Fails for those without a counterpart here.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, IdList* result);

// The host path an absolute id list stands for; none for virtual folders.
std::optional<QByteArray> hostPathOfIdList(IdListSpan absolute);
// The Windows path of an absolute id list; false (and an empty path) for
// virtual folders and paths under no drive.
bool SHGetPathFromIDListW(IdListSpan absolute, QString* path);

// The absolute id list of a Windows path, or none with the last error set.
IdList idListOfWindowsPath(const QString& path);

enum : int {
    SHGDFIL_FINDDATA = 1,
    SHGDFIL_NETRESOURCE = 2,
};
// Find data of an item of `folder` from the item's own bytes (format 1);
// format 2 (network resources) always fails: there is no network here.
HRESULT SHGetDataFromIDListW(IShellFolder* folder, IdListSpan item, int format,
                             kernel::WIN32_FIND_DATAW* data);

// Converts a STRRET to a new wide string (task allocator) and frees the
// STRRET's own buffer.
HRESULT StrRetToStrW(STRRET* strRet, IdListSpan item, char16_t** result);
// Matches a file name against a wildcard pattern: "*" and "?", ignoring case;
// leading blanks of the pattern are skipped, a trailing blank is significant.
bool PathMatchSpecW(const QString& name, const QString& pattern);

// The libraries the shell components load at start-up, and the functions they
// resolve: from "shlwapi" the light-weight utilities, from "Shell32" the
// change-notification registration ("SHChangeNotifyRegister",
// "SHChangeNotifyDeregister").
bool LoadShellLibrary(const QString& name);
void* GetShellProcAddress(const QString& library, const char* function);
// Tests make a library or a function missing to see the start-up errors.
void setShellLibraryMissingForTesting(const QString& name, bool missing);

// The target of a shortcut (a symbolic link) as a Windows path; empty on any
// failure or when the target lies under no drive.
QString resolveShortcutTarget(const QString& linkPath);

} // namespace shellns
