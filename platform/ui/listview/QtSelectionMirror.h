#pragma once
// The selection mirror over Qt's selection model (private to platform/ui).
// While the control changes Qt's selection, current index or rows itself,
// Qt's echo of those changes is ignored and the view does not scroll: every
// such change runs under a Quiet guard.

#include "platform/ui/ListViewModel.h"
#include "platform/ui/listview/SelectionState.h"

#include <QItemSelection>
#include <QItemSelectionModel>

namespace ui::listview {

// Counts the control's own changes of Qt's state that are running.
struct EchoLock {
    int mirroring = 0;  // Qt's selection signals are the control's own echo
    int scrollLock = 0; // the views keep their scroll position
};

class Quiet {
public:
    explicit Quiet(EchoLock& lock) : m_lock(lock) {
        ++m_lock.mirroring;
        ++m_lock.scrollLock;
    }
    ~Quiet() {
        --m_lock.mirroring;
        --m_lock.scrollLock;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    EchoLock& m_lock;
};

class QtSelectionMirror final : public SelectionMirror {
public:
    QtSelectionMirror(ListViewModel& model, QItemSelectionModel& selection, EchoLock& lock)
        : m_model(model), m_selection(selection), m_lock(lock) {}

    int knownRows() const override { return m_model.rowCount(); }
    void selectRows(const std::vector<int>& on, const std::vector<int>& off) override;
    void replaceRows(const std::vector<int>& rows) override;
    void clearRows() override;
    bool isRowSelected(int row) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;

    // The rows of a selection Qt reports; the caption column carries an
    // item's selection, so ranges right of it are left out.
    static std::vector<int> rowsOf(const QItemSelection& ranges);

private:
    // Whole rows, contiguous rows merged into one range.
    QItemSelection rowsSelection(std::vector<int> rows) const;

    ListViewModel& m_model;
    QItemSelectionModel& m_selection;
    EchoLock& m_lock;
};

} // namespace ui::listview
