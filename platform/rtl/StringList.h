#pragma once
// A list of strings that reports its changes, for lists that other code
// watches (the selected names of a pane, for example).

#include <QStringList>
#include <functional>

namespace rtl {

class TStringList {
public:
    int Count() const { return static_cast<int>(m_strings.size()); }
    bool isEmpty() const { return m_strings.isEmpty(); }
    const QString& operator[](int index) const { return m_strings[index]; }
    const QStringList& strings() const { return m_strings; }

    void Add(const QString& text);
    void AddStrings(const QStringList& texts);
    void Clear();
    // Replaces the content with one change report.
    void Assign(const QStringList& texts);
    // Inside a bracket changes are collected into one report at its end.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    // Changes the content without a report (for caches rebuilt by their owner).
    QStringList& silentStrings() { return m_strings; }

    std::function<void()> OnChange;

private:
    void changed();

    QStringList m_strings;
    int m_updateCount = 0;
    bool m_pending = false;
};

} // namespace rtl
