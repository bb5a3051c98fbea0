/*
 * Checks that a TBitBtnXP click calls OnClick with the button as sender and, when the button has a
 * modal result, ends its form's ShowModal with that result. A button with no result leaves the
 * form open, and an exception thrown from OnClick goes to the application's message presenter
 * while the form still closes.
 */
#include "controls/BitBtnXP.h"
#include "platform/ui/Application.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"

#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(BitBtnXP, AClickClosesItsFormWithItsResultAndReportsItself) {
    ui::TForm form(QStringLiteral("Probe"), 200, 80);
    auto* button = new TBitBtnXP(&form);
    button->setCaption(QStringLiteral("Ja"));
    button->setModalResult(ui::mrOk);
    QObject* sender = nullptr;
    button->OnClick = [&](QObject* s) { sender = s; };
    answerNextModal([&](QWidget* modal) {
        ASSERT_EQ(modal, &form);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_EQ(sender, button);
    EXPECT_FALSE(form.isVisible());
}

TEST(BitBtnXP, AButtonWithoutResultLeavesItsFormOpen) {
    ui::TForm form(QStringLiteral("Probe"), 200, 80);
    auto* other = new TBitBtnXP(&form);
    int clicks = 0;
    other->OnClick = [&](QObject*) { ++clicks; };
    answerNextModal([&](QWidget*) {
        other->click();
        EXPECT_TRUE(form.isVisible());
        form.close();
    });
    EXPECT_EQ(form.ShowModal(), ui::mrCancel); // the title bar's close counts as Cancel
    EXPECT_EQ(clicks, 1);
}

TEST(BitBtnXP, AnExceptionFromTheClickIsShownAndTheFormStillCloses) {
    // The application is made here so that the error message can be caught by a presenter.
    ui::TApplication application;
    QStringList boxes;
    application.setMessagePresenter(
        [&](const QString&, const QString& text) { boxes.append(text); });
    ui::TForm form(QStringLiteral("Probe"), 200, 80);
    auto* button = new TBitBtnXP(&form);
    button->setModalResult(ui::mrCancel);
    button->OnClick = [](QObject*) { throw std::runtime_error("kaputt"); };
    answerNextModal([&](QWidget*) { button->click(); });
    EXPECT_EQ(form.ShowModal(), ui::mrCancel);
    // The exception's text is shown with a period appended.
    EXPECT_EQ(boxes, QStringList{"kaputt."});
}

} // namespace
