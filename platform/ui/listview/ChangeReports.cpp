/*
 * Delivers OnChange reports for the list-view control and keeps alive items that are removed while
 * their own OnDeletion runs. While userAction's depth counter is above zero, collected state
 * changes wait in m_pending, deduplicated through m_pendingSet, and they are reported when the
 * outermost action returns. Lists being reported are registered by address in m_reporting, so
 * forget and forgetAll can blank an item before the report loop reaches it.
 */
#include "platform/ui/listview/ChangeReports.h"

#include "platform/ui/Guard.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>

namespace ui::listview {

void ChangeReports::reportOne(TListItem* item, TItemChange change) {
    if (const auto handler = m_control->OnChange)
        handler(m_control, item, change);
}

// The list is taken by value, so the registered list is this call's own copy for forget to edit.
// The scope guard unregisters it even when a handler throws.
void ChangeReports::report(std::vector<TListItem*> items, TItemChange change) {
    const auto handler = m_control->OnChange;
    if (!handler)
        return;
    m_reporting.push_back(&items);
    const auto unregister = qScopeGuard(
        [&] { m_reporting.erase(std::find(m_reporting.begin(), m_reporting.end(), &items)); });
    // The loop uses indexes because entries may be nulled during it; null entries are skipped.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (TListItem* item = items[i])
            handler(m_control, item, change);
    }
}

void ChangeReports::reportGuarded(std::vector<TListItem*> items) {
    guarded([&] { report(std::move(items), TItemChange::ctState); });
}

void ChangeReports::collect(const std::vector<TListItem*>& changed) {
    if (changed.empty())
        return;
    if (m_userActions == 0) {
        reportGuarded(changed);
        return;
    }
    for (TListItem* item : changed) {
        // Only an item's first change joins the batch, in first-change order. For example, changes
        // [a,b] and then [b,c] give the batch a,b,c.
        if (m_pendingSet.insert(item).second)
            m_pending.push_back(item);
    }
}

void ChangeReports::userAction(const std::function<void()>& action) {
    {
        // The depth is restored even if the action throws. Nested calls leave the batch to the
        // outermost call.
        const QScopedValueRollback inside(m_userActions, m_userActions + 1);
        action();
    }
    if (m_userActions == 0 && !m_pending.empty()) {
        std::vector<TListItem*> batch;
        // The batch is moved out before reporting, so m_pending is empty while the handlers run.
        batch.swap(m_pending);
        m_pendingSet.clear();
        reportGuarded(std::move(batch));
    }
}

void ChangeReports::forget(TListItem* item) {
    // An item is nulled rather than erased, so m_pending never gets shorter than m_pendingSet.
    if (m_pendingSet.erase(item))
        std::replace(m_pending.begin(), m_pending.end(), item, static_cast<TListItem*>(nullptr));
    for (std::vector<TListItem*>* list : m_reporting)
        std::replace(list->begin(), list->end(), item, static_cast<TListItem*>(nullptr));
}

void ChangeReports::forgetAll() {
    m_pending.clear();
    m_pendingSet.clear();
    for (std::vector<TListItem*>* list : m_reporting)
        std::fill(list->begin(), list->end(), nullptr);
}

bool ChangeReports::isDeleting(const TListItem* item) const {
    return std::find(m_deleting.begin(), m_deleting.end(), item) != m_deleting.end();
}

void ChangeReports::startDeleting(TListItem* item) {
    m_deleting.push_back(item);
}

void ChangeReports::finishDeleting(TListItem* item) {
    // The item must be in m_deleting. If it was kept, erasing it from m_kept frees it.
    m_deleting.erase(std::find(m_deleting.begin(), m_deleting.end(), item));
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                   [item](const auto& owned) { return owned.get() == item; });
    if (kept != m_kept.end())
        m_kept.erase(kept);
}

// An item not being deleted is freed when the unique_ptr goes out of scope on return.
void ChangeReports::dispose(std::unique_ptr<TListItem> item) {
    if (isDeleting(item.get()))
        m_kept.push_back(std::move(item));
}

QString ChangeReports::checkConsistency() const {
    if (m_userActions == 0 && !m_pending.empty())
        return QStringLiteral("%1 state changes wait outside Qt's input handling")
            .arg(m_pending.size());
    // Nulled entries keep the sizes equal, so a shorter vector means items were lost.
    if (m_pending.size() < m_pendingSet.size())
        return QStringLiteral("the batch of state changes lost items");
    for (const auto& kept : m_kept) {
        if (!isDeleting(kept.get()))
            return QStringLiteral("a deleted item is kept after its OnDeletion returned");
    }
    return {};
}

} // namespace ui::listview
