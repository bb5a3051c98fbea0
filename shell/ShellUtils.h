#pragma once
// Free utility functions of the shell components: paths, masks, shell
// strings, special folders, shortcuts and dropped-file lists.

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/ShellTypes.h"
#include "shell/IdListUtils.h"
#include "shell/ShellFolderKinds.h"

#include <QString>
#include <cstdint>

// Converts a shell string of an item to a wide string and frees its buffer.
// Without the converter function the program cannot go on: a message box says
// so and the application is told to terminate; the result is then empty.
QString StrRetToString(shellns::STRRET& strRet, IdListSpan item);
// Frees the string of a STRRET that holds a wide-string pointer.
void FreeStrRet(shellns::STRRET& strRet);

// Parses a name with a folder (the desktop when none); none on failure, with
// the failure code as the thread's last error.
IdList PathToIDList(shellns::IShellFolder* folder, const QString& name);
// The path of an absolute id list; empty for none or failure.
QString IDListToPath(IdListSpan list);
// The id list of a special folder; none when it does not exist here.
IdList SpecialFolderIDList(TDadShellFolder folder);
// Which special folder an absolute id list is (SF_FILESYSTEMFOLDER when none).
TDadShellFolder SpecialFolderOf(IdListSpan list);

// The target of a shortcut file as a path; empty on any failure.
QString ResolveShortcut(const QString& path);
// The remote name of a network domain or server item; empty otherwise.
QString GetNetworkResourceName(shellns::IShellFolder* folder, IdListSpan item);

// "*.*" matches exactly the names that contain a "."; other masks follow the
// platform's wildcard rules.
bool MatchesFileMask(const QString& name, const QString& mask);

bool IsRootPath(const QString& path);
bool IsUNCPath(const QString& path);
QString UNCServerName(const QString& path);
bool SamePath(const QString& a, const QString& b);
bool PathExists(const QString& path);
// -1 when the file is not found.
std::int64_t FileSizeOf(const QString& path);
bool DriveFreeSpace(const QString& path, std::uint64_t* freeToCaller, std::uint64_t* total,
                    std::uint64_t* totalFree);
bool IsDotEntry(const QString& name);
QString WindowsFolder();
QString TempFolder();
QString SysErrorText(kernel::DWORD code);

// Creates a folder and any missing parents. A folder that already exists, or
// a path shorter than three characters, counts as success.
bool ForceDirectories(const QString& path);

// Gives a font the system's icon-title font.
class QFont;
void SetIconTitleFont(QFont& font);

// The drive part of a path: "C:" or "\\server\share"; empty when it has none.
QString ExtractFileDrive(const QString& path);
// Up to and including the last "\" or ":".
QString ExtractFilePath(const QString& path);
// After the last "\" or ":".
QString ExtractFileName(const QString& path);
// From the last "." of the file name on; empty when there is none.
QString ExtractFileExt(const QString& path);

namespace shellns {
struct DROPFILES;
class IDataObject;
} // namespace shellns
// The file names of a dropped-files block. A name longer than 260 characters
// is left out (never handed on cut short).
TFileNames FileNamesFromDrop(shellns::DROPFILES* drop);
// The dropped-files format of a data object; empty when it offers none.
TFileNames FileNamesFromDataObject(shellns::IDataObject* data);
