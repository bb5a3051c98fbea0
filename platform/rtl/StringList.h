#pragma once
// A list of strings, each with an object slot, that reports its changes: for
// lists that other code watches (the selected names of a pane, the stored
// properties of a form storage).
//
// A sorted list keeps its strings in order (ignoring case unless CaseSensitive)
// and applies its Duplicates rule when a string is added: dupIgnore drops the
// new string, dupAccept keeps both, dupError raises EStringListError with
// "In der Stringliste sind Duplikate nicht erlaubt". An unsorted list accepts
// every string, as Duplicates only speaks of sorted lists.
//
// OnChanging runs before a change and OnChange after it; inside an update
// bracket (BeginUpdate ... EndUpdate) both are collected into one pair.

#include "platform/rtl/Exceptions.h"

#include <QList>
#include <QStringList>
#include <functional>

class QObject;

namespace rtl {

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// "In der Stringliste sind Duplikate nicht erlaubt"
QString duplicateStringText();

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    int Count() const { return static_cast<int>(m_strings.size()); }
    bool isEmpty() const { return m_strings.isEmpty(); }
    const QString& operator[](int index) const { return m_strings[index]; }
    const QStringList& strings() const { return m_strings; }

    // Adds at the end (at the sorted place in a sorted list); the index it
    // got, or -1 when a sorted list ignored a duplicate.
    int Add(const QString& text);
    int AddObject(const QString& text, QObject* object);
    void AddStrings(const QStringList& texts);
    // Inserting at a place is for unsorted lists; a sorted one raises.
    void Insert(int index, const QString& text);
    void InsertObject(int index, const QString& text, QObject* object);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Clear();
    // Replaces the content with one change report; the objects are dropped.
    void Assign(const QStringList& texts);

    // Changes a string in place (a sorted list raises: use Delete and Add).
    void Put(int index, const QString& text);
    QObject* Objects(int index) const;
    void PutObject(int index, QObject* object);

    // The first index of the text (by the list's case rule), -1 when none.
    int IndexOf(const QString& text) const;
    int IndexOfObject(const QObject* object) const;
    // In a sorted list: whether the text is there, and where it is or would
    // be inserted. Binary search.
    bool Find(const QString& text, int& index) const;

    bool Sorted() const { return m_sorted; }
    // Turning sorting on sorts the list (duplicates already there stay).
    void setSorted(bool sorted);
    void Sort();
    TDuplicates Duplicates() const { return m_duplicates; }
    void setDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive);

    // Inside a bracket changes are collected into one report at its end.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    // Changes the content without a report (for caches rebuilt by their
    // owner); the objects are dropped.
    QStringList& silentStrings();

    std::function<void()> OnChanging;
    std::function<void()> OnChange;

private:
    int compareStrings(const QString& a, const QString& b) const;
    void checkIndex(int index, int count) const;
    void insertItem(int index, const QString& text, QObject* object);
    void alignObjects() const;
    void changing();
    void changed();

    QStringList m_strings;
    mutable QList<QObject*> m_objects; // beside m_strings; made on first use
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    int m_updateCount = 0;
    bool m_changingReported = false;
    bool m_pending = false;
};

} // namespace rtl
