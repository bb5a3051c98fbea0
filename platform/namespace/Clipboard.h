#pragma once
// The clipboard for file lists: what a copy or cut puts there and what a
// paste reads, shared with other programs through the system clipboard
// (Qt's, on the GUI thread). Off the GUI thread, or without a GUI
// application, the clipboard cannot be opened.

#include "platform/namespace/DataObject.h"

namespace shellns {

// Puts a file list on the clipboard (in every format); none clears it.
HRESULT OleSetClipboard(FileListDataObject* data);
// The file list the clipboard holds now, from this program or any other;
// S_FALSE and none when it holds no local files.
HRESULT OleGetClipboard(com::ComPtr<FileListDataObject>* result);
// Whether the clipboard holds files (what "Einfügen" is offered for).
bool clipboardHoldsFiles();
// After a cut list was pasted: empties the clipboard when it still holds that list.
void clearClipboardAfterPaste(const FileListDataObject& pasted);

} // namespace shellns
