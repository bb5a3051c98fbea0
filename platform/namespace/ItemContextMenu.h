#pragma once
// The context menus of the namespace's items and of a folder's background:
// the verbs, their German items and help texts, and what each verb does.
// Copy, move and delete go through the file-operation engine, the clipboard
// through Clipboard.h, the properties through the properties window.

#include "platform/namespace/UiObjects.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

namespace shellns {

class ItemContextMenu : public IContextMenu2 {
public:
    // `items`: relative id lists of the folder `folderAbsolute` (whose host
    // folder is `folderHostPath`, empty for virtual folders); no items: the
    // folder's background.
    ItemContextMenu(IdListSpan folderAbsolute, QByteArray folderHostPath,
                    std::span<const IdListSpan> items, bool folderWritable);

    HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                             UINT flags) override;
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) override;
    HRESULT GetCommandString(UINT idCmd, UINT type, QString* text, UINT cchMax) override;
    HRESULT HandleMenuMsg(UINT message, WPARAM wParam, std::intptr_t lParam) override;

    enum class Kind { Files, Background, TrashItems, Drives, Other };

private:
    std::vector<UINT> offeredCommands(UINT flags) const;
    HRESULT invoke(UINT offset, const CMINVOKECOMMANDINFO& info);
    std::optional<QByteArray> itemHostPath(const IdList& item) const;
    QList<QByteArray> itemHostPaths() const;
    HRESULT open(const CMINVOKECOMMANDINFO& info);
    HRESULT paste(const CMINVOKECOMMANDINFO& info);
    HRESULT makeLinks();
    HRESULT deleteItems(const CMINVOKECOMMANDINFO& info);
    HRESULT showProperties(const CMINVOKECOMMANDINFO& info);

    IdList m_folder;
    QByteArray m_folderHost;
    std::vector<IdList> m_items;
    bool m_writable;
    Kind m_kind;
    bool m_pasteTarget; // a folder of the file system, or the background of one
};

// The properties window of absolute id lists. Tests install their own
// presenter (empty: the window of platform/ui again).
using PropertiesPresenter =
    std::function<HRESULT(HWND owner, const std::vector<IdList>& absoluteItems)>;
void setPropertiesPresenterForTesting(PropertiesPresenter presenter);

} // namespace shellns
