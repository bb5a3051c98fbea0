#pragma once
// The shell change notifier: registers with the change service for folders,
// receives its reports in a hidden window on the GUI thread, drops a report
// that repeats the last one within 2500 ms, and passes each change on to the
// `Receiver` (at once) and to `OnChange` (later, on the GUI thread).

#include "platform/changes/ShellChangeNotify.h"
#include "platform/namespace/IdList.h"
#include "platform/rtl/StringList.h"
#include "work/DadBaseComponent.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class TMessageWindow;
}

enum TNotificationEvent {
    neAssociationChange,
    neAttributesChange,
    neFileChange,
    neFileCreate,
    neFileDelete,
    neFileRename,
    neDriveAdd,
    neDriveRemove,
    neShellDriveAdd,
    neDriveSpaceChange,
    neMediaInsert,
    neMediaRemove,
    neFolderCreate,
    neFolderDelete,
    neFolderRename,
    neFolderUpdate,
    neNetShare,
    neNetUnShare,
    neServerDisconnect,
    neImageListChange,
    neUnknown,
};

// A set of TNotificationEvent: bit n stands for value n.
using TNotificationEvents = std::uint32_t;
constexpr TNotificationEvents notificationEvents(std::initializer_list<TNotificationEvent> events) {
    TNotificationEvents set = 0;
    for (TNotificationEvent e : events)
        set |= TNotificationEvents(1) << e;
    return set;
}
// The twenty kinds of change but neUnknown.
inline constexpr TNotificationEvents kAllNotificationEvents = 0xFFFFF;
// What a list view watches: changes of items, folders, drives, media and shares.
inline constexpr TNotificationEvents kListNotificationEvents = notificationEvents(
    {neFileChange, neFileCreate, neFileDelete, neFileRename, neDriveAdd, neDriveRemove,
     neShellDriveAdd, neMediaInsert, neMediaRemove, neFolderCreate, neFolderDelete, neFolderRename,
     neFolderUpdate, neNetShare, neNetUnShare});
static_assert(kListNotificationEvents == 261628);
// The message the change service sends to the hidden window.
inline constexpr kernel::UINT kChangeNotifyMessage = 2011;

// The shell event a TNotificationEvent stands for (neUnknown: all events).
changes::LONG shellEventOf(TNotificationEvent event);
// The TNotificationEvent of a shell event code (neUnknown when none matches exactly).
TNotificationEvent notificationEventOf(kernel::DWORD code);

class TDadShellChangeNotifier : public TDadBaseComponent {
public:
    using TDadShellNotifierEvent =
        std::function<void(rtl::TComponent* Sender, TNotificationEvent Event, const QString& path1,
                           const QString& path2)>;
    // Called for every accepted report with its two raw items (valid during the call).
    using TReceiver =
        std::function<void(TDadShellChangeNotifier* notifier, TNotificationEvent event,
                           shellns::IdListSpan item1, shellns::IdListSpan item2)>;

    explicit TDadShellChangeNotifier(rtl::TComponent* owner = nullptr);
    ~TDadShellChangeNotifier() override;

    // Paths to watch, sorted, duplicates ignored; each entry's object slot
    // holds its registration id (0 = not registered).
    rtl::TStringList& Directories() { return m_directories; }
    void setDirectories(const QStringList& paths);
    // The registration id of a Directories entry.
    changes::ULONG directoryId(int index) const;

    bool Recursive() const { return m_recursive; }
    void setRecursive(bool value);
    TNotificationEvents EventFilter() const { return m_eventFilter; }
    void setEventFilter(TNotificationEvents value);
    bool Watching() const { return m_watching; }
    shellns::IdListSpan WatchedFolder() const { return m_watchedFolder.view(); }
    changes::ULONG WatchedFolderId() const { return m_watchedFolderId; }

    // Watches the folder a list view shows (after each full refresh).
    void WatchFolder(shellns::IdListSpan folder);
    void StartWatching();
    void StopWatching();
    // Registers one folder with the change service; the id, or 0.
    changes::ULONG Register(shellns::IdListSpan folder, bool recursive);

    // The hidden window the reports arrive at.
    ui::TMessageWindow& hiddenWindow() { return *m_window; }

    TDadShellNotifierEvent OnChange;
    TReceiver Receiver;

    // Tests replace the tick count of the duplicate rule (empty: the real one).
    static void setTickCountForTesting(std::function<kernel::DWORD()> tickCount);

protected:
    void SetEnabled(bool value) override;

private:
    void DirectoriesChanging();
    void DirectoriesChanged();
    bool receive(kernel::UINT message, std::uintptr_t wParam, std::intptr_t lParam);
    void deliverOnChange(TNotificationEvent event, const QString& path1, const QString& path2);

    rtl::TStringList m_directories;
    shellns::IdList m_lastItem;
    kernel::DWORD m_lastCode = 0;
    std::unique_ptr<ui::TMessageWindow> m_window;
    kernel::DWORD m_lastTick = 0;
    bool m_watching = false;
    shellns::IdList m_watchedFolder;
    changes::ULONG m_watchedFolderId = 0;
    bool m_recursive = true;
    TNotificationEvents m_eventFilter = kAllNotificationEvents;
    // Tells pending OnChange deliveries whether their sender still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
