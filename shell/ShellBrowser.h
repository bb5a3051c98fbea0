#pragma once
// The folder browser: one current folder of the shell namespace and, within
// it, one current object. Callers set the folder, then name one object or walk
// all objects with NextObject, and after each step read what they need.

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/ShellTypes.h"
#include "platform/rtl/Component.h"
#include "shell/IdListUtils.h"
#include "shell/ShellBrowserError.h"
#include "shell/ShellFolderKinds.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace shellns {
class IContextMenu;
class IContextMenu2;
} // namespace shellns
namespace ui {
struct MenuData;
class TMessageWindow;
class TPopupMenu;
} // namespace ui

class TShellBrowser;
using TNotifyEvent = std::function<void(TShellBrowser* sender)>;
// A verb about to be carried out (chosen in a context menu, or given to
// ExecuteVerb); `execute` is true on entry, and a handler that clears it keeps
// the verb from running.
using TOnContextMenuSelectEvent =
    std::function<void(TShellBrowser* sender, const QByteArray& command, bool& execute)>;

class TShellBrowser : public rtl::TComponent {
public:
    explicit TShellBrowser(rtl::TComponent* owner = nullptr);
    ~TShellBrowser() override;

    void Loaded() override;
    // For a browser created at run time: from now on the owner's window is used.
    void markLoaded();

    // Properties.
    QString Filter() const;
    void setFilter(const QString& value);
    QString Folder();
    void setFolder(const QString& path);
    QString ObjectName() { return GetObjectName(); }
    void setObjectName(const QString& value);
    bool FileSystemOnly() const { return m_fileSystemOnly; }
    void setFileSystemOnly(bool value) { m_fileSystemOnly = value; }
    TFileNames& MultiObjects() { return m_multiObjects; }
    bool ShowErrorMessages() const { return m_showErrorMessages; }
    void setShowErrorMessages(bool value) { m_showErrorMessages = value; }
    bool ShowContextMenuOnTop() const { return m_showContextMenuOnTop; }
    void setShowContextMenuOnTop(bool value) { m_showContextMenuOnTop = value; }
    TDadShellFolder SpecialFolder();
    void setSpecialFolder(TDadShellFolder value);
    QString Version() const;
    void setVersion(const QString&) {}
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    TNotifyEvent OnRename;
    TOnContextMenuSelectEvent OnContextMenuSelect;

    // The current folder and object.
    void SetFolderIDList(IdListSpan list);
    IdList GetFolderIDList() const;
    void SetObjectIDList(IdListSpan item);
    IdList GetObjectIDList() const;
    IdListSpan AbsoluteObjectIDList();
    void SelectIDList(IdListSpan list);
    bool GoToParent();
    bool EnterFolder();
    bool NextObject();
    // Opens the folder's enumeration now, unless one is open, so that a folder
    // that reads ahead works while the caller does other things; the next
    // NextObject continues it.
    void StartEnumeration();

    // Questions about the current object.
    QString GetObjectName();
    QString DisplayName();
    QString GetNetworkName();
    kernel::DWORD HasAttributes(kernel::DWORD mask);
    bool IsFolder();
    bool IsLink() { return HasAttributes(shellns::SFGAO_LINK) != 0; }
    bool IsHidden() { return HasAttributes(shellns::SFGAO_HIDDEN) != 0; }
    bool CanRename() { return HasAttributes(shellns::SFGAO_CANRENAME) != 0; }
    bool IsFileFolder();
    TDadShellFolder ObjectSpecialFolder();
    QString LinkTarget();
    QString InfoTip(bool slowTip);
    int SystemImageIndex();
    int OverlayIndex();
    QImage ExtractThumbnail(int width, int height);
    bool ObjectFindData();
    // The last-write time as days since 30.12.1899 (no conversion to local time); 0 when unknown.
    double ObjectLastWriteTime();
    bool HasDetails();
    QString GetDetailsText(int column, bool header);
    void GetColumnInfo(int column, rtl::TAlignment& alignment, int& width);
    void RenameObject(QString& name);
    kernel::HWND OwnerWindow() const;

    // Verbs and context menus. Each acts on the objects named in
    // MultiObjects, or on the current object when it is empty, and empties
    // MultiObjects when it finishes, also on errors.
    // An object of the folder for the target set (context menu, data object,
    // info tip); none on failure, with the code as the thread's last error.
    com::ComPtr<com::IUnknown> GetUIObject(shellns::REFIID riid);
    // Shows the shell's context menu merged with the application's menu (or
    // none) at a screen point; the verb carried out, empty when nothing was.
    QByteArray ShowContextMenu(QPoint screenPoint, ui::TPopupMenu* applicationMenu);
    // Carries out a verb without a menu; an empty verb is the default action.
    bool ExecuteVerb(const QByteArray& verb);

    // The folder's own id list, without a copy: handing it back to
    // SetFolderIDList restarts the enumeration.
    IdListSpan folderIdListView() const { return m_folderIdList.view(); }

    // The folder interface, for the verbs and tests.
    shellns::IShellFolder* folderInterface() const { return m_folder.get(); }

private:
    bool MatchesFilter();
    void takeObject(IdList item); // makes an item the object without copying it
    void dropEnumerator() { m_enumerator.reset(); }
    bool openEnumerator(); // false when the folder gives none
    void clearObject();
    bool currentFolderIsNetwork();
    QString verbTargetPath();
    bool handleMenuMessage(kernel::UINT message, std::uintptr_t wParam, std::intptr_t lParam);

    bool m_loaded = false;
    QString m_folderPath;
    IdList m_folderIdList;
    com::ComPtr<shellns::IShellFolder> m_folder;
    IdList m_objectIdList;
    IdList m_absoluteObjectIdList;
    com::ComPtr<shellns::IEnumIDList> m_enumerator;
    bool m_fileSystemOnly = false;
    TFileNames m_multiObjects;
    QStringList m_masks;
    com::ComPtr<shellns::IShellFolder2> m_folder2;
    com::ComPtr<shellns::IShellDetails> m_details;
    bool m_noDetails = false;
    kernel::WIN32_FIND_DATAW m_findData;
    bool m_readOnly = false;
    bool m_showErrorMessages = true;
    bool m_showContextMenuOnTop = false;
    std::optional<bool> m_folderIsNetwork; // known once asked, per folder
    // Held only while a context menu is open.
    com::ComPtr<shellns::IContextMenu2> m_contextMenu2;
    std::unique_ptr<ui::TPopupMenu> m_popupMenu;
    std::unique_ptr<ui::TMessageWindow> m_menuWindow;
    int m_applicationItemCount = 0;
    ui::MenuData* m_shownMenu = nullptr;
};
