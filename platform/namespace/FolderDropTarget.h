#pragma once
// The drop target of a file-system folder: what a drop of files there does,
// and doing it. With the left button a drop moves inside one file system and
// copies across; Ctrl copies, Shift moves, Ctrl+Shift makes shortcuts; the
// right button asks with a menu. Copies and moves run through the
// file-operation engine (progress, questions, cancel), shortcuts are
// symbolic links. A drop that would do nothing (into the folder the files
// are in, a folder into itself) and a folder the user may not write refuse
// with no effect.

#include "platform/namespace/UiObjects.h"

#include <QByteArray>
#include <QList>

namespace shellns {

class FolderDropTarget : public IDropTarget {
public:
    // `hostFolder`: the folder files are dropped into; `owner` parents the
    // windows of the operation and the drop menu.
    FolderDropTarget(QByteArray hostFolder, HWND owner);

    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

    const QByteArray& hostFolder() const { return m_folder; }

    // The effect of the left button with the modifiers of keyState, of the
    // effects the source allows: move on one file system, copy across.
    static DWORD leftButtonEffect(DWORD keyState, bool sameFileSystem, DWORD allowed);

private:
    // Reads the files of the data and what a drop of them here may do.
    void examine(IDataObject* data);
    DWORD effectFor(DWORD keyState, DWORD allowed) const;
    // The right button's menu; the chosen effect, none when cancelled.
    DWORD askDropMenu(DWORD defaultEffect, DWORD allowed, POINTL pt) const;
    HRESULT carryOut(DWORD effect, bool* done);

    QByteArray m_folder;
    HWND m_owner;
    QList<QByteArray> m_sources;
    bool m_writable = false;
    bool m_sameFileSystem = false;
    bool m_sameFolder = false; // every file is in this folder already
    bool m_intoItself = false; // a folder dropped into itself or its own sub-folder
    bool m_rightButton = false;
};

} // namespace shellns
