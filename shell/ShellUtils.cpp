/*
 * Free helpers over shell and file-system calls: shell-string conversion, name-to-id-list parsing
 * and back, special-folder lookup, shortcut resolving, mask matching, Windows path splitting and
 * probing, folder-chain creation and dropped-file lists. Shell objects and looked-up functions
 * come from ShellRuntime. When a function is absent, the helpers return empty or false. Path
 * splitting treats both "\" and ":" as separators, and path comparisons ignore one trailing
 * backslash.
 */
#include "shell/ShellUtils.h"

#include "platform/kernel/FindFiles.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/UiObjects.h"
#include "platform/rtl/Application.h"
#include "shell/ShellRuntime.h"

#include <QFont>
#include <QFontDatabase>
#include <cerrno>
#include <sys/stat.h>

namespace {
const QString kMissingDll = QStringLiteral(
    "A Dll, which is needed to execute this program, is not installed. \r\nPlease install "
    "Internet Explorer 5.5 or higher to use this program.");

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char(':');
}

QString withoutTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('\\')) ? path.chopped(1) : path;
}
} // namespace

int ShellFolderCsidl(TDadShellFolder folder) {
    // The table is indexed by enum value in declaration order; any value outside 0 to
    // kShellFolderCount-1 gives -1.
    static constexpr int kCsidl[kShellFolderCount] = {
        0x11, 0x0A, 0x03, 0x00, 0x10, 0x11, 0x14, 0x13, 0x12, 0x05, 0x04, 0x02, 0x08, 0x09,
        0x0B, 0x07, 0x15, 0x06, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1F, 0x20, 0x21, 0x22, 0x17,
    };
    return folder >= 0 && folder < kShellFolderCount ? kCsidl[folder] : -1;
}

QString StrRetToString(shellns::STRRET& strRet, IdListSpan item) {
    const ShellRuntime::StrRetToStrFn convert = ShellRuntime::strRetToStr();
    // Without the converter, the STRRET buffer is freed directly. The message and the termination
    // request happen only while the application is not already terminating, so repeated calls
    // during shutdown stay silent.
    if (!convert) {
        FreeStrRet(strRet);
        if (!rtl::isApplicationTerminating()) {
            rtl::showApplicationMessage(kMissingDll);
            rtl::terminateApplication();
        }
        return {};
    }
    char16_t* text = nullptr;
    if (com::FAILED(convert(&strRet, item, &text)) || !text)
        return {};
    QString result = QString::fromUtf16(text);
    // The converter's output is task memory owned by the caller, so it is freed once copied into
    // the QString.
    com::CoTaskMemFree(text);
    return result;
}

void FreeStrRet(shellns::STRRET& strRet) {
    // Only the wide-string form owns a heap buffer; nulling the pointer makes a second call
    // harmless.
    if (strRet.uType == shellns::STRRET_WSTR) {
        com::CoTaskMemFree(strRet.pOleStr);
        strRet.pOleStr = nullptr;
    }
}

IdList PathToIDList(shellns::IShellFolder* folder, const QString& name) {
    com::ComPtr<shellns::IShellFolder> desktop;
    if (!folder) {
        desktop = ShellRuntime::desktop();
        folder = desktop.get();
    }
    // An empty name stands for the drives folder. The lookup's result is not checked, so a failure
    // yields an empty list.
    if (name.isEmpty()) {
        IdList drives;
        shellns::SHGetSpecialFolderLocation({}, shellns::CSIDL_DRIVES, &drives);
        return drives;
    }
    // A bare drive gets a backslash, so "D:" is parsed as "D:\".
    const QString parsed =
        name.size() == 2 && name[1] == QLatin1Char(':') ? name + QLatin1Char('\\') : name;
    // Critical-error dialogs, such as the one for a drive with no media, are suppressed while the
    // name is parsed.
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    IdList result;
    const com::HRESULT hr = folder->ParseDisplayName({}, parsed, nullptr, &result, nullptr);
    if (com::FAILED(hr)) {
        kernel::SetLastError(static_cast<kernel::DWORD>(hr));
        return {};
    }
    return result;
}

QString IDListToPath(IdListSpan list) {
    QString path;
    if (!list.data() || !shellns::SHGetPathFromIDListW(list, &path))
        return {};
    return path;
}

IdList SpecialFolderIDList(TDadShellFolder folder) {
    // The desktop is the empty id list, copied so that the caller owns the result as in the other
    // branch.
    if (folder == SF_DESKTOP)
        return CopyIDList(ShellRuntime::emptyIdList());
    IdList list;
    if (com::FAILED(shellns::SHGetSpecialFolderLocation({}, ShellFolderCsidl(folder), &list)))
        return {};
    return list;
}

TDadShellFolder SpecialFolderOf(IdListSpan list) {
    const com::ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
    // Starts after SF_FILESYSTEMFOLDER, which is only the fallback. Each other kind is fetched
    // afresh and compared in enum order, so if two kinds give equal id lists the lower value wins.
    // A zero comparison order from CompareIDs means equal.
    for (int value = SF_BITBUCKET; value < kShellFolderCount; ++value) {
        const IdList candidate = SpecialFolderIDList(static_cast<TDadShellFolder>(value));
        if (!candidate)
            continue;
        const com::HRESULT hr = desktop->CompareIDs(0, list, candidate);
        if (com::SUCCEEDED(hr) && shellns::compareOrder(hr) == 0)
            return static_cast<TDadShellFolder>(value);
    }
    return SF_FILESYSTEMFOLDER;
}

QString ResolveShortcut(const QString& path) {
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    const QString target = shellns::resolveShortcutTarget(path);
    // The target comes through a buffer of 260 characters: a longer one is a failure.
    return target.size() < kernel::MAX_PATH ? target : QString();
}

QString GetNetworkResourceName(shellns::IShellFolder* folder, IdListSpan item) {
    // There is no network here: the network-resource query fails for every item.
    kernel::WIN32_FIND_DATAW unused;
    shellns::SHGetDataFromIDListW(folder, item, shellns::SHGDFIL_NETRESOURCE, &unused);
    return {};
}

bool MatchesFileMask(const QString& name, const QString& mask) {
    if (mask == u"*.*")
        return name.contains(QLatin1Char('.'));
    const ShellRuntime::PathMatchSpecFn match = ShellRuntime::pathMatchSpec();
    // When the platform matcher was not found, no mask other than "*.*" matches.
    return match && match(name, mask);
}

QString ExtractFileDrive(const QString& path) {
    if (path.size() >= 2 && path[1] == QLatin1Char(':'))
        return path.left(2);
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // "\\server\share": up to the separator after the share name.
        const qsizetype server = path.indexOf(QLatin1Char('\\'), 2);
        if (server < 0)
            return {}; // a server alone is no drive
        const qsizetype share = path.indexOf(QLatin1Char('\\'), server + 1);
        // "\\srv\share\dir" gives "\\srv\share"; with nothing after the share name, the whole path
        // is the drive.
        return share < 0 ? path : path.left(share);
    }
    return {};
}

QString ExtractFilePath(const QString& path) {
    // Scans backwards for the last separator. "C:\a\b.txt" gives "C:\a\", "C:b" gives "C:", and a
    // name with neither separator gives empty.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return path.left(i + 1);
    }
    return {};
}

QString ExtractFileName(const QString& path) {
    return path.mid(ExtractFilePath(path).size());
}

QString ExtractFileExt(const QString& path) {
    const QString name = ExtractFileName(path);
    // The dot is searched in the name only, so "C:\a.b\c" has no extension and "x.tar.gz" gives
    // ".gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsRootPath(const QString& path) {
    const QString drive = ExtractFileDrive(path);
    // True for "C:", "C:\" and "\\srv\share\"; false for "C:\a" or for a path with no drive.
    return !drive.isEmpty() && (drive == path || drive == withoutTrailingBackslash(path));
}

bool IsUNCPath(const QString& path) {
    // Needs a backslash after the leading pair: "\\srv" is not UNC, but "\\srv\s" is.
    return path.size() > 3 && path.startsWith(QStringLiteral("\\\\")) &&
           path.indexOf(QLatin1Char('\\'), 2) >= 0;
}

QString UNCServerName(const QString& path) {
    if (!path.startsWith(QStringLiteral("\\\\")))
        return {};
    const qsizetype end = path.indexOf(QLatin1Char('\\'), 2);
    // "\\srv\share" gives "srv"; a server name with no backslash after it gives empty.
    return end < 0 ? QString() : path.mid(2, end - 2);
}

bool SamePath(const QString& a, const QString& b) {
    // Case-insensitive, ignoring one trailing backslash on each side, so "C:\A\" equals "c:\a".
    return withoutTrailingBackslash(a).compare(withoutTrailingBackslash(b), Qt::CaseInsensitive) ==
           0;
}

bool PathExists(const QString& path) {
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    // A root is probed as "C:\*" to list its entries, because a find on the bare root does not
    // succeed. Other paths lose a trailing backslash so that the find names the folder itself.
    const QString probe = IsRootPath(path) ? withoutTrailingBackslash(path) + QStringLiteral("\\*")
                                           : withoutTrailingBackslash(path);
    kernel::WIN32_FIND_DATAW data;
    const kernel::HANDLE find = kernel::FindFirstFileW(probe, &data);
    if (find == kernel::INVALID_HANDLE_VALUE)
        return false;
    kernel::FindClose(find);
    return true;
}

std::int64_t FileSizeOf(const QString& path) {
    kernel::WIN32_FIND_DATAW data;
    const kernel::HANDLE find = kernel::FindFirstFileW(path, &data);
    if (find == kernel::INVALID_HANDLE_VALUE)
        return -1;
    kernel::FindClose(find);
    return static_cast<std::int64_t>(data.fileSize());
}

bool DriveFreeSpace(const QString& path, std::uint64_t* freeToCaller, std::uint64_t* total,
                    std::uint64_t* totalFree) {
    const QString drive = ExtractFileDrive(path);
    // Queries the drive root with exactly one trailing backslash: "C:\x" queries "C:\", and
    // "\\srv\share\x" queries "\\srv\share\".
    return kernel::GetDiskFreeSpaceExW(withoutTrailingBackslash(drive) + QLatin1Char('\\'),
                                       freeToCaller, total, totalFree);
}

bool IsDotEntry(const QString& name) {
    return name == u"." || name == u"..";
}

QString WindowsFolder() {
    const QString folder = kernel::GetWindowsDirectoryW();
    // Falls back to "C:\Windows" when the call returns nothing or a path too long for a MAX_PATH
    // buffer.
    return folder.isEmpty() || folder.size() >= kernel::MAX_PATH ? QStringLiteral("C:\\Windows")
                                                                 : folder;
}

QString TempFolder() {
    const QString folder = kernel::GetTempPathW();
    return folder.size() >= kernel::MAX_PATH ? QString() : folder;
}

QString SysErrorText(kernel::DWORD code) {
    return kernel::SysErrorText(code).left(1023);
}

bool ForceDirectories(const QString& path) {
    // Paths shorter than three characters, such as "C:" or "", count as done without touching the
    // disk.
    if (path.size() < 3)
        return true;
    const std::optional<kernel::WindowsPathParts> parts = kernel::parseWindowsPath(path);
    if (!parts) {
        kernel::SetLastError(kernel::ERROR_PATH_NOT_FOUND);
        return false;
    }
    QStringList done;
    // Walks ever longer prefixes: for "C:\a\b" it checks "C:\a" and then "C:\a\b". Prefixes that
    // exist are skipped and a missing last element is created. Any other lookup state stops the
    // walk with that state's error.
    for (const QString& component : parts->components) {
        done.append(component);
        const kernel::HostPath host =
            kernel::windowsToHost(kernel::joinWindowsPath(parts->drive, done));
        if (host.state == kernel::PathState::Found)
            continue;
        if (host.state != kernel::PathState::MissingLeaf) {
            kernel::SetLastError(host.error);
            return false;
        }
        // EEXIST is accepted, so a folder created elsewhere between the lookup and mkdir still
        // counts.
        if (::mkdir(host.hostPath.constData(), 0777) != 0 && errno != EEXIST) {
            kernel::setLastErrorFromErrno(errno);
            return false;
        }
    }
    const kernel::HostPath result = kernel::windowsToHost(path);
    struct stat st;
    // The final check turns an existing file at the path into a failure.
    return result.found() && ::stat(result.hostPath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetIconTitleFont(QFont& font) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

TFileNames FileNamesFromDrop(shellns::DROPFILES* drop) {
    TFileNames names;
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    const kernel::UINT count = shellns::DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (kernel::UINT i = 0; i < count; ++i) {
        char16_t buffer[kernel::MAX_PATH + 1];
        // The buffer holds MAX_PATH characters plus the terminator; a zero length adds no name.
        const kernel::UINT length = shellns::DragQueryFileW(drop, i, buffer, kernel::MAX_PATH + 1);
        if (length > 0)
            names.append(QString::fromUtf16(buffer, length));
    }
    return names;
}

TFileNames FileNamesFromDataObject(shellns::IDataObject* data) {
    if (!data)
        return {};
    shellns::FORMATETC format;
    // Asks for the dropped-files format in global memory, covering all of the content (lindex -1).
    format.cfFormat = shellns::CF_HDROP;
    format.dwAspect = shellns::DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = shellns::TYMED_HGLOBAL;
    shellns::STGMEDIUM medium;
    if (com::FAILED(data->GetData(format, &medium)))
        return {};
    const TFileNames names = FileNamesFromDrop(medium.hGlobal);
    shellns::ReleaseStgMedium(&medium);
    return names;
}
