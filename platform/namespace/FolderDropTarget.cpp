/*
 * Implements drag and drop of files onto a folder. DragEnter and Drop read the dropped files and
 * work out whether the target is writable, whether the files are already in it, whether they share
 * its file system and whether a folder would go into itself. DragEnter and DragOver turn those
 * facts and the keys held into an effect. Drop works out the effect again, shows a menu for a
 * right-button drag, and then carries it out: links are made one by one, while copies and moves go
 * through one file operation.
 */
#include "platform/namespace/FolderDropTarget.h"

#include "platform/fileops/FileOperation.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/DataObject.h"
#include "platform/namespace/Links.h"
#include "platform/ui/PopupMenu.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace shellns {

namespace {

// Command ids of the right-button drop menu; zero stays free for a menu dismissed without a
// choice.
enum : UINT { kMenuCopy = 1, kMenuMove = 2, kMenuLink = 3, kMenuCancel = 4 };

// The folder with every link and "." or ".." resolved; empty when it is gone.
QByteArray resolvedFolder(const QByteArray& folder) {
    char buffer[PATH_MAX];
    return ::realpath(folder.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}

QByteArray parentOf(const QByteArray& path) {
    // Example: "/a/b" gives "/a", and "/a" gives "/" because its only slash is at index 0.
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    // Example: "/a/b" gives "b"; with no slash, lastIndexOf gives -1 and the whole path is kept.
    return path.mid(path.lastIndexOf('/') + 1);
}

// The host files of a data object: ours as they are, another's through its
// dropped-files list.
QList<QByteArray> hostFilesOf(IDataObject* data) {
    if (!data)
        return {};
    // Data objects made by this code hand over their host paths directly, without a round trip
    // through Windows paths.
    if (auto* list = dynamic_cast<FileListDataObject*>(data))
        return list->hostPaths();
    STGMEDIUM medium;
    if (com::FAILED(data->GetData(FORMATETC{CF_HDROP}, &medium)))
        return {};
    QList<QByteArray> hosts;
    // Files without a host path are skipped without an error.
    for (const QString& path : medium.hGlobal->files) {
        if (const kernel::HostPath host = kernel::windowsToHost(path); host.found())
            hosts.append(host.hostPath);
    }
    ReleaseStgMedium(&medium);
    return hosts;
}

} // namespace

FolderDropTarget::FolderDropTarget(QByteArray hostFolder, HWND owner)
    : m_folder(std::move(hostFolder)), m_owner(std::move(owner)) {}

DWORD FolderDropTarget::leftButtonEffect(DWORD keyState, bool sameFileSystem, DWORD allowed) {
    const bool control = keyState & MK_CONTROL;
    const bool shift = keyState & MK_SHIFT;
    // Example: same file system, no modifiers, allowed COPY|LINK: MOVE is wanted but not allowed,
    // and with no modifier held the first allowed effect in the loop, COPY, is chosen.
    DWORD wanted = sameFileSystem ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (control && shift)
        wanted = DROPEFFECT_LINK;
    else if (control)
        wanted = DROPEFFECT_COPY;
    else if (shift)
        wanted = DROPEFFECT_MOVE;
    if (wanted & allowed)
        return wanted;
    if (control || shift)
        return DROPEFFECT_NONE; // the user asked for this one
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
        if (effect & allowed)
            return effect;
    }
    return DROPEFFECT_NONE;
}

void FolderDropTarget::examine(IDataObject* data) {
    m_sources = hostFilesOf(data);
    const QByteArray target = resolvedFolder(m_folder);
    struct stat targetStat;
    // The folder's links are resolved first, so the checks and comparisons below apply to the real
    // directory.
    m_writable = !target.isEmpty() && ::stat(target.constData(), &targetStat) == 0 &&
                 S_ISDIR(targetStat.st_mode) && ::access(target.constData(), W_OK) == 0;
    m_sameFileSystem = true;
    m_sameFolder = !m_sources.isEmpty();
    m_intoItself = false;
    for (const QByteArray& source : m_sources) {
        struct stat sourceStat;
        if (::lstat(source.constData(), &sourceStat) != 0) {
            m_sameFolder = false;
            continue;
        }
        // The source's own name stays: a link is dragged as the link.
        const QByteArray folder = resolvedFolder(parentOf(source));
        // Only the parent is resolved; a linked source keeps its own name, so dragging a link to a
        // folder is not taken as dragging the folder itself.
        const QByteArray resolved = folder + (folder.endsWith('/') ? "" : "/") + nameOf(source);
        if (folder != target)
            m_sameFolder = false;
        // targetStat is only filled when m_writable is true, so device numbers are compared only
        // then.
        if (m_writable && sourceStat.st_dev != targetStat.st_dev)
            m_sameFileSystem = false;
        // The added '/' keeps "/x/yz" from counting as inside "/x/y", while a target "/x/y/z" with
        // source folder "/x/y" does count.
        if (S_ISDIR(sourceStat.st_mode) &&
            (target == resolved || target.startsWith(resolved + '/')))
            m_intoItself = true;
    }
}

DWORD FolderDropTarget::effectFor(DWORD keyState, DWORD allowed) const {
    if (!m_writable || m_sources.isEmpty() || m_intoItself)
        return DROPEFFECT_NONE;
    // Key state alone decides: the right-button flag in keyState is what tells the menu case from
    // a plain drop.
    if (m_sameFolder) {
        // A drop where the files are does nothing; the right button's menu
        // still copies (as "Kopie von ...") or makes shortcuts.
        if (!(keyState & MK_RBUTTON))
            return DROPEFFECT_NONE;
        allowed &= ~DWORD{DROPEFFECT_MOVE};
    }
    return leftButtonEffect(keyState, m_sameFileSystem, allowed);
}

HRESULT FolderDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) {
    examine(data);
    // Kept for Drop, whose key state no longer shows the released button.
    m_rightButton = keyState & MK_RBUTTON;
    *effect = effectFor(keyState, *effect);
    return com::S_OK;
}

HRESULT FolderDropTarget::DragOver(DWORD keyState, POINTL, DWORD* effect) {
    m_rightButton = keyState & MK_RBUTTON;
    *effect = effectFor(keyState, *effect);
    return com::S_OK;
}

HRESULT FolderDropTarget::DragLeave() {
    m_sources.clear();
    m_rightButton = false;
    return com::S_OK;
}

HRESULT FolderDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    // Read again because the data handed to Drop may differ from what was examined at DragEnter.
    examine(data);
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    // The button is up by now: a right drag is known from its last move.
    const bool right = m_rightButton || (keyState & MK_RBUTTON);
    m_rightButton = false;
    DWORD chosen = effectFor(keyState | (right ? DWORD{MK_RBUTTON} : DWORD{0}), allowed);
    if (right) {
        // What the menu offers: each effect as its modifiers would ask for it.
        DWORD possible = DROPEFFECT_NONE;
        // An effect is offered only if a right drag with its modifiers would give exactly it, so
        // items effectFor refuses stay grayed.
        const std::pair<DWORD, DWORD> asked[] = {{DROPEFFECT_COPY, MK_CONTROL},
                                                 {DROPEFFECT_MOVE, MK_SHIFT},
                                                 {DROPEFFECT_LINK, MK_CONTROL | MK_SHIFT}};
        for (const auto& [one, modifiers] : asked) {
            if (effectFor(MK_RBUTTON | modifiers, allowed) == one)
                possible |= one;
        }
        if (!possible)
            return com::S_OK;
        const DWORD modifiers = keyState & (MK_CONTROL | MK_SHIFT);
        // The default item is the one the held modifiers point at, picked from the effects the
        // menu offers.
        chosen = askDropMenu(leftButtonEffect(modifiers, m_sameFileSystem, possible), possible, pt);
    }
    if (!chosen)
        return com::S_OK;
    bool done = false;
    const HRESULT hr = carryOut(chosen, &done);
    if (done)
        *effect = chosen;
    return hr;
}

DWORD FolderDropTarget::askDropMenu(DWORD defaultEffect, DWORD allowed, POINTL pt) const {
    ui::HMENU menu = ui::CreatePopupMenu();
    const struct {
        UINT id;
        DWORD effect;
        const char16_t* text;
    } items[] = {
        {kMenuCopy, DROPEFFECT_COPY, u"Hierher &kopieren"},
        {kMenuMove, DROPEFFECT_MOVE, u"Hierher &verschieben"},
        {kMenuLink, DROPEFFECT_LINK, u"Verknüpfungen &hier erstellen"},
    };
    for (const auto& item : items) {
        // Items that are not allowed stay in the menu grayed.
        ui::AppendMenuW(menu, (allowed & item.effect) ? ui::MF_STRING : ui::MF_GRAYED, item.id,
                        QString::fromUtf16(item.text));
        if (item.effect == defaultEffect)
            ui::SetMenuDefaultItem(menu, item.id, false);
    }
    ui::AppendMenuW(menu, ui::MF_SEPARATOR, 0, QString());
    ui::AppendMenuW(menu, ui::MF_STRING, kMenuCancel, QStringLiteral("Abbrechen"));
    const UINT command =
        ui::TrackPopupMenu(menu, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, pt.x, pt.y, m_owner);
    ui::DestroyMenu(menu);
    // A click outside the menu or on "Abbrechen" returns no matching id, and a grayed item is not
    // accepted either; both give no effect.
    for (const auto& item : items) {
        if (item.id == command && (allowed & item.effect))
            return item.effect;
    }
    return DROPEFFECT_NONE;
}

HRESULT FolderDropTarget::carryOut(DWORD effect, bool* done) {
    *done = false;
    if (effect == DROPEFFECT_LINK) {
        // Shortcuts are made one source after the other, stopping at the first failure; done turns
        // true once any shortcut exists, so the effect is reported for a partial result.
        for (const QByteArray& source : m_sources) {
            if (const HRESULT hr = makeShortcut(m_folder, source, nameOf(source)); com::FAILED(hr))
                return hr;
            *done = true;
        }
        return com::S_OK;
    }
    const std::optional<QString> target = kernel::hostToWindows(m_folder);
    const QByteArray sources = fileOperationList(m_sources);
    // A folder with no Windows path, or a source list of at most one byte, fails before any
    // operation starts.
    if (!target || sources.size() <= 1)
        return failWith(kernel::ERROR_PATH_NOT_FOUND);
    fileops::SHFILEOPSTRUCTA operation;
    operation.hwnd = m_owner;
    operation.wFunc = effect == DROPEFFECT_MOVE ? fileops::FO_MOVE : fileops::FO_COPY;
    operation.pFrom = sources;
    // Two zero bytes are appended so the target ends like a list of names, closed by an empty one.
    operation.pTo = kernel::wideToAnsi(*target) + QByteArray(2, '\0');
    const int result = fileops::SHFileOperationA(&operation);
    if (operation.fAnyOperationsAborted)
        return com::S_OK; // cancelled by the user: no effect to report
    if (result != 0)
        return failWith(static_cast<DWORD>(result));
    *done = true;
    return com::S_OK;
}

} // namespace shellns
