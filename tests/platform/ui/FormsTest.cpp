/*
 * Tests the order and effect of a form's hooks and overridden handlers during a modal show. Each
 * test queues a responder with answerNextModal, which runs once the modal loop starts and then
 * closes or tries to close the form. The OnShow hook runs before FormShow, and FormCloseQuery runs
 * before the OnCloseQuery hook. Either of the two close queries may refuse the close.
 */
#include "platform/ui/Forms.h"

#include "support/ModalResponder.h"
#include "support/QtPrinters.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form whose own close query answers as told and writes down what ran.
class LoggingForm : public ui::TForm {
public:
    LoggingForm() : ui::TForm(QStringLiteral("Test"), 200, 100) {}
    bool allowClose = true;
    // Must be set before ShowModal, because both overrides append to it.
    QStringList* log = nullptr;

protected:
    void FormShow() override { log->append("FormShow"); }
    void FormCloseQuery(bool& canClose) override {
        log->append("FormCloseQuery");
        canClose = allowClose;
    }
};

TEST(FormsTest, ShowRunsTheHookBeforeTheFormsOwnHandler) {
    QStringList log;
    LoggingForm form;
    form.log = &log;
    form.OnShow = [&] { log.append("OnShow"); };
    answerNextModal(
        [](QWidget* modal) { static_cast<ui::TForm*>(modal)->setModalResult(ui::mrOk); });
    form.ShowModal();
    // Only the first two entries are compared, because closing appends the close-query entries
    // after them.
    EXPECT_EQ(log.mid(0, 2), QStringList({"OnShow", "FormShow"}));
}

TEST(FormsTest, EveryWayOfClosingAsksTheCloseQuery) {
    const struct {
        const char* name;
        std::function<void(ui::TForm*)> close;
        ui::TModalResult result;
    } ways[] = {
        {"modal result", [](ui::TForm* f) { f->setModalResult(ui::mrOk); }, ui::mrOk},
        {"title bar", [](ui::TForm* f) { f->close(); }, ui::mrCancel},
        {"reject", [](ui::TForm* f) { f->reject(); }, ui::mrCancel},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QStringList log;
        LoggingForm form;
        form.log = &log;
        form.OnCloseQuery = [&](bool&) { log.append("OnCloseQuery"); };
        answerNextModal([&](QWidget*) { way.close(&form); });
        EXPECT_EQ(form.ShowModal(), way.result);
        // Every way of closing, including close() and reject() which give mrCancel, logs
        // FormCloseQuery and then OnCloseQuery after the show entry.
        EXPECT_EQ(log.mid(1), QStringList({"FormCloseQuery", "OnCloseQuery"}));
    }
}

TEST(FormsTest, RefusedCloseQueryKeepsTheFormOpen) {
    QStringList log;
    LoggingForm form;
    form.log = &log;
    // Refused by the form's own handler, both setModalResult(mrOk) and close() leave the form
    // visible with no modal result. The responder then allows closing and ends with mrCancel.
    form.allowClose = false;
    bool hookRan = false;
    form.OnCloseQuery = [&](bool&) { hookRan = true; };
    bool openAfterOk = false, openAfterTitleBar = false;
    answerNextModal([&](QWidget*) {
        form.setModalResult(ui::mrOk);
        openAfterOk = form.isVisible() && form.ModalResult() == ui::mrNone;
        form.close();
        openAfterTitleBar = form.isVisible();
        form.allowClose = true;
        form.setModalResult(ui::mrCancel);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrCancel);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterTitleBar);
    EXPECT_TRUE(hookRan) << "the hook runs once the form's own handler allows closing";
}

TEST(FormsTest, HookMayRefuseToo) {
    QStringList log;
    LoggingForm form;
    form.log = &log;
    int asked = 0;
    // The hook refuses the first ask and allows the second, so the first setModalResult keeps the
    // form open and the second ends it.
    form.OnCloseQuery = [&](bool& canClose) { canClose = ++asked > 1; };
    answerNextModal([&](QWidget*) {
        form.setModalResult(ui::mrOk);
        form.setModalResult(ui::mrOk);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_EQ(asked, 2);
}

TEST(FormsTest, DestroyHookSeesTheFormsControls) {
    QString seen;
    {
        auto form = std::make_unique<ui::TForm>(QStringLiteral("Test"), 200, 100);
        auto* button = new QPushButton(QStringLiteral("still here"), form.get());
        button->setObjectName(QStringLiteral("Button1"));
        ui::TForm* raw = form.get();
        // The hook captures the raw pointer. When the unique_ptr destroys the form at the end of
        // the block, OnDestroy fires while the child button still exists.
        form->OnDestroy = [&seen, raw] {
            if (auto* b = raw->findChild<QPushButton*>(QStringLiteral("Button1")))
                seen = b->text();
        };
    }
    EXPECT_EQ(seen, QStringLiteral("still here"));
}

TEST(FormsTest, ExceptionFromAHookIsShownAndTheFormGoesOn) {
    QStringList log;
    LoggingForm form;
    form.log = &log;
    // The thrown exception is shown rather than ending ShowModal, so FormShow still runs and the
    // form returns mrOk.
    form.OnShow = [] { throw std::runtime_error("broken hook"); };
    answerNextModal(
        [](QWidget* modal) { static_cast<ui::TForm*>(modal)->setModalResult(ui::mrOk); });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_TRUE(log.contains("FormShow"));
}

} // namespace
