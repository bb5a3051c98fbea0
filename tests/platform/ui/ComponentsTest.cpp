/*
 * Tests name lookup and published-property mapping for Qt widgets. FindComponent searches a form's
 * descendants case-insensitively but does not enter nested forms. publishedProperty maps a
 * published name such as Caption to the Qt property that the widget's type uses, or returns
 * nothing for an unknown name.
 */
#include "platform/ui/Components.h"

#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(ComponentsTest, FindsComponentsByNameIgnoringCaseAtAnyDepth) {
    QDialog form;
    form.setObjectName("CommandForm");
    auto* panel = new QWidget(&form);
    panel->setObjectName("Panel1");
    auto* edit = new QLineEdit(panel);
    edit->setObjectName("FilenameEdit1");
    // Because the nested QDialog counts as its own form, its child Edit9 lies outside a search
    // that starts from form.
    auto* other = new QDialog(&form); // a form of its own
    auto* hidden = new QLineEdit(other);
    hidden->setObjectName("Edit9");

    const struct {
        const char* name;
        QString search;
        QObject* expected;
    } rows[] = {
        {"direct child", "Panel1", panel},         {"grandchild", "FilenameEdit1", edit},
        {"other case", "filenameedit1", edit},     {"missing", "Nothing", nullptr},
        {"empty name finds nothing", "", nullptr}, {"not inside another form", "Edit9", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ui::FindComponent(&form, row.search), row.expected);
    }
}

TEST(ComponentsTest, PublishedNamesReachQtProperties) {
    QLineEdit edit;
    QLabel label;
    QDialog form;
    QCheckBox box;
    QComboBox combo;
    // The same published name can map differently per class: Caption is text on a label but
    // windowTitle on a form.
    const struct {
        const char* name;
        QObject* component;
        QString published;
        const char* expected; // nullptr: none
    } rows[] = {
        {"edit text", &edit, "Text", "text"},
        {"label caption", &label, "Caption", "text"},
        {"form caption", &form, "Caption", "windowTitle"},
        {"check box", &box, "Checked", "checked"},
        {"combo item index", &combo, "ItemIndex", "currentIndex"},
        {"hint", &edit, "Hint", "toolTip"},
        {"unknown", &edit, "NoSuchThing", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QMetaProperty> property =
            ui::publishedProperty(row.component, row.published);
        // Rows with no expected name check that an unknown name gives an empty optional rather
        // than some property.
        if (!row.expected) {
            EXPECT_FALSE(property.has_value());
            continue;
        }
        ASSERT_TRUE(property.has_value());
        EXPECT_STREQ(property->name(), row.expected);
    }
}

} // namespace
