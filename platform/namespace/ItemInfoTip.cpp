/*
 * Builds the German hover text for one item from its bytes and hands it to the shell through
 * IQueryInfo. tipText decodes the item and assembles the lines, and GetInfoTip wraps that text in
 * a STRRET string for the caller.
 */
#include "platform/namespace/ItemInfoTip.h"

#include "platform/namespace/DetailsColumns.h"
#include "platform/namespace/DetailsFormat.h"
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"

namespace shellns {

// Files and trash entries both decode to file fields, so they share the type, size and date lines.
// The size line is left out for folders, and a malformed item yields an empty text.
QString ItemInfoTip::tipText(IdListSpan item) {
    const std::optional<ItemKind> kind = itemKind(item);
    if (!kind)
        return {};
    QStringList lines;
    if (const std::optional<FileItemData> file = decodeFileLike(item)) {
        lines.append(QStringLiteral("Typ: ") +
                     fileTypeText(file->hostName, file->isFolder(), file->isLink()));
        if (!file->isFolder())
            lines.append(QStringLiteral("Größe: ") + formatCapacity(file->size));
        const QString date = formatFileTime(file->writeTime);
        if (!date.isEmpty())
            lines.append(QStringLiteral("Änderungsdatum: ") + date);
    } else if (*kind == ItemKind::Drive) {
        lines.append(QStringLiteral("Typ: ") + itemDetailText(item, kDriveColumnType));
        const QString free = itemDetailText(item, kDriveColumnFree);
        if (!free.isEmpty())
            lines.append(QStringLiteral("Freier Speicher: ") + free);
        const QString total = itemDetailText(item, kDriveColumnTotal);
        if (!total.isEmpty())
            lines.append(QStringLiteral("Gesamtgröße: ") + total);
    } else {
        lines.append(QStringLiteral("Typ: Systemordner"));
    }
    return lines.join(QLatin1Char('\n'));
}

// The out pointer is cleared first, so it is still null on each failure path. An empty text here
// means the item did not decode.
HRESULT ItemInfoTip::GetInfoTip(DWORD, char16_t** tip) {
    *tip = nullptr;
    const QString text = tipText(m_item);
    if (text.isEmpty())
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    STRRET strRet;
    if (!makeStrRet(text, &strRet))
        return com::E_OUTOFMEMORY;
    *tip = strRet.pOleStr;
    return com::S_OK;
}

} // namespace shellns
