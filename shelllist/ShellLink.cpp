/*
 * Joins shell controls through non-owning member pointers: folder and selection changes go to
 * every member but the sender, and refresh requests are passed on. The link is switched off while
 * a broadcast runs, so a member navigating in answer does not broadcast again.
 */
#include "shelllist/ShellLink.h"

#include <QScopeGuard>
#include <algorithm>

TDadShellLink::TDadShellLink(rtl::TComponent* owner)
    : TDadBaseComponent(owner), m_selectionList(std::make_unique<TDadSelectionList>(this)) {}

TDadShellLink::~TDadShellLink() {
    // Each member leaves by itself (RemoveControl), from the last to the first.
    while (!m_members.empty()) {
        IDadShellControl* member = m_members.back();
        member->setShellLink(nullptr);
        // Popped only while still last: a member that removed itself through RemoveControl has
        // already shrunk the list.
        if (!m_members.empty() && m_members.back() == member)
            m_members.pop_back(); // a member that did not leave is dropped all the same
    }
}

void TDadShellLink::AddControl(IDadShellControl* member) {
    // Null and duplicates are ignored, so each member is called once per broadcast.
    if (member && std::find(m_members.begin(), m_members.end(), member) == m_members.end())
        m_members.push_back(member);
}

void TDadShellLink::RemoveControl(IDadShellControl* member) {
    // Drops every occurrence; an absent member changes nothing.
    m_members.erase(std::remove(m_members.begin(), m_members.end(), member), m_members.end());
}

template <typename Call> void TDadShellLink::broadcast(IDadShellControl* sender, const Call& call) {
    if (!Enabled())
        return;
    setEnabled(false);
    {
        // Switches the link back on even if a member's call throws; OnChange is then skipped.
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        // A member may leave the link while it follows: walk a copy.
        const std::vector<IDadShellControl*> members = m_members;
        for (IDadShellControl* member : members) {
            // Checked against the live list: a member removed by an earlier member's call is
            // skipped.
            if (member != sender &&
                std::find(m_members.begin(), m_members.end(), member) != m_members.end())
                call(member);
        }
    }
    if (OnChange)
        OnChange(this);
}

void TDadShellLink::FolderChanged(IDadShellControl* sender, shellns::IdListSpan folder) {
    broadcast(sender, [folder](IDadShellControl* member) { member->ChangeFolder(folder); });
}

void TDadShellLink::ItemSelected(IDadShellControl* sender, shellns::IdListSpan folder,
                                 shellns::IdListSpan item) {
    broadcast(sender, [folder, item](IDadShellControl* member) {
        member->ChangeFolderAndSelect(folder, item);
    });
}

void TDadShellLink::FullRefreshOthers(IDadShellControl* sender) {
    // Unlike broadcast, the link stays on and members are not rechecked against the live list.
    if (!Enabled())
        return;
    const std::vector<IDadShellControl*> members = m_members;
    for (IDadShellControl* member : members) {
        if (member != sender)
            member->FullRefresh();
    }
}

void TDadShellLink::RefreshOthers(IDadShellControl* sender) {
    if (!Enabled())
        return;
    const std::vector<IDadShellControl*> members = m_members;
    for (IDadShellControl* member : members) {
        if (member != sender)
            member->Refresh();
    }
}

void TDadShellLink::setSelectionList(std::unique_ptr<TDadSelectionList> list) {
    // The previous list is destroyed here.
    m_selectionList = std::move(list);
}
