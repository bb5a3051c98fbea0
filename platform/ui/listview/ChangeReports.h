#pragma once
// The change reports of the list-view control (private to platform/ui):
// OnChange calls, the batch of state changes Qt makes while it handles one
// user input (reported once per item when Qt's handling returns), and the
// lifetime of items that leave the array while a report about them runs.
//
// A handler may delete items. An item that goes is blanked in every list
// being reported, dropped from the batch, and, while its own OnDeletion
// runs, kept alive until that report has returned.

#include "platform/ui/ListView.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace ui::listview {

class ChangeReports {
public:
    explicit ChangeReports(TListView* control) : m_control(control) {}

    // OnChange for one item, or for each of a list in order; an item deleted
    // by an earlier handler in the list is skipped.
    void reportOne(TListItem* item, TItemChange change);
    void report(std::vector<TListItem*> items, TItemChange change);

    // State changes Qt made: reported at once, inside the exception guard,
    // or, inside Qt's handling of user input, once per item when it returns.
    void collect(const std::vector<TListItem*>& changed);
    // Runs Qt's handling of user input and reports its batch afterwards.
    void userAction(const std::function<void()>& action);

    // An item leaves the array: no report names it any more.
    void forget(TListItem* item);
    void forgetAll();

    // OnDeletion of an item is running; an item removed meanwhile is kept
    // (dispose) until finishDeleting.
    bool isDeleting(const TListItem* item) const;
    void startDeleting(TListItem* item);
    void finishDeleting(TListItem* item);
    // Frees an item that left the array, unless its OnDeletion still runs.
    void dispose(std::unique_ptr<TListItem> item);

    // Empty when no batch waits outside Qt's handling of user input and no
    // item is kept past its OnDeletion, else what is wrong.
    QString checkConsistency() const;

private:
    void reportGuarded(std::vector<TListItem*> items);

    TListView* m_control;
    int m_userActions = 0;
    std::vector<TListItem*> m_pending;
    std::unordered_set<TListItem*> m_pendingSet;
    // Lists being reported: an item that goes is blanked in them.
    std::vector<std::vector<TListItem*>*> m_reporting;
    std::vector<TListItem*> m_deleting;
    std::vector<std::unique_ptr<TListItem>> m_kept;
};

} // namespace ui::listview
