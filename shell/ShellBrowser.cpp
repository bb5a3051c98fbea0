/*
 * Walks the shell namespace one folder at a time. The browser holds a bound folder with its id
 * list and path, a current object named by an id list relative to that folder, and an enumerator
 * that NextObject steps through, skipping items the file-system and mask filters reject.
 * SetFolderIDList binds first and only then replaces the folder, path, object, cached interfaces
 * and enumerator together, so a failed change leaves all of them as they were. Names, attributes,
 * find data, details, icons and thumbnails are read for the current object through the folder's
 * interfaces, and several of them are cached until the object or folder changes.
 */
#include "shell/ShellBrowser.h"

#include "platform/kernel/FindFiles.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/SystemImageList.h"
#include "platform/namespace/Thumbnails.h"
#include "platform/namespace/UiObjects.h"
#include "platform/rtl/Application.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/PopupMenu.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"

using namespace shellns;

namespace {
// Hidden items are included along with folders and non-folders, so enumeration sees everything the
// folder lists.
constexpr kernel::DWORD kEnumFlags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;

bool isDesktopIdList(IdListSpan list) {
    // A list counts as the desktop when the desktop folder orders it equal to the empty list.
    const com::HRESULT hr =
        ShellRuntime::desktop()->CompareIDs(0, list, ShellRuntime::emptyIdList());
    return com::SUCCEEDED(hr) && compareOrder(hr) == 0;
}

rtl::TAlignment alignmentOf(int format) {
    // Only the low two bits of the column format carry the alignment.
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return rtl::TAlignment::taRightJustify;
    case LVCFMT_CENTER:
        return rtl::TAlignment::taCenter;
    default:
        return rtl::TAlignment::taLeftJustify;
    }
}
} // namespace

TShellBrowser::TShellBrowser(rtl::TComponent* owner) : rtl::TComponent(owner) {
    ShellRuntime::desktop(); // the process-wide state must be up
    // setFolder's same-path check never skips the empty path, so the browser starts bound to
    // whatever folder PathToIDList gives for it.
    setFolder(QString());
}

TShellBrowser::~TShellBrowser() = default;

void TShellBrowser::Loaded() {
    rtl::TComponent::Loaded();
    m_loaded = true;
}

void TShellBrowser::markLoaded() {
    m_loaded = true;
}

QString TShellBrowser::Version() const {
    return QStringLiteral("TShellBrowser V5.4");
}

// ---- Filter --------------------------------------------------------------

QString TShellBrowser::Filter() const {
    // No masks means everything matches, shown as "*".
    return m_masks.isEmpty() ? QStringLiteral("*") : m_masks.join(QLatin1Char(';'));
}

void TShellBrowser::setFilter(const QString& value) {
    m_masks.clear();
    // Empty and "*" leave no masks, which MatchesFilter treats as matching everything.
    if (value.isEmpty() || value == u"*")
        return;
    QString masks = value;
    // The trailing ";" makes split always end in one empty piece: "a;b" becomes "a;b;", splits
    // into a, b and an empty piece, and the empty piece is dropped.
    if (!masks.endsWith(QLatin1Char(';')))
        masks += QLatin1Char(';');
    m_masks = masks.split(QLatin1Char(';'));
    m_masks.removeLast(); // the piece after the final ";"
}

bool TShellBrowser::MatchesFilter() {
    // Folders pass whatever the masks are.
    if (m_masks.isEmpty() || IsFolder())
        return true;
    const QString name = GetObjectName();
    for (const QString& mask : m_masks) {
        if (MatchesFileMask(name, mask))
            return true;
    }
    return false;
}

// ---- Folder --------------------------------------------------------------

QString TShellBrowser::Folder() {
    // A two-item folder list whose path ResolveShortcut can resolve is replaced by the target with
    // a trailing backslash, and the result is stored in m_folderPath.
    if (IDListItemCount(m_folderIdList) == 2 && !m_folderPath.isEmpty()) {
        const QString target = ResolveShortcut(m_folderPath);
        if (!target.isEmpty())
            m_folderPath = target.endsWith(QLatin1Char('\\')) ? target : target + QLatin1Char('\\');
    }
    return m_folderPath;
}

void TShellBrowser::setFolder(const QString& path) {
    // The same path in any letter case is no change, but the empty path is always read again.
    if (!path.isEmpty() && path.compare(m_folderPath, Qt::CaseInsensitive) == 0)
        return;
    IdList list = PathToIDList(nullptr, path);
    // The server is bound and a single item is fetched and discarded; that fetch is all the
    // wake-up does before the path is parsed again.
    if (!list && IsUNCPath(path)) {
        // Wake the server first, then try once more.
        IdList server = PathToIDList(nullptr, QStringLiteral("\\\\") + UNCServerName(path));
        com::ComPtr<IShellFolder> serverFolder;
        if (server &&
            com::SUCCEEDED(ShellRuntime::desktop()->BindToObject(server, &serverFolder)) &&
            serverFolder) {
            com::ComPtr<IEnumIDList> enumerator;
            if (com::SUCCEEDED(serverFolder->EnumObjects(rtl::applicationMainWindow(), kEnumFlags,
                                                         &enumerator)) &&
                enumerator) {
                IdList first;
                enumerator->Next(1, &first, nullptr);
            }
        }
        list = PathToIDList(nullptr, path);
    }
    // Only a path that still does not parse throws; the message puts the path-not-found text and
    // the path on separate lines.
    if (!list)
        throw EShellBrowserError(::SysErrorText(kernel::ERROR_PATH_NOT_FOUND) +
                                 QStringLiteral("\r\n") + path);
    // The path changes with the folder: a path that parses but cannot be bound
    // (a file) leaves the browser where it was.
    SetFolderIDList(list);
}

void TShellBrowser::SetFolderIDList(IdListSpan list) {
    // Only the very same buffer counts as the same folder; an equal list in another buffer is
    // bound again.
    if (list.data() && list.data() == m_folderIdList.data()) {
        dropEnumerator(); // the same folder: the next NextObject starts anew
        return;
    }
    // The list may be part of what is freed below (the object's absolute list).
    IdList copy = CopyIDList(list);
    // Bind first: a folder that cannot be bound leaves the browser whole in the
    // folder it was in (folder, id list, path, object and enumeration).
    com::ComPtr<IShellFolder> folder;
    if (copy && isDesktopIdList(copy)) {
        folder = ShellRuntime::desktop();
        // The desktop is always held as the shared desktop folder with an empty id list, whatever
        // list named it.
        copy = CopyIDList(ShellRuntime::emptyIdList());
    } else {
        // With no copy, hr carries invalid-parameter so that the exception text names it; a
        // success code without a folder is reported as E_FAIL.
        const com::HRESULT hr = copy ? ShellRuntime::desktop()->BindToObject(copy, &folder)
                                     : failWith(kernel::ERROR_INVALID_PARAMETER);
        if (!folder) {
            throw EShellBrowserError(
                QStringLiteral("ShellBrowser.SetFolderIDList: Desktop.BindToObject: Could not get "
                               "IShellFolder interface. (") +
                ::SysErrorText(static_cast<kernel::DWORD>(com::FAILED(hr) ? hr : com::E_FAIL)) +
                QLatin1Char(')'));
        }
    }
    // The per-folder caches are cleared only after binding succeeded, so IShellFolder2, the
    // details object and the network flag are fetched afresh for the new folder.
    m_folder2.reset();
    m_details.reset();
    m_noDetails = false;
    m_folderIsNetwork.reset();
    m_folder = folder;
    dropEnumerator();
    m_folderIdList = std::move(copy);
    // Clearing the object also drops its absolute list, which was built from the old folder.
    clearObject();
    m_folderPath = IDListToPath(m_folderIdList);
    // The backslash lets Folder() + an object name form a full path; an empty path stays empty.
    if (!m_folderPath.isEmpty() && !m_folderPath.endsWith(QLatin1Char('\\')))
        m_folderPath += QLatin1Char('\\');
}

IdList TShellBrowser::GetFolderIDList() const {
    return CopyIDList(m_folderIdList);
}

// ---- Special folders -----------------------------------------------------

TDadShellFolder TShellBrowser::SpecialFolder() {
    return SpecialFolderOf(m_folderIdList);
}

void TShellBrowser::setSpecialFolder(TDadShellFolder value) {
    // While loading, SF_FILESYSTEMFOLDER changes nothing.
    if (isLoading() && value == SF_FILESYSTEMFOLDER)
        return;
    const IdList list = SpecialFolderIDList(value);
    if (!list)
        return; // no such folder here: nothing changes
    try {
        SetFolderIDList(list);
    } catch (const rtl::Exception&) {
        // A special folder that cannot be shown is no error of the caller's.
    }
}

TDadShellFolder TShellBrowser::ObjectSpecialFolder() {
    return SpecialFolderOf(AbsoluteObjectIDList());
}

bool TShellBrowser::currentFolderIsNetwork() {
    // Worked out once per folder; SetFolderIDList resets it.
    if (!m_folderIsNetwork)
        m_folderIsNetwork = SpecialFolder() == SF_NETWORK;
    return *m_folderIsNetwork;
}

// ---- The current object --------------------------------------------------

void TShellBrowser::clearObject() {
    m_objectIdList.reset();
    m_absoluteObjectIdList.reset();
    m_findData.cFileName.clear();
}

void TShellBrowser::SetObjectIDList(IdListSpan item) {
    // A null span clears the object; otherwise the item is copied and the caller keeps its own.
    takeObject(item.data() ? CopyIDList(item) : IdList());
}

void TShellBrowser::takeObject(IdList item) {
    // Clearing drops the cached absolute list and find data, which belonged to the previous
    // object.
    clearObject();
    m_objectIdList = std::move(item);
}

IdList TShellBrowser::GetObjectIDList() const {
    return CopyIDList(m_objectIdList);
}

IdListSpan TShellBrowser::AbsoluteObjectIDList() {
    if (!m_folderIdList)
        return {}; // an object is addressed from its folder, never from the desktop
    if (!m_absoluteObjectIdList) {
        // Built on first use and kept until the object or folder changes; with no object it is a
        // copy of the folder list.
        m_absoluteObjectIdList = m_objectIdList ? ConcatIDLists(m_folderIdList, m_objectIdList)
                                                : CopyIDList(m_folderIdList);
    }
    return m_absoluteObjectIdList;
}

void TShellBrowser::SelectIDList(IdListSpan list) {
    const int count = IDListItemCount(list);
    // Count 0 with size 0 means a missing or malformed list and throws; count 0 with a nonzero
    // size is the empty list, which is the desktop.
    if (count == 0) {
        if (IDListSize(list) == 0)
            throw EShellBrowserError(
                QStringLiteral("ShellBrowser.SetFolderIDList: Desktop.BindToObject: Could not get "
                               "IShellFolder interface. (") +
                ::SysErrorText(kernel::ERROR_INVALID_PARAMETER) + QLatin1Char(')'));
        setSpecialFolder(SF_DESKTOP);
        return;
    }
    // A three-item list a/b/c makes a/b the folder and c the object.
    const IdList parent = IDListHead(list, count - 1);
    const IdList last = LastIDListItem(list);
    SetFolderIDList(parent);
    SetObjectIDList(last);
}

bool TShellBrowser::GoToParent() {
    const IdList folder = CopyIDList(m_folderIdList);
    // The folder's own list makes its parent the folder and the old folder the object; at the
    // desktop the list is empty, so the desktop is selected again.
    SelectIDList(folder);
    return true;
}

bool TShellBrowser::EnterFolder() {
    if (IsFolder()) {
        const IdList target = CopyIDList(AbsoluteObjectIDList());
        SetFolderIDList(target);
    }
    // True whenever a folder is bound, whether or not the object was a folder.
    return static_cast<bool>(m_folder);
}

void TShellBrowser::StartEnumeration() {
    // With error messages off, critical-error dialogs are suppressed while the enumerator opens.
    kernel::ErrorModeScope errorMode(
        m_showErrorMessages ? 0u : kernel::UINT{kernel::SEM_FAILCRITICALERRORS});
    openEnumerator();
}

bool TShellBrowser::openEnumerator() {
    // An open enumerator is kept, so enumeration resumes where it stopped until dropEnumerator is
    // called.
    if (m_enumerator)
        return true;
    if (!m_folder)
        return false;
    com::ComPtr<IEnumIDList> enumerator;
    if (com::FAILED(m_folder->EnumObjects(OwnerWindow(), kEnumFlags, &enumerator)) || !enumerator)
        return false;
    m_enumerator = enumerator;
    return true;
}

bool TShellBrowser::NextObject() {
    kernel::ErrorModeScope errorMode(
        m_showErrorMessages ? 0u : kernel::UINT{kernel::SEM_FAILCRITICALERRORS});
    if (!openEnumerator())
        return false;
    while (true) {
        IdList item;
        unsigned long fetched = 0;
        // Anything but S_OK with exactly one item ends the walk and drops the enumerator, so the
        // next call starts from the top.
        if (m_enumerator->Next(1, &item, &fetched) != com::S_OK || fetched != 1) {
            dropEnumerator();
            return false;
        }
        try {
            takeObject(std::move(item));
            // With file-system only, an item neither in nor above the file system is kept only if
            // its name begins with RECYCLE, it is the drives or network folder, or the current
            // folder is a network folder; nameless items in a network folder are dropped.
            if (m_fileSystemOnly && HasAttributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR) == 0) {
                bool keep = GetObjectName().left(7).compare(QStringLiteral("RECYCLE"),
                                                            Qt::CaseInsensitive) == 0;
                if (!keep) {
                    const TDadShellFolder special = ObjectSpecialFolder();
                    keep =
                        special == SF_DRIVES || special == SF_NETWORK || currentFolderIsNetwork();
                }
                if (currentFolderIsNetwork() && GetObjectName().isEmpty())
                    keep = false;
                if (!keep)
                    continue;
            }
            // Items that fail the masks are skipped and the loop fetches the next.
            if (MatchesFilter())
                return true;
        } catch (const std::exception&) {
            // The item could not be examined: take the next one as it is.
            IdList next;
            // The next item is returned without the file-system and mask checks; with none left,
            // the walk ends as at the end of the folder.
            if (m_enumerator->Next(1, &next, &fetched) == com::S_OK && fetched == 1) {
                takeObject(std::move(next));
                return true;
            }
            dropEnumerator();
            return false;
        }
    }
}

// ---- Names and attributes ------------------------------------------------

QString TShellBrowser::GetObjectName() {
    if (!m_folderIdList || !m_objectIdList)
        return {};
    QString name;
    // Find data gives the file-system name, cut to MAX_PATH characters.
    if (ObjectFindData())
        name = m_findData.cFileName.left(kernel::MAX_PATH);
    // Otherwise, for an item at least two levels deep, its path is used: a drive root such as
    // "C:\" is given whole, while other paths give their last part.
    if (name.isEmpty() && IDListItemCount(AbsoluteObjectIDList()) > 1) {
        const QString path = IDListToPath(AbsoluteObjectIDList());
        if (!path.isEmpty() && ExtractFileDrive(path) == path.chopped(1))
            name = path;
        else
            name = ExtractFileName(path);
    }
    if (name.isEmpty())
        name = GetNetworkName();
    return name;
}

void TShellBrowser::setObjectName(const QString& value) {
    if (value.isEmpty()) {
        SetObjectIDList({});
        return;
    }
    QString name = value;
    // A trailing backslash is dropped except on roots of three characters: "C:\" stays, "C:\Docs\"
    // becomes "C:\Docs".
    if (name.size() > 3 && name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    // A bare name is first parsed in the current folder; failing that, the folder is enumerated
    // and each item's display and file name is compared, ignoring letter case.
    if (!name.contains(QLatin1Char('\\'))) {
        IdList item;
        {
            kernel::ErrorModeScope errorMode(m_showErrorMessages ? kernel::GetErrorMode()
                                                                 : kernel::SEM_FAILCRITICALERRORS);
            item = m_folder ? PathToIDList(m_folder.get(), name) : IdList();
        }
        if (item) {
            SetObjectIDList(item);
            return;
        }
        // The search starts from the top; the found item stays the current object after the
        // enumerator is dropped again.
        dropEnumerator();
        bool found = false;
        while (NextObject()) {
            if (DisplayName().compare(name, Qt::CaseInsensitive) == 0 ||
                GetObjectName().compare(name, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        }
        dropEnumerator();
        if (!found)
            throw EShellBrowserError(QStringLiteral("Error! Cannot find Object \"") + name +
                                     QStringLiteral("\" in Folder \"") + Folder() +
                                     QLatin1Char('"'));
        return;
    }
    // A root such as "C:\" becomes the object of its parent folder.
    if (IsRootPath(name)) {
        setFolder(name);
        GoToParent();
        return;
    }
    // For any other path, the folder part is set first, then the last part is looked up as a bare
    // name in it.
    setFolder(ExtractFilePath(name));
    setObjectName(ExtractFileName(name));
}

QString TShellBrowser::DisplayName() {
    QString name;
    if (m_folder && m_objectIdList) {
        STRRET strRet;
        if (com::SUCCEEDED(m_folder->GetDisplayNameOf(m_objectIdList, SHGDN_NORMAL, &strRet)))
            name = StrRetToString(strRet, m_objectIdList);
    }
    // An empty or failed display name falls back to GetObjectName.
    return name.isEmpty() ? GetObjectName() : name;
}

QString TShellBrowser::GetNetworkName() {
    if (!m_folder || !m_objectIdList)
        return {};
    return GetNetworkResourceName(m_folder.get(), m_objectIdList);
}

kernel::DWORD TShellBrowser::HasAttributes(kernel::DWORD mask) {
    if (!m_folder || !m_objectIdList)
        return 0;
    // The mask goes in as the attributes asked for, and the answer is masked again so that only
    // those bits come back.
    unsigned long attributes = mask;
    const IdListSpan items[] = {m_objectIdList.view()};
    if (com::FAILED(m_folder->GetAttributesOf(items, &attributes)))
        return 0;
    return mask & static_cast<kernel::DWORD>(attributes);
}

bool TShellBrowser::IsFolder() {
    if (!m_objectIdList)
        return false;
    if (!m_fileSystemOnly)
        return HasAttributes(SFGAO_FOLDER) != 0;
    // With file-system only, a folder counts only if it also has SFGAO_FILESYSANCESTOR, or when
    // ShellRuntime reports an old shell.
    const kernel::DWORD attributes = HasAttributes(SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
    return (attributes & SFGAO_FOLDER) &&
           ((attributes & SFGAO_FILESYSANCESTOR) || ShellRuntime::isOldShell());
}

bool TShellBrowser::IsFileFolder() {
    const QString folder = Folder();
    if (folder.isEmpty())
        return false;
    QString withoutSlash = folder;
    if (withoutSlash.endsWith(QLatin1Char('\\')))
        withoutSlash.chop(1);
    // False for an empty path, for a folder whose name ends in .ZIP in any case, and for the
    // desktop.
    return ExtractFileExt(withoutSlash).compare(QStringLiteral(".ZIP"), Qt::CaseInsensitive) != 0 &&
           SpecialFolder() != SF_DESKTOP;
}

QString TShellBrowser::LinkTarget() {
    if (!IsLink())
        return {};
    // The target is given only when it is an existing directory; a file target gives an empty
    // string.
    const QString target = ResolveShortcut(Folder() + GetObjectName());
    const kernel::DWORD attributes =
        target.isEmpty() ? kernel::INVALID_FILE_ATTRIBUTES : kernel::GetFileAttributesW(target);
    if (attributes == kernel::INVALID_FILE_ATTRIBUTES ||
        !(attributes & kernel::FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return target;
}

QString TShellBrowser::InfoTip(bool slowTip) {
    const auto info = GetUIObject(REFIID::IID_IQueryInfo).query<IQueryInfo>();
    if (!info)
        return {};
    char16_t* tip = nullptr;
    // The tip string comes from the task allocator and is freed here once copied.
    if (com::FAILED(info->GetInfoTip(slowTip ? QITIPF_USESLOWTIP : QITIPF_DEFAULT, &tip)) || !tip)
        return {};
    const QString text = QString::fromUtf16(tip);
    com::CoTaskMemFree(tip);
    return text;
}

int TShellBrowser::SystemImageIndex() {
    shellns::SHFILEINFOW info;
    // The small icon of the absolute object list; a failure gives 0, not -1 as PathIconIndex does.
    if (!shellns::SHGetFileInfoW(AbsoluteObjectIDList(), QString(), 0, &info,
                                 shellns::SHGFI_SYSICONINDEX | shellns::SHGFI_PIDL |
                                     shellns::SHGFI_SMALLICON))
        return 0;
    return info.iIcon;
}

int TShellBrowser::OverlayIndex() {
    // No folder here has overlay handlers of its own: the attributes decide.
    const kernel::DWORD attributes = HasAttributes(SFGAO_LINK | SFGAO_SHARE);
    if (attributes & SFGAO_LINK)
        return 1;
    if (attributes & SFGAO_SHARE)
        return 0;
    return -1;
}
QImage TShellBrowser::ExtractThumbnail(int width, int height) {
    if (!m_objectIdList)
        return {};
    // A size that is not positive in either dimension resets both to 200 x 200.
    if (width <= 0 || height <= 0)
        width = height = 200;
    const IdListSpan absolute = AbsoluteObjectIDList();
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    return shellns::extractThumbnail(absolute, width, height);
}

bool TShellBrowser::ObjectFindData() {
    // The file name doubles as the cache flag: non-empty means already read, and clearObject
    // empties it.
    if (!m_findData.cFileName.isEmpty())
        return true;
    if (!m_folder || !m_objectIdList)
        return false;
    if (com::FAILED(
            SHGetDataFromIDListW(m_folder.get(), m_objectIdList, SHGDFIL_FINDDATA, &m_findData)))
        m_findData.cFileName.clear();
    return !m_findData.cFileName.isEmpty();
}

double TShellBrowser::ObjectLastWriteTime() {
    // A zero high word counts as no time and gives 0.
    if (!ObjectFindData() || m_findData.ftLastWriteTime.dwHighDateTime == 0)
        return 0;
    constexpr double kDaysFrom1601To1899 = 109205.0; // 1.1.1601 to 30.12.1899
    // The value counts 100-nanosecond ticks from 1601, and 864000000000 ticks make a day, so the
    // result is in days from 30.12.1899: exactly 109205 days of ticks gives 0.
    const double days = static_cast<double>(m_findData.ftLastWriteTime.value()) / 864000000000.0;
    return days - kDaysFrom1601To1899;
}

// ---- Details columns -----------------------------------------------------

bool TShellBrowser::HasDetails() {
    // Looked up once per folder: IShellFolder2 first, else a details view object; when both fail,
    // m_noDetails records it so neither is tried again.
    if (!m_folder2 && !m_details && !m_noDetails && m_folder) {
        m_folder2 = m_folder.query<IShellFolder2>();
        if (!m_folder2 && com::FAILED(m_folder->CreateViewObject(OwnerWindow(), &m_details)))
            m_noDetails = true;
    }
    return m_folder2 || m_details;
}

QString TShellBrowser::GetDetailsText(int column, bool header) {
    // Column 0 of an item is its display name, even without details.
    if (!header && column == 0)
        return DisplayName();
    if (!HasDetails() || column < 0 || (!header && !m_objectIdList))
        return {};
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS |
                                     kernel::SEM_NOOPENFILEERRORBOX);
    // A null item asks for the column header.
    const IdListSpan item = header ? IdListSpan() : m_objectIdList.view();
    SHELLDETAILS details;
    com::HRESULT hr = com::E_FAIL;
    if (m_folder2)
        hr = m_folder2->GetDetailsOf(item, static_cast<UINT>(column), &details);
    // The view object is tried when IShellFolder2 is missing or fails for this column.
    if ((!m_folder2 || com::FAILED(hr)) && m_details)
        hr = m_details->GetDetailsOf(item, static_cast<UINT>(column), &details);
    if (com::FAILED(hr))
        return {};
    return StrRetToString(details.str, item);
}

void TShellBrowser::GetColumnInfo(int column, rtl::TAlignment& alignment, int& width) {
    // The defaults of 120 and left alignment stand when details are missing or fail.
    width = 120;
    alignment = rtl::TAlignment::taLeftJustify;
    if (!HasDetails() || column < 0)
        return;
    SHELLDETAILS details;
    if (m_folder2) {
        if (com::SUCCEEDED(m_folder2->GetDetailsOf({}, static_cast<UINT>(column), &details))) {
            alignment = alignmentOf(details.fmt);
            // cxChar is a width in characters at seven pixels each, so 20 characters give 140.
            width = details.cxChar * 7;
            // Only the format and width are used; the header text is freed unread.
            FreeStrRet(details.str);
        }
        kernel::DWORD state = 0;
        // A column that is not on by default, or is hidden, gets width 0.
        if (com::SUCCEEDED(m_folder2->GetDefaultColumnState(static_cast<UINT>(column), &state)) &&
            (!(state & SHCOLSTATE_ONBYDEFAULT) || (state & SHCOLSTATE_HIDDEN)))
            width = 0;
    } else if (com::SUCCEEDED(m_details->GetDetailsOf({}, static_cast<UINT>(column), &details))) {
        alignment = alignmentOf(details.fmt);
        width = details.cxChar * 7;
        FreeStrRet(details.str);
    }
}

// ---- Renaming and the owner window ---------------------------------------

void TShellBrowser::RenameObject(QString& name) {
    rtl::BusyCursor busy;
    if (m_folder && m_objectIdList) {
        IdList renamed;
        // On success, the folder hands back the item's new id list, which becomes the object; name
        // is then set to the display name whether or not the rename worked.
        if (com::SUCCEEDED(m_folder->SetNameOf(OwnerWindow(), m_objectIdList, name,
                                               shellns::SHGDN_RENAME_FLAGS, &renamed)) &&
            renamed)
            SetObjectIDList(renamed);
    }
    name = DisplayName();
}

kernel::HWND TShellBrowser::OwnerWindow() const {
    // With error messages off, no window is passed, so shell calls have no window of their own to
    // show dialogs on.
    if (!m_showErrorMessages)
        return {};
    // The owner's window is used only when the owner is windowed and loading has finished;
    // otherwise the application main window is used.
    if (owner() && owner()->isWindowed() && m_loaded)
        return owner()->windowHandle();
    return rtl::applicationMainWindow();
}
