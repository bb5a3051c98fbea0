#pragma once
// The info tip of an item, as the shell shows it when the mouse rests on the
// item: its type, size and modification date in German, from the item's bytes.

#include "platform/namespace/UiObjects.h"

namespace shellns {

class ItemInfoTip : public IQueryInfo {
public:
    explicit ItemInfoTip(IdListSpan item) : m_item(IdList::copyOf(item)) {}
    HRESULT GetInfoTip(DWORD flags, char16_t** tip) override;

    // The text itself: "Typ: Textdokument\nGröße: 1,2 KB\nÄnderungsdatum: 12.12.2026 19:13".
    static QString tipText(IdListSpan item);

private:
    IdList m_item;
};

} // namespace shellns
