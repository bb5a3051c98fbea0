/*
 * Implements a string list that keeps an object slot beside each string and reports its changes.
 * The editing methods wrap each change in changing() and changed(). These call OnChanging and
 * OnChange at once, or inside an update bracket save them up for the last EndUpdate. silentStrings
 * skips both reports. After Assign or silentStrings, m_objects can be shorter than m_strings, so
 * methods that touch objects first call alignObjects to pad it with nulls. Sorted lists place new
 * strings through Find's binary search and refuse Insert and Put.
 */
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <numeric>

namespace rtl {

QString duplicateStringText() {
    return QStringLiteral("In der Stringliste sind Duplikate nicht erlaubt");
}

// Find, IndexOf, Sort and Assign all order by this rule, so a change of m_caseSensitive has to
// re-sort a sorted list.
int TStringList::compareStrings(const QString& a, const QString& b) const {
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// count is an exclusive bound. With 3 items, Insert passes Count()+1 and accepts index 3 (append),
// while Delete rejects it.
void TStringList::checkIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw EStringListError(
            QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

void TStringList::alignObjects() const {
    // The objects follow the strings; a list changed through silentStrings()
    // or Assign() has none.
    if (m_objects.size() != m_strings.size())
        m_objects.resize(m_strings.size(), nullptr);
}

void TStringList::insertItem(int index, const QString& text, QObject* object) {
    // Aligning first makes the object go in at the same index as its string.
    alignObjects();
    changing();
    m_strings.insert(index, text);
    m_objects.insert(index, object);
    changed();
}

int TStringList::Add(const QString& text) {
    return AddObject(text, nullptr);
}

int TStringList::AddObject(const QString& text, QObject* object) {
    // An unsorted list keeps index = Count() and appends. In a sorted list Find replaces it with
    // the first equal place or the insertion place. For example, adding "b" to ["a","c"] gives
    // index 1.
    int index = Count();
    if (m_sorted && Find(text, index)) {
        switch (m_duplicates) {
        case TDuplicates::dupIgnore:
            return -1;
        case TDuplicates::dupError:
            throw EStringListError(duplicateStringText());
        case TDuplicates::dupAccept:
            break;
        }
    }
    insertItem(index, text, object);
    return index;
}

// The bracket turns the many Adds into one report pair. The catch closes the bracket when an Add
// raises (dupError), so the count does not stay raised and the saved OnChange still fires before
// the rethrow.
void TStringList::AddStrings(const QStringList& texts) {
    if (texts.isEmpty())
        return;
    BeginUpdate();
    try {
        for (const QString& text : texts)
            Add(text);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::Insert(int index, const QString& text) {
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, const QString& text, QObject* object) {
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation für sortierte Listen nicht zulässig"));
    checkIndex(index, Count() + 1);
    insertItem(index, text, object);
}

void TStringList::Delete(int index) {
    checkIndex(index, Count());
    alignObjects();
    changing();
    m_strings.removeAt(index);
    m_objects.removeAt(index);
    changed();
}

void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1, Count());
    checkIndex(index2, Count());
    alignObjects();
    changing();
    m_strings.swapItemsAt(index1, index2);
    m_objects.swapItemsAt(index1, index2);
    changed();
}

void TStringList::Clear() {
    // An empty list sends no reports.
    if (m_strings.isEmpty())
        return;
    changing();
    m_strings.clear();
    m_objects.clear();
    changed();
}

// The Duplicates rule is not applied here. A sorted list gets a stable sort, and duplicates in
// texts stay.
void TStringList::Assign(const QStringList& texts) {
    changing();
    m_strings = texts;
    m_objects.clear();
    if (m_sorted)
        std::stable_sort(
            m_strings.begin(), m_strings.end(),
            [this](const QString& a, const QString& b) { return compareStrings(a, b) < 0; });
    changed();
}

void TStringList::Put(int index, const QString& text) {
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation für sortierte Listen nicht zulässig"));
    checkIndex(index, Count());
    changing();
    m_strings[index] = text;
    changed();
}

QObject* TStringList::Objects(int index) const {
    checkIndex(index, Count());
    alignObjects();
    return m_objects[index];
}

void TStringList::PutObject(int index, QObject* object) {
    checkIndex(index, Count());
    alignObjects();
    changing();
    m_objects[index] = object;
    changed();
}

// In a sorted list Find gives the lower bound, so the first of equal strings is found here too.
int TStringList::IndexOf(const QString& text) const {
    if (m_sorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (compareStrings(m_strings[i], text) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const QObject* object) const {
    alignObjects();
    const qsizetype index = m_objects.indexOf(object);
    return static_cast<int>(index);
}

// Binary search for the lower bound. For ["a","b","b","d"] and "b": middle 2 makes high 2, middle
// 1 makes high 1, and middle 0 ("a" < "b") makes low 1, so the result is index 1 and true.
bool TStringList::Find(const QString& text, int& index) const {
    // The first of equal strings, so dupAccept adds a new twin before the old ones.
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (compareStrings(m_strings[middle], text) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < Count() && compareStrings(m_strings[low], text) == 0;
}

// Sorts a permutation of indices, so strings and objects move together and equal strings keep
// their order. An unchanged permutation returns without any report.
void TStringList::Sort() {
    alignObjects();
    std::vector<int> order(m_strings.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return compareStrings(m_strings[a], m_strings[b]) < 0;
    });
    if (std::is_sorted(order.begin(), order.end()))
        return;
    changing();
    QStringList strings;
    QList<QObject*> objects;
    for (const int i : order) {
        strings.append(m_strings[i]);
        objects.append(m_objects[i]);
    }
    m_strings = std::move(strings);
    m_objects = std::move(objects);
    changed();
}

// Sort runs before the flag is set. Turning sorting off only clears the flag and leaves the order
// as it is.
void TStringList::setSorted(bool sorted) {
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::setCaseSensitive(bool caseSensitive) {
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

// The caller edits the returned list directly. No report is sent, and the objects are dropped.
QStringList& TStringList::silentStrings() {
    m_objects.clear();
    return m_strings;
}

// An EndUpdate at depth zero does nothing. The outermost one resets m_changingReported, so the
// next bracket reports OnChanging again, and it fires one OnChange if any change happened inside.
void TStringList::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0) {
        m_changingReported = false;
        if (m_pending) {
            m_pending = false;
            changed();
        }
    }
}

void TStringList::changing() {
    // Inside a bracket only the first change fires OnChanging.
    if (m_updateCount > 0) {
        if (m_changingReported)
            return;
        m_changingReported = true;
    }
    if (OnChanging)
        OnChanging();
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
