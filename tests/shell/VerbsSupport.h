#pragma once
// Shared by the verb tests: a private tree with its own trash, windows that
// answer the file operations from fields, a popup menu that is "shown" by
// choosing an item by its caption, and a recorder of started programs.

#include "platform/fileops/OperationWindows.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/fileops/Trash.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/ItemContextMenu.h"
#include "platform/rtl/Application.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/PopupMenu.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace verbs_test {

class AnsweringWindows : public fileops::IOperationWindows {
public:
    bool deleteAnswer = true;
    bool shift = false;
    QStringList asked;

    bool confirmDelete(fileops::DeleteQuestion question, const QStringList& names) override {
        asked.append(QStringLiteral("delete:%1:%2").arg(int(question)).arg(names.size()));
        return deleteAnswer;
    }
    fileops::ReplaceAnswer askReplace(const fileops::FileFacts& existing,
                                      const fileops::FileFacts&) override {
        asked.append(QStringLiteral("replace:") + existing.name);
        return fileops::ReplaceAnswer::Cancel;
    }
    fileops::MergeAnswer askMerge(const fileops::FileFacts& existing,
                                  const fileops::FileFacts&) override {
        asked.append(QStringLiteral("merge:") + existing.name);
        return fileops::MergeAnswer::Cancel;
    }
    fileops::ErrorAnswer askError(fileops::OperationKind, const QString& path,
                                  const QString& text) override {
        asked.append(QStringLiteral("error:") + path + QStringLiteral(": ") + text);
        return fileops::ErrorAnswer::Cancel;
    }
    void showMessage(const QString& text) override {
        asked.append(QStringLiteral("message:") + text);
    }
    QString askRestoreFolder(const QString& name, const QString&) override {
        asked.append(QStringLiteral("restore:") + name);
        return {};
    }
    bool shiftHeld() override { return shift; }
    void showProgress(const fileops::ProgressSnapshot&, std::function<void()>) override {}
    void updateProgress(const fileops::ProgressSnapshot&) override {}
    void closeProgress() override {}
};

// What a shown menu held, and which item the "user" chose.
struct MenuScript {
    QString choose;       // caption without "&"; empty: dismiss
    QStringList shown;    // captions without "&", "-" for separators
    QStringList defaults; // captions of default items
    QString hintOfChosen; // the application's hint while the chosen item was selected
    kernel::HWND owner;
    int shownCount = 0;
};

inline void install(MenuScript& script) {
    ui::setPopupMenuTrackerForTesting([&script](ui::HMENU menu, int, int, kernel::HWND owner) {
        ++script.shownCount;
        script.owner = owner;
        script.shown.clear();
        script.defaults.clear();
        kernel::UINT chosen = 0;
        for (int i = 0; i < ui::GetMenuItemCount(menu); ++i) {
            const ui::MenuItemData* item = ui::menuItemAt(menu, i);
            const QString caption = (item->flags & ui::MF_SEPARATOR)
                                        ? QStringLiteral("-")
                                        : ui::stripMnemonic(item->text);
            script.shown.append(caption);
            if (item->flags & ui::MF_DEFAULT)
                script.defaults.append(caption);
            if (!script.choose.isEmpty() && caption == script.choose) {
                // As the real menu does when the mouse rests on the item: a
                // sub-menu is named by its position.
                const bool popup = item->subMenu != nullptr;
                chosen = popup ? 0 : item->id;
                const kernel::UINT flags = item->flags | (popup ? ui::MF_POPUP : 0u);
                ui::SendMessage(owner, ui::WM_MENUSELECT,
                                ((popup ? kernel::UINT(i) : item->id) & 0xFFFF) |
                                    (ui::WPARAM(flags & 0xFFFF) << 16),
                                reinterpret_cast<ui::LPARAM>(menu));
                script.hintOfChosen = rtl::applicationHint();
            }
        }
        return chosen;
    });
}

// A private drive C: with its own home trash, file-operation windows and
// program starter; the clipboard is emptied around each test.
class VerbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileops::setOperationWindows(windows);
        fileops::setTopDirectoriesForTesting({drive.hostRoot()});
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray&) {
            started.append(QString::fromUtf8(program + ' ' + arguments.join(' ')));
            return 0;
        });
        shellns::setPropertiesPresenterForTesting(
            [this](kernel::HWND, const std::vector<shellns::IdList>& items) {
                propertiesShown.append(static_cast<int>(items.size()));
                return com::S_OK;
            });
        install(menu);
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        ui::setPopupMenuTrackerForTesting({});
        shellns::setPropertiesPresenterForTesting({});
        fileops::setProgramStarterForTesting({});
        fileops::setTopDirectoriesForTesting({});
        fileops::setOperationWindows(nullptr);
        QGuiApplication::clipboard()->clear();
    }

    TempDrive drive;
    EnvironmentOverride dataHome{"XDG_DATA_HOME", drive.host("data")};
    std::shared_ptr<AnsweringWindows> windows = std::make_shared<AnsweringWindows>();
    QStringList started;
    QList<int> propertiesShown;
    MenuScript menu;
};

} // namespace verbs_test
