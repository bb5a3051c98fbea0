#pragma once
// The shell link: joins shell controls so that they follow each other's
// folder and single selection, refresh each other after file operations, and
// share one check-box selection list.

#include "platform/namespace/IdList.h"
#include "shell/DadSelectionList.h"
#include "work/DadBaseComponent.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDadShellLink;

// What a link asks of its members.
class IDadShellControl {
public:
    virtual void setShellLink(TDadShellLink* link) = 0;
    virtual TDadShellLink* ShellLink() const = 0;
    virtual void ChangeFolder(shellns::IdListSpan folder) = 0;
    virtual int ChangeFolderAndSelect(shellns::IdListSpan folder, shellns::IdListSpan item) = 0;
    virtual void SelectAll() = 0;
    virtual void FullRefresh() = 0;
    virtual void Refresh() = 0;
    virtual bool GoUp() = 0;

protected:
    ~IDadShellControl() = default;
};

class TDadShellLink : public TDadBaseComponent, public IDadSelectionListOwner {
public:
    using TNotifyEvent = std::function<void(TDadShellLink* sender)>;

    explicit TDadShellLink(rtl::TComponent* owner = nullptr);
    ~TDadShellLink() override;

    void AddControl(IDadShellControl* member);
    void RemoveControl(IDadShellControl* member);
    const std::vector<IDadShellControl*>& Controls() const { return m_members; }

    // Broadcasts to every member but the sender, with the link switched off
    // meanwhile so that the members' own navigation does not come back.
    void FolderChanged(IDadShellControl* sender, shellns::IdListSpan folder);
    void ItemSelected(IDadShellControl* sender, shellns::IdListSpan folder,
                      shellns::IdListSpan item);
    void FullRefreshOthers(IDadShellControl* sender);
    // With no sender, every member refreshes.
    void RefreshOthers(IDadShellControl* sender);
    void RefreshAll() override { RefreshOthers(nullptr); }

    // The check-box selection list, owned by the link from its creation; tests
    // may put another in its place.
    TDadSelectionList* SelectionList() const { return m_selectionList.get(); }
    void setSelectionList(std::unique_ptr<TDadSelectionList> list);

    bool AllowGoingUp() const { return m_allowGoingUp; }
    void setAllowGoingUp(bool value) { m_allowGoingUp = value; }

    QString Version() const { return QStringLiteral("TDadShellLink V5.4"); }
    void setVersion(const QString&) {}

    TNotifyEvent OnChange;

private:
    template <typename Call> void broadcast(IDadShellControl* sender, const Call& call);

    // Each member leaves the link when it is destroyed, so none dangles here.
    std::vector<IDadShellControl*> m_members;
    std::unique_ptr<TDadSelectionList> m_selectionList;
    bool m_allowGoingUp = true;
};
