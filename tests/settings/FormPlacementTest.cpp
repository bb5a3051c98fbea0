/*
 * Checks TFormPlacement and TFormStorage on a form with two line edits. An INI file sits under a
 * temporary XDG config home, and the application collects message texts instead of showing boxes.
 * Each test attaches a placement or storage to the form and calls Loaded(). It then either calls
 * RestoreFormPlacement and SaveFormPlacement by hand with the storage inactive, or shows the form
 * modally so restoring happens on show and saving on close. Results are read back from the INI or
 * from a second form built over the same file.
 */
#include "settings/FormPlacement.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "support/EnvironmentOverride.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

using settings::TFormPlacement;
using settings::TFormStorage;

namespace {

// Q_OBJECT makes the meta-object's class name TTestForm, which is the default INI section. The moc
// include at the end of the file builds it.
class TTestForm : public ui::TForm {
    Q_OBJECT
public:
    // Stored property entries and the ActiveControl key refer to these object names.
    TTestForm() : ui::TForm(QStringLiteral("Test"), 300, 100) {
        setObjectName("TestForm");
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName("Edit1");
        Edit2 = new QLineEdit(this);
        Edit2->setObjectName("Edit2");
    }
    QLineEdit* Edit1;
    QLineEdit* Edit2;
};

class FormPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message texts are collected rather than shown, so no box blocks a test, and a test can
        // assert that none appeared.
        application.setMessagePresenter(
            [this](const QString&, const QString& text) { boxes.append(text); });
    }
    // Clears any screen metrics a test gave TFormPlacement, so the next test starts without them.
    void TearDown() override { TFormPlacement::setScreenMetricsForTesting({}); }

    // Shows the form modally and closes it with Cancel at once.
    static void showAndClose(ui::TForm& form, const std::function<void()>& whileShown = {}) {
        // whileShown runs before the cancel result, so anything it changes is already there when
        // closing saves.
        answerNextModal([&](QWidget*) {
            if (whileShown)
                whileShown();
            form.setModalResult(ui::mrCancel);
        });
        form.ShowModal();
    }
    static QString read(const QString& section, const QString& key) {
        return profile::GetPrivateProfileStringW(section, key, "<none>", "test.ini");
    }

    // Members are built in declaration order. The drive has to exist before the config home points
    // into it, and both before the application.
    TempDrive drive;
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(FormPlacementTest, DefaultSectionFollowsTheOwner) {
    TTestForm form;
    QObject module;
    module.setObjectName("DataModule1");
    auto* moduleOnForm = new QObject(&form);
    moduleOnForm->setObjectName("Module2");
    const struct {
        const char* name;
        QObject* owner;
        QString section;
        bool placementOptions;
    } rows[] = {
        {"a form: its class name", &form, "TTestForm", true},
        {"a control: the form's class name and the control's name", form.Edit1, "TTestFormEdit1",
         false},
        {"a component of a form: class name, dot, name", moduleOnForm, "TTestForm.Module2", false},
        {"a component without a form: its name", &module, "DataModule1", false},
        {"no owner: empty", nullptr, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFormPlacement placement(row.owner);
        EXPECT_EQ(placement.IniSection(), row.section);
        // Only a form owner gets state and position as its default options. Every other owner gets
        // different options.
        EXPECT_EQ(placement.Options() ==
                      (settings::TPlacementOptions(settings::fpState) | settings::fpPosition),
                  row.placementOptions);
        placement.setParent(nullptr);
    }
}

TEST_F(FormPlacementTest, StoredPropsAreResolvedFromTheLastEntryOn) {
    TTestForm form;
    // The storage is never deleted by hand here. It ends with the form.
    auto* storage = new TFormStorage(&form);
    QStringList reports;
    storage->StoredProps().OnChange = [&] {
        reports.append(storage->StoredProps().strings().join(u';'));
    };
    storage->StoredProps().AddStrings(
        {" Edit1 . Text ", "Edit9.Text", "NoDot", ".Text", "Edit2.", "edit2.Text"});
    // The reports from AddStrings are dropped, so only Loaded's changes are looked at.
    reports.clear();
    storage->Loaded();
    EXPECT_EQ(storage->StoredProps().strings(), QStringList({" Edit1 . Text ", "edit2.Text"}));
    EXPECT_EQ(storage->StoredProps().Objects(0), form.Edit1);
    EXPECT_EQ(storage->StoredProps().Objects(1), form.Edit2);
    reports.removeDuplicates(); // an object put in its slot reports too
    ASSERT_GE(reports.size(), 2);
    // Resolving walks from the last entry upward. The first removal drops "Edit2.", which was the
    // last bad entry.
    EXPECT_EQ(
        reports[1],
        QStringList({" Edit1 . Text ", "Edit9.Text", "NoDot", ".Text", "edit2.Text"}).join(u';'))
        << "the last bad entry goes first";
    // The handler is detached before the deletion, so the deletion does not report into the list.
    storage->StoredProps().OnChange = nullptr;
    // A component that goes away leaves the list.
    delete form.Edit2;
    EXPECT_EQ(storage->StoredProps().strings(), QStringList({" Edit1 . Text "}));
}

TEST_F(FormPlacementTest, SavingRewritesEntriesFromTheComponentsNames) {
    TTestForm form;
    auto* storage = new TFormStorage(&form);
    storage->setIniFileName("test.ini");
    storage->StoredProps().Add("edit1.Text");
    storage->Loaded();
    // The rename happens after Loaded. On save, the entry is rewritten from the component's
    // current name, and the INI key joins name and property with '_'.
    form.Edit1->setObjectName("Renamed");
    showAndClose(form, [&] { form.Edit1->setText("x"); });
    EXPECT_EQ(storage->StoredProps()[0], "Renamed.Text");
    EXPECT_EQ(read("TTestForm", "Renamed_Text"), "x");
}

TEST_F(FormPlacementTest, DuplicateStoredValueNamesAreRefused) {
    TTestForm form;
    TFormStorage storage(&form);
    storage.StoredValues().Add("Wert");
    try {
        // Value names are compared without regard to case, so "WERT" clashes with "Wert".
        storage.StoredValues().Add("WERT");
        FAIL() << "no error";
    } catch (const rtl::EStringListError& e) {
        EXPECT_EQ(e.message(), "In der Stringliste sind Duplikate nicht erlaubt");
    }
    settings::TStoredValue& other = storage.StoredValues().Add("Anderer");
    // Renaming into another value's name is refused in the same way as adding one.
    EXPECT_THROW(other.setName("wert"), rtl::EStringListError);
    other.setName("ANDERER"); // its own name in other letters is no duplicate
    EXPECT_EQ(storage.StoredValues().Count(), 2);
}

TEST_F(FormPlacementTest, StoredValuesGoThroughTheirHandlersAndKey) {
    {
        TTestForm form;
        auto* storage = new TFormStorage(&form);
        storage->setIniFileName("test.ini");
        // The first block saves: OnSave turns "offen" into "offen!", and Secret is written with a
        // key.
        settings::TStoredValue& plain = storage->StoredValues().Add("Plain");
        plain.Value = QStringLiteral("offen");
        plain.OnSave = [](settings::TStoredValue&, QVariant& v) { v = v.toString() + "!"; };
        settings::TStoredValue& secret = storage->StoredValues().Add("Secret");
        secret.Value = QStringLiteral("geheim");
        secret.KeyString = QStringLiteral("schlüssel");
        storage->Loaded();
        showAndClose(form);
    }
    EXPECT_EQ(read("TTestForm", "Plain"), "offen!");
    // With a key set, the text written is not the plain value.
    EXPECT_NE(read("TTestForm", "Secret"), "geheim");
    TTestForm form;
    auto* storage = new TFormStorage(&form);
    storage->setIniFileName("test.ini");
    settings::TStoredValue& plain = storage->StoredValues().Add("Plain");
    // The restore handler drops the last character, which undoes the "!": "offen!" becomes
    // "offen".
    plain.OnRestore = [](settings::TStoredValue&, QVariant& v) { v = v.toString().chopped(1); };
    settings::TStoredValue& secret = storage->StoredValues().Add("Secret");
    secret.KeyString = QStringLiteral("schlüssel");
    storage->Loaded();
    showAndClose(form);
    EXPECT_EQ(plain.Value.toString(), "offen");
    EXPECT_EQ(secret.Value.toString(), "geheim");
}

TEST_F(FormPlacementTest, ALowerFormVersionIsNotRestored) {
    ASSERT_TRUE(profile::WritePrivateProfileStringW("TTestForm", QStringLiteral("FormVersion"),
                                                    QStringLiteral("1"), "test.ini"));
    ASSERT_TRUE(profile::WritePrivateProfileStringW("TTestForm", QStringLiteral("Edit1_Text"),
                                                    QStringLiteral("alt"), "test.ini"));
    const struct {
        const char* name;
        int version;
        QString text;
    } rows[] = {{"same version", 1, "alt"}, {"newer form", 2, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTestForm form;
        auto* storage = new TFormStorage(&form);
        storage->setIniFileName("test.ini");
        storage->setVersion(row.version);
        storage->setActive(false); // restore by hand, nothing written
        storage->StoredProps().Add("Edit1.Text");
        storage->Loaded();
        int restoredReports = 0;
        storage->OnRestorePlacement = [&](QObject*) { ++restoredReports; };
        storage->RestoreFormPlacement();
        EXPECT_EQ(form.Edit1->text(), row.text);
        EXPECT_TRUE(storage->Restored()) << "set even by a restore that found nothing";
        // The restore handler runs only when something was actually restored.
        EXPECT_EQ(restoredReports, row.text.isEmpty() ? 0 : 1);
    }
}

TEST_F(FormPlacementTest, InactiveStorageNeitherRestoresNorSaves) {
    TTestForm form;
    auto* storage = new TFormStorage(&form);
    storage->setIniFileName("test.ini");
    storage->setActive(false);
    storage->Loaded();
    showAndClose(form);
    EXPECT_FALSE(storage->Restored());
    // The config folder is never created, so nothing was written.
    EXPECT_FALSE(drive.exists("config"));
}

TEST_F(FormPlacementTest, DestroyingSavesOnlyWhenNothingWasSavedSinceTheRestore) {
    {
        TTestForm form;
        auto* storage = new TFormStorage(&form);
        storage->setIniFileName("test.ini");
        storage->StoredProps().Add("Edit1.Text");
        storage->Loaded();
        // Restored but never shown or closed, so the only save left is the one during destruction.
        storage->RestoreFormPlacement(); // shown by other means, never closed
        form.Edit1->setText("beim Ende");
    }
    EXPECT_EQ(read("TTestForm", "Edit1_Text"), "beim Ende");
    EXPECT_EQ(read("TTestForm", "Visible"), "1") << "saved during the destruction";
    // Saving during destruction shows no message.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(FormPlacementTest, ActiveControlIsKeptWhenAsked) {
    {
        TTestForm form;
        auto* storage = new TFormStorage(&form);
        storage->setIniFileName("test.ini");
        // fpActiveControl adds the name of the focused control to what is saved.
        storage->setOptions(storage->Options() | settings::fpActiveControl);
        storage->Loaded();
        showAndClose(form, [&] { form.Edit2->setFocus(); });
    }
    EXPECT_EQ(read("TTestForm", "ActiveControl"), "Edit2");
    TTestForm form;
    auto* storage = new TFormStorage(&form);
    storage->setIniFileName("test.ini");
    storage->setOptions(storage->Options() | settings::fpActiveControl);
    storage->Loaded();
    QWidget* focused = nullptr;
    showAndClose(form, [&] { focused = form.focusWidget(); });
    // The second form restores the focus to Edit2, as the first form saved it.
    EXPECT_EQ(focused, form.Edit2);
}

TEST_F(FormPlacementTest, SizeLimitsStandInForTheWindowMessageHook) {
    TTestForm form;
    auto* storage = new TFormPlacement(&form);
    settings::TWinMinMaxInfo info;
    // MinTrackX becomes the minimum width and MaxTrackY the maximum height, applied at Loaded.
    info.MinTrackX = 350;
    info.MaxTrackY = 400;
    storage->setMinMaxInfo(info);
    storage->Loaded();
    EXPECT_EQ(form.minimumWidth(), 350);
    EXPECT_EQ(form.maximumHeight(), 400);

    TTestForm fixed;
    // The limits are opened first, so the equal sizes below can only come from setPreventResize
    // fixing them at the current size.
    fixed.setMinimumSize(0, 0);
    fixed.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* prevent = new TFormPlacement(&fixed);
    prevent->setPreventResize(true);
    prevent->Loaded();
    EXPECT_EQ(fixed.minimumSize(), fixed.size());
    EXPECT_EQ(fixed.maximumSize(), fixed.size());
    EXPECT_FALSE(fixed.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(FormPlacementTest, ASizeableFormGetsItsSizeBack) {
    const auto makeForm = [] {
        auto form = std::make_unique<TTestForm>();
        // A minimum with no real maximum makes the form resizable.
        form->setMinimumSize(100, 50);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return form;
    };
    QSize saved;
    {
        auto form = makeForm();
        auto* storage = new TFormPlacement(form.get());
        storage->setIniFileName("test.ini");
        storage->Loaded();
        showAndClose(*form, [&] {
            form->resize(420, 180);
            // The size is read after the resize, so saved holds the size the form really took.
            saved = form->size();
        });
    }
    auto form = makeForm();
    auto* storage = new TFormPlacement(form.get());
    storage->setIniFileName("test.ini");
    storage->Loaded();
    QSize shown;
    showAndClose(*form, [&] { shown = form->size(); });
    EXPECT_EQ(shown, saved);
}

TEST_F(FormPlacementTest, TheKeptShowCommandSetsTheStateByTheKindOfForm) {
    enum class Main { None, Self, Other };
    const struct {
        const char* name;
        const char* showCommand; // nullptr: nothing kept
        Main main;
        ui::TFormStyle style;
        ui::TPosition position;
        Qt::WindowState shown;
        Qt::WindowState recorded;
        bool programMinimized;
    } rows[] = {
        {"normal", "1", Main::None, ui::fsNormal, ui::poScreenCenter, Qt::WindowNoState,
         Qt::WindowNoState, false},
        {"shown again", "9", Main::Other, ui::fsNormal, ui::poScreenCenter, Qt::WindowNoState,
         Qt::WindowNoState, false},
        {"minimised", "7", Main::Other, ui::fsNormal, ui::poScreenCenter, Qt::WindowMinimized,
         Qt::WindowMinimized, false},
        {"maximised", "3", Main::Other, ui::fsNormal, ui::poScreenCenter, Qt::WindowMaximized,
         Qt::WindowMaximized, false},
        {"a command that says nothing", "4", Main::Other, ui::fsNormal, ui::poScreenCenter,
         Qt::WindowNoState, Qt::WindowNoState, false},
        {"nothing kept, centred dialog", nullptr, Main::None, ui::fsNormal, ui::poScreenCenter,
         Qt::WindowNoState, Qt::WindowNoState, false},
        {"nothing kept, main form placed by the system", nullptr, Main::Self, ui::fsNormal,
         ui::poDefault, Qt::WindowMaximized, Qt::WindowMaximized, false},
        {"nothing kept, MDI frame without a main form", nullptr, Main::None, ui::fsMDIForm,
         ui::poDesigned, Qt::WindowMaximized, Qt::WindowMaximized, false},
        {"nothing kept, second form placed by the system", nullptr, Main::Other, ui::fsNormal,
         ui::poDefault, Qt::WindowNoState, Qt::WindowNoState, false},
        {"minimised main form", "2", Main::Self, ui::fsNormal, ui::poDesigned, Qt::WindowNoState,
         Qt::WindowMinimized, true},
        {"MDI child only records", "3", Main::Other, ui::fsMDIChild, ui::poDesigned,
         Qt::WindowNoState, Qt::WindowMaximized, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes its own ShowCmd, using nullopt where nothing is kept, so a value from
        // the previous row cannot remain.
        ASSERT_TRUE(profile::WritePrivateProfileStringW(
            "TTestForm", QStringLiteral("ShowCmd"),
            row.showCommand ? std::optional<QString>(QString::fromLatin1(row.showCommand))
                            : std::nullopt,
            "test.ini"));
        QWidget otherMain;
        TTestForm form;
        if (row.main != Main::None)
            application.setMainForm(row.main == Main::Self ? static_cast<QWidget*>(&form)
                                                           : &otherMain);
        form.setFormStyle(row.style);
        form.setPosition(row.position);
        auto* storage = new TFormPlacement(&form);
        storage->setIniFileName("test.ini");
        storage->setActive(false);
        storage->Loaded();
        storage->RestoreFormPlacement();
        EXPECT_EQ(form.windowState(), row.shown);
        EXPECT_EQ(storage->RestoredState(), row.recorded);
        QCoreApplication::processEvents(); // the posted minimise
        EXPECT_EQ(application.Minimized(), row.programMinimized);
    }
}

TEST_F(FormPlacementTest, SavingKeepsTheProgramsAndTheChildsMinimisedState) {
    {
        TTestForm form;
        application.setMainForm(&form);
        auto* storage = new TFormPlacement(&form);
        storage->setIniFileName("test.ini");
        storage->setActive(false);
        storage->Loaded();
        storage->RestoreFormPlacement();
        // The program, not the form, is minimised. The test expects ShowCmd 2 with Flags 0.
        application.Minimize();
        storage->SaveFormPlacement();
        EXPECT_EQ(read("TTestForm", "ShowCmd"), "2");
        EXPECT_EQ(read("TTestForm", "Flags"), "0");
    }
    TTestForm child;
    child.setFormStyle(ui::fsMDIChild);
    auto* storage = new TFormPlacement(&child);
    storage->setIniFileName("test.ini");
    storage->setActive(false);
    storage->Loaded();
    storage->RestoreFormPlacement();
    // For a minimised MDI child, the test expects Flags 1 to be written.
    child.setWindowState(Qt::WindowMinimized);
    storage->SaveFormPlacement();
    EXPECT_EQ(read("TTestForm", "Flags"), "1") << "the icon's place is kept";
}

TEST_F(FormPlacementTest, AMaximisedWindowLiesWithItsFrameOffTheScreen) {
    const struct {
        const char* name;
        ui::TFormBorderStyle border;
        bool preventResize;
        QPoint maximized;
        const char* kept;
    } rows[] = {
        {"dialog frame", ui::bsDialog, false, {-3, -3}, "-1,-1,-3,-3"},
        {"sizeable frame", ui::bsSizeable, false, {-4, -4}, "-1,-1,-4,-4"},
        {"single border", ui::bsSingle, false, {-1, -1}, "-1,-1,-1,-1"},
        {"no border", ui::bsNone, false, {0, 0}, "-1,-1,0,0"},
        {"kept at its size", ui::bsSizeable, true, {-1, -1}, "-1,-1,-1,-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTestForm form;
        form.setBorderStyle(row.border);
        auto* storage = new TFormPlacement(&form);
        // Each row has its own INI file named after it, so the rows do not read each other's
        // values.
        storage->setIniFileName(QStringLiteral("%1.ini").arg(row.name));
        storage->setPreventResize(row.preventResize);
        storage->setActive(false);
        storage->Loaded();
        storage->RestoreFormPlacement(); // nothing kept yet: the last step runs all the same
        EXPECT_EQ(storage->MaximizedPosition(), row.maximized);
        storage->SaveFormPlacement();
        EXPECT_EQ(profile::GetPrivateProfileStringW("TTestForm", "MinMaxPos", "<none>",
                                                    QStringLiteral("%1.ini").arg(row.name)),
                  row.kept);
    }
}

TEST_F(FormPlacementTest, TheFormsOwnHandlersRunInTheChain) {
    QStringList log;
    bool allowClose = false;
    {
        TTestForm form;
        form.OnShow = [&] { log.append("own show"); };
        form.OnCloseQuery = [&](bool& canClose) {
            log.append("own close query");
            canClose = allowClose;
        };
        form.OnDestroy = [&] { log.append("own destroy"); };
        auto* storage = new TFormStorage(&form);
        storage->setIniFileName("test.ini");
        storage->OnRestorePlacement = [&](QObject*) { log.append("restored"); };
        storage->OnSavePlacement = [&](QObject*) { log.append("saved"); };
        storage->Loaded();
        answerNextModal([&](QWidget*) {
            form.setModalResult(ui::mrOk); // refused by the form: nothing saved
            allowClose = true;
            // Now the close query allows it: "saved" follows the second query, and destruction
            // logs last.
            form.setModalResult(ui::mrOk);
        });
        form.ShowModal();
    }
    // The restore happens before the form's own show handler, and the save happens only after the
    // close query that allowed closing.
    EXPECT_EQ(log, QStringList({"restored", "own show", "own close query", "own close query",
                                "saved", "own destroy"}));
}

TEST_F(FormPlacementTest, StorageGoneBeforeItsFormGivesTheHandlersBack) {
    TTestForm form;
    int ownShows = 0;
    form.OnShow = [&] { ++ownShows; };
    auto* storage = new TFormStorage(&form);
    storage->setIniFileName("test.ini");
    storage->Loaded();
    // The storage goes before the form is shown. The form's own OnShow still runs exactly once,
    // and no config folder is written.
    delete storage;
    showAndClose(form);
    EXPECT_EQ(ownShows, 1);
    EXPECT_FALSE(drive.exists("config"));
}

} // namespace

#include "FormPlacementTest.moc"
