#pragma once
// The real main window with its dialogs over a private tree, for the tests of
// what the window does with its panes. A test's own tree is made by
// makeTree(); the program's folder "prog" is there always, so "options.dat"
// stays in the tree. Error boxes are recorded as "title: text".

#include "app/DialogWindows.h"
#include "app/MainForm.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "support/TempDrive.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("prog");
        makeTree();
        kernel::setModuleHostPathForTesting(drive.host("prog/dateimanager"));
        application.setTitle(QStringLiteral("Datei-Manager"));
        application.setMessagePresenter([this](const QString& title, const QString& text) {
            boxes.append(title + QStringLiteral(": ") + text);
        });
        form = std::make_unique<TMainForm>();
        CreateDialogWindows(*form);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        kernel::setModuleHostPathForTesting({});
    }
    virtual void makeTree() = 0;

    TDadShellList* left() { return form->DadShellList1; }
    TDadShellList* right() { return form->DadShellList2; }
    ui::TListItem* item(TDadShellList* pane, const QString& caption) {
        for (int i = 0; i < pane->Items().Count(); ++i) {
            if (pane->Items()[i]->Caption() == caption)
                return pane->Items()[i];
        }
        return nullptr;
    }
    void selectOnly(TDadShellList* pane, const QStringList& captions) {
        pane->ClearSelection();
        for (const QString& caption : captions)
            item(pane, caption)->setSelected(true);
    }

    TempDrive drive;
    ui::TApplication application;
    QStringList boxes;
    std::unique_ptr<TMainForm> form;
};
