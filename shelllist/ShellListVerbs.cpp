// The pane's own work on its items: the key table, the shell verbs on the
// selection, pasting into the shown folder, the shell context menu and
// renaming in place. Each verb that changed files is reported afterwards
// (ReportOperation), so the owner and the linked panes follow.

#include "shelllist/ShellList.h"

#include "platform/kernel/FindFiles.h"
#include "platform/namespace/Clipboard.h"
#include "platform/ui/Guard.h"
#include "shell/ShellBrowserError.h"
#include "shell/ShellUtils.h"

#include <QTimer>
#include <cstring>

using ui::TListItem;

namespace {

bool existingFile(const QString& path) {
    const kernel::DWORD attributes = kernel::GetFileAttributesW(path);
    return attributes != kernel::INVALID_FILE_ATTRIBUTES &&
           !(attributes & kernel::FILE_ATTRIBUTE_DIRECTORY);
}

bool existingDirectory(const QString& path) {
    const kernel::DWORD attributes = kernel::GetFileAttributesW(path);
    return attributes != kernel::INVALID_FILE_ATTRIBUTES &&
           (attributes & kernel::FILE_ATTRIBUTE_DIRECTORY);
}

// A paste of files that still exist was a copy; of cut files (gone from
// where they were) or of a folder, a move.
TDadShellOperations pasteCode(const QStringList& names) {
    return opFromClipboard | opPaste | (existingFile(names.first()) ? opCopy : opMove);
}

bool sameIdList(IdListSpan a, IdListSpan b) {
    const std::size_t size = IDListSize(a);
    return size == IDListSize(b) && std::memcmp(a.data(), b.data(), size) == 0;
}

} // namespace

QStringList TDadShellList::clipboardFileNames() {
    com::ComPtr<shellns::FileListDataObject> data;
    if (shellns::OleGetClipboard(&data) != com::S_OK || !data)
        return {};
    return FileNamesFromDataObject(data.get());
}

void TDadShellList::prepareRename() {
    if (ReadOnly()) {
        m_browser.OnRename = nullptr;
        return;
    }
    // The shell's rename verb becomes editing of the selected item's caption.
    m_browser.OnRename = [this](TShellBrowser*) {
        if (TListItem* item = Selected())
            item->EditCaption();
    };
}

void TDadShellList::markCut() {
    for (int i = 0; i < Items().Count(); ++i) {
        TListItem* item = Items()[i];
        const TDadShellListItem* rec = record(item);
        if (item->Selected() && rec && !rec->parentEntry)
            item->setCut(true);
    }
}

bool TDadShellList::InvokeVerb(const QByteArray& given) {
    if (OnInvokeVerb)
        OnInvokeVerb(this, given, SelectedFiles().strings());
    const QByteArray verb = given.toLower();
    if (SelCount() == 0)
        return false;
    if (SelCount() == 1) {
        const TDadShellListItem* rec = record(Selected());
        if (rec && rec->parentEntry) {
            // Only "default" means something on the parent entry: going up.
            if (verb == "default")
                GoUp();
            return true;
        }
    }
    prepareRename();
    QStringList names;
    if (verb == "delete") {
        const QString folder = Path();
        for (const QString& name : SelectedFiles().strings())
            names.append(folder + name);
    } else if (verb == "paste") {
        names = clipboardFileNames();
    }

    bool result = false;
    if (SelCount() == 1) {
        const TDadShellListItem* rec = record(Selected());
        if (!rec || !rec->idList)
            return false;
        m_browser.SetObjectIDList(rec->idList);
        if (verb != "default" && verb != "open") {
            result = m_browser.ExecuteVerb(given);
        } else if (m_browser.IsFolder()) {
            m_browser.EnterFolder();
            folderChanged();
            FullRefresh();
            return true;
        } else if (const QString target = m_browser.IsLink() ? m_browser.LinkTarget() : QString();
                   !target.isEmpty() && existingDirectory(target)) {
            // A shortcut to a folder shows the folder here, not in a window.
            m_browser.setFolder(target);
            folderChanged();
            FullRefresh();
            return true;
        } else {
            result = m_browser.ExecuteVerb(given);
        }
    } else {
        m_browser.MultiObjects().append(SelectedFiles().strings());
        result = m_browser.ExecuteVerb(given);
    }

    if (result) {
        if (verb == "delete") {
            ReportOperation(opRemoveSelected | opLeaveFolder, names, QString());
            if (!AutomaticRefresh())
                restartRefreshTimer();
        } else if (verb == "paste" && !names.isEmpty()) {
            ReportOperation(pasteCode(names), names, Path());
        } else if (verb == "cut") {
            markCut();
        }
    }
    return result;
}

bool TDadShellList::PasteIntoFolder(const QByteArray& verb) {
    const QStringList names = clipboardFileNames();
    bool result = false;
    {
        // A browser of the parent with the shown folder as its object: the
        // verb acts on the folder itself, whatever is selected.
        TShellBrowser browser;
        browser.SelectIDList(FolderIdList());
        browser.setShowErrorMessages(ShowErrorMessages());
        result = browser.ExecuteVerb(verb);
    }
    if (result && verb.compare("paste", Qt::CaseInsensitive) == 0 && !names.isEmpty())
        ReportOperation(pasteCode(names), names, Path());
    restartRefreshTimer();
    return result;
}

QString TDadShellList::ShowShellContextMenu(QPoint screenPoint) {
    const QStringList selected = SelectedFiles().strings();
    m_browser.MultiObjects().append(selected);
    if (m_browser.MultiObjects().isEmpty())
        return {};
    prepareRename();
    const QStringList clipboard = clipboardFileNames();
    QStringList paths;
    const QString folder = Path();
    for (const QString& name : selected)
        paths.append(folder + name);

    m_browser.setReadOnly(ReadOnly());
    m_browser.setShowContextMenuOnTop(ShowContextMenuOnTop());
    QByteArray chosen;
    try {
        chosen = m_browser.ShowContextMenu(screenPoint, PopupMenu());
    } catch (const EShellBrowserError&) {
        m_browser.MultiObjects().clear();
        Refresh();
        return {};
    }
    const QByteArray verb = chosen.toLower();
    if (verb == "delete") {
        ReportOperation(opRemoveSelected | opLeaveFolder, paths, QString());
    } else if (verb == "undelete") {
        restartRefreshTimer();
    } else if (verb == "paste" && !clipboard.isEmpty()) {
        // Pasted onto a selected folder: that folder is the destination.
        const TListItem* item = Selected();
        ReportOperation(pasteCode(clipboard), clipboard,
                        folder + (item ? item->Caption() : QString()));
    } else if (verb == "cut") {
        markCut();
    }
    return QString::fromLatin1(chosen);
}

// ---- Keys --------------------------------------------------------------------

void TDadShellList::KeyDownStage(ui::TVirtualKey& key, ui::TShiftState shift) {
    if (IsEditing())
        return;
    const bool ctrl = shift & ui::ssCtrl;
    switch (key) {
    case ui::VK_RETURN:
        InvokeVerb(shift & ui::ssAlt ? "properties" : "default");
        key = 0;
        break;
    case ui::VK_DELETE:
        if (!ReadOnly())
            InvokeVerb("delete");
        break;
    case 'A':
        if (ctrl) {
            SelectAll();
            key = 0;
        }
        break;
    case 'C':
        if (ctrl) {
            InvokeVerb("copy");
            key = 0;
        }
        break;
    case 'V':
        if (ctrl && !ReadOnly()) {
            PasteIntoFolder("paste");
            key = 0;
        }
        break;
    case 'X':
        if (ctrl && !ReadOnly()) {
            InvokeVerb("cut");
            key = 0;
        }
        break;
    case ui::VK_F2:
        if (SelCount() > 0)
            InvokeVerb("rename");
        break;
    case ui::VK_SPACE:
        // A Space put in place of another key (F5, Alt+F1, Alt+F2) never
        // gets here: only a typed Space checks or unchecks.
        if (m_shellLink && m_checkboxes && Selected())
            ToggleCheck(Selected());
        break;
    case ui::VK_F5:
        FullRefresh();
        if (m_shellLink)
            m_shellLink->FullRefreshOthers(this);
        break;
    case ui::VK_F10:
        if ((shift & ui::ssShift) && ShellContextMenu() && Selected())
            ShowShellContextMenu(selectionCorner(Selected()));
        break;
    default:
        break;
    }
}

void TDadShellList::KeyPressStage(QChar& key) {
    if (IsEditing() || key != QChar(8))
        return;
    if (allowsGoingUp())
        GoUp();
    key = QChar();
}

QPoint TDadShellList::selectionCorner(TListItem* item) {
    // In the report view the row runs under every column, past the visible
    // part: the menu belongs beside what the user sees of the item.
    QRect bounds = item->DisplayRect(ui::TDisplayCode::drSelectBounds);
    if (const QRect visible = bounds.intersected(rect()); !visible.isEmpty())
        bounds = visible;
    return mapToGlobal(bounds.bottomRight());
}

void TDadShellList::ContextMenuStage(bool fromKeyboard, QPoint at) {
    TListItem* item = nullptr;
    QPoint point(1, 1);
    if (fromKeyboard) {
        item = Selected();
        if (item)
            point = selectionCorner(item);
    } else {
        item = GetItemAt(at.x(), at.y());
        point = mapToGlobal(at);
    }
    if (!item) {
        if (m_backgroundPopupMenu)
            m_backgroundPopupMenu->Popup(point.x(), point.y());
    } else if (ShellContextMenu()) {
        ShowShellContextMenu(point);
    } else if (m_popupMenu) {
        m_popupMenu->Popup(point.x(), point.y());
    }
}

void TDadShellList::DblClickStage(QPoint at) {
    // Only on the selected item: a double-click that changed the selection
    // to nothing, or onto another item, opens nothing.
    TListItem* item = GetItemAt(at.x(), at.y());
    if (item && item == Selected())
        InvokeVerb("default");
}

void TDadShellList::InfoTipStage(TListItem* item, QString& tip) {
    const TDadShellListItem* rec = record(item);
    if (!rec || rec->parentEntry || !rec->idList)
        return;
    m_browser.SetObjectIDList(rec->idList);
    tip = m_browser.InfoTip(false);
    ui::TListView::InfoTipStage(item, tip);
}

// ---- Renaming in place -----------------------------------------------------------

bool TDadShellList::CanEdit(TListItem* item) {
    const TDadShellListItem* rec = record(item);
    if (!rec || rec->parentEntry || !rec->idList)
        return false;
    m_browser.SetObjectIDList(rec->idList);
    return m_browser.CanRename();
}

void TDadShellList::Edited(TListItem* item, QString& text) {
    TDadShellListItem* rec = record(item);
    if (!rec || rec->parentEntry || !rec->idList) {
        ui::TListView::Edited(item, text);
        return;
    }
    m_browser.SetObjectIDList(rec->idList);
    const QString oldCaption = item->Caption();
    ui::TListView::Edited(item, text);
    if (!IsEditing())
        return; // OnEdited removed the item
    const QString oldPath = ItemPath(item);
    QString name = item->Caption();
    m_browser.RenameObject(name);
    IdList renamed = m_browser.GetObjectIDList();
    if (!renamed || sameIdList(renamed, rec->idList)) {
        // Refused (or the same name): the item stays as it was.
        item->setCaption(oldCaption);
        return;
    }
    rec->idList = std::move(renamed);
    rec->nameRanked = false;
    rec->path.reset();
    item->setCaption(name);
    ReportOperation(opRename, QStringList{oldPath}, ItemPath(item));
    if (ViewStyle() == ui::TViewStyle::vsIcon) {
        // The icon view places the items by name: read the folder again, once
        // the editor has closed.
        QTimer::singleShot(0, this, [this] { ui::guarded([this] { FullRefresh(); }); });
    }
}
