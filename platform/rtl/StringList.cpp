#include "platform/rtl/StringList.h"

namespace rtl {

void TStringList::Add(const QString& text) {
    m_strings.append(text);
    changed();
}

void TStringList::AddStrings(const QStringList& texts) {
    if (texts.isEmpty())
        return;
    m_strings.append(texts);
    changed();
}

void TStringList::Clear() {
    if (m_strings.isEmpty())
        return;
    m_strings.clear();
    changed();
}

void TStringList::Assign(const QStringList& texts) {
    m_strings = texts;
    changed();
}

void TStringList::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void TStringList::changed() {
    if (m_updateCount > 0) {
        m_pending = true;
        return;
    }
    if (OnChange)
        OnChange();
}

} // namespace rtl
