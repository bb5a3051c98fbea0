/*
 * Wraps Qt's clipboard for file-list data objects. Each call returns CLIPBRD_E_CANT_OPEN when
 * systemClipboard finds no GUI application or is called off that application's thread.
 */
#include "platform/namespace/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace shellns {

namespace {
constexpr HRESULT CLIPBRD_E_CANT_OPEN = static_cast<HRESULT>(0x800401D0);

QClipboard* systemClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}
} // namespace

HRESULT OleSetClipboard(FileListDataObject* data) {
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return CLIPBRD_E_CANT_OPEN;
    // QClipboard takes ownership of the mime data that toMimeData allocates.
    if (data)
        clipboard->setMimeData(data->toMimeData());
    else
        clipboard->clear();
    return com::S_OK;
}

HRESULT OleGetClipboard(com::ComPtr<FileListDataObject>* result) {
    *result = nullptr;
    // *result is cleared before any check, so every failure leaves it empty.
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return CLIPBRD_E_CANT_OPEN;
    *result = FileListDataObject::fromMimeData(clipboard->mimeData());
    return *result ? com::S_OK : com::S_FALSE;
}

bool clipboardHoldsFiles() {
    com::ComPtr<FileListDataObject> data;
    // Both S_FALSE (no local files) and a clipboard that cannot be opened count as no files.
    return OleGetClipboard(&data) == com::S_OK;
}

void clearClipboardAfterPaste(const FileListDataObject& pasted) {
    com::ComPtr<FileListDataObject> now;
    // Clears the clipboard only while it still holds a cut list with the same host paths in the
    // same order.
    if (OleGetClipboard(&now) != com::S_OK || !now->isCut() ||
        now->hostPaths() != pasted.hostPaths())
        return; // something else was put there meanwhile: leave it
    if (QClipboard* clipboard = systemClipboard())
        clipboard->clear();
}

} // namespace shellns
