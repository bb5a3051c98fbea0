/*
 * Tests that the property storage writes a component's Qt properties to an INI section as text and
 * reads them back, one kind of value at a time. The fixture builds a form "Form1" that owns
 * Sample1 and Edit1, plus a separate "OtherForm" that owns Edit2, so that component references can
 * be resolved on the same form or across forms. saveAndRead stores one property under the key
 * "Sample1_<property>" in section "S", flushes the file and reads the raw text back through the
 * private-profile functions. load writes the text first and then loads it through a fresh storage.
 * Every test runs on a temporary drive, with XDG_CONFIG_HOME pointed into it, so props.ini is
 * created under that configuration directory.
 */
#include "settings/PropsStorage.h"

#include "platform/rtl/Exceptions.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// A component with a property of every kind the storage converts.
class Sample : public QObject {
    Q_OBJECT
public:
    // Q_ENUM lets the storage write an enumerator by its name, for example "alClient", and look
    // the name up again when reading.
    enum Align { alLeft, alRight, alClient };
    Q_ENUM(Align)
    enum Anchor { akLeft = 1, akTop = 2, akRight = 4 };
    // A set of these flags is written as a bracketed list of names: akLeft | akRight gives
    // "[akLeft,akRight]".
    Q_DECLARE_FLAGS(Anchors, Anchor)
    Q_FLAG(Anchors)

    Q_PROPERTY(int Number MEMBER number)
    Q_PROPERTY(QChar Letter MEMBER letter)
    Q_PROPERTY(Align Alignment MEMBER alignment)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(float Single MEMBER single)
    Q_PROPERTY(double Real MEMBER real)
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(Anchors Anchoring READ Anchoring WRITE setAnchoring)
    Q_PROPERTY(qlonglong Big MEMBER big)
    Q_PROPERTY(QStringList Lines MEMBER lines)
    Q_PROPERTY(QLineEdit* Link MEMBER link)

    int number = 0;
    // A default-constructed QChar is null; EmptyTextIsWrittenForStringsOnly relies on a null
    // letter producing no key at all.
    QChar letter;
    Align alignment = alLeft;
    bool flag = false;
    float single = 0;
    double real = 0;
    QString text;
    Anchors anchoring;
    // Anchoring goes through READ and WRITE accessors rather than MEMBER, so the storage is
    // exercised on both ways a property can be declared.
    Anchors Anchoring() const { return anchoring; }
    void setAnchoring(Anchors value) { anchoring = value; }
    qlonglong big = 0;
    QStringList lines;
    // The storage writes this as the referenced object's name, prefixed with its form's name when
    // that is not the storing form, or as "(null)" when the pointer is null.
    QLineEdit* link = nullptr;
};

class PropsStorageTest : public ::testing::Test {
protected:
    // Sample1 and Edit1 are children of form, which deletes them. Edit2 is a child of the
    // unrelated other form, which is what makes its stored name qualified.
    PropsStorageTest() {
        form.setObjectName("Form1");
        sample = new Sample;
        sample->setParent(&form);
        sample->setObjectName("Sample1");
        edit = new QLineEdit(&form);
        edit->setObjectName("Edit1");
        other.setObjectName("OtherForm");
        otherEdit = new QLineEdit(&other);
        otherEdit->setObjectName("Edit2");
    }
    QString saveAndRead(const char* property) {
        profile::TIniFile ini("props.ini");
        settings::TPropsStorage storage(ini, "S", &form);
        storage.StoreProperty(sample, property, QStringLiteral("Sample1_") + property);
        // The value is read back by file name rather than through ini, so the file is flushed
        // first.
        ini.UpdateFile();
        return profile::GetPrivateProfileStringW("S", QStringLiteral("Sample1_") + property,
                                                 "<none>", "props.ini");
    }
    // ASSERT_TRUE in a void helper only returns from the helper, so a failed write ends load
    // without loading anything.
    void load(const char* property, const QString& text) {
        ASSERT_TRUE(profile::WritePrivateProfileStringW("S", QStringLiteral("Sample1_") + property,
                                                        text, "props.ini"));
        // The TIniFile is opened after the write so that it sees the new text.
        profile::TIniFile ini("props.ini");
        settings::TPropsStorage storage(ini, "S", &form);
        storage.LoadProperty(sample, property, QStringLiteral("Sample1_") + property);
    }

    TempDrive drive;
    // Declared after drive, so the override is built once the temporary drive exists and is undone
    // before the drive goes away.
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    QDialog form, other;
    // Owned by form through the Qt parent, not by the fixture.
    Sample* sample;
    QLineEdit* edit;
    QLineEdit* otherEdit;
};

TEST_F(PropsStorageTest, SavedTextByKind) {
    sample->number = -42;
    sample->letter = u'x';
    sample->alignment = Sample::alClient;
    sample->flag = true;
    sample->single = 1.5f;
    // 0.1 comes back as "0.1" because a double is written with 15 significant digits, which drops
    // the tail of its binary value.
    sample->real = 0.1;
    // The storage trims surrounding spaces when writing, so only "padded" reaches the file.
    sample->text = QStringLiteral("  padded  ");
    sample->anchoring = Sample::Anchors(Sample::akLeft) | Sample::akRight;
    sample->big = 1234567890123LL;
    sample->link = edit;
    const struct {
        const char* name;
        const char* property;
        QString expected;
    } rows[] = {
        {"integer", "Number", "-42"},
        {"character", "Letter", "x"},
        {"enumeration by name", "Alignment", "alClient"},
        {"boolean as enumeration", "Flag", "True"},
        {"single with 7 digits", "Single", "1.5"},
        {"double with 15 digits, point as separator", "Real", "0.1"},
        {"string trimmed", "Text", "padded"},
        {"set", "Anchoring", "[akLeft,akRight]"},
        {"64-bit integer", "Big", "1234567890123"},
        {"component of the same form", "Link", "Edit1"},
    };
    // Every row stores into the same props.ini under a key of its own, so earlier rows are not
    // disturbed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(saveAndRead(row.property), row.expected);
    }
    // Edit2 belongs to OtherForm, not to the storing form, so its name is qualified with the
    // form's name.
    sample->link = otherEdit;
    EXPECT_EQ(saveAndRead("Link"), "OtherForm.Edit2");
    sample->link = nullptr;
    EXPECT_EQ(saveAndRead("Link"), "(null)");
}

TEST_F(PropsStorageTest, EmptyTextIsWrittenForStringsOnly) {
    // The Text property is still an empty QString here. A string key is written even when its
    // value is empty, so the read gives "" rather than the default.
    EXPECT_EQ(saveAndRead("Text"), "");
    sample->letter = QChar();
    EXPECT_EQ(saveAndRead("Letter"), "<none>");
}

// The file keeps an extra pair of quotes around quoted text. The profile reader strips one pair,
// so the read-back value equals the original.
TEST_F(PropsStorageTest, QuotedTextGetsAnotherPairOfQuotes) {
    sample->text = QStringLiteral("\"quoted\"");
    EXPECT_EQ(saveAndRead("Text"), "\"quoted\"");
    QFile file(QFile::decodeName(drive.host("config/velmora/props.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the raw file bytes to see the doubled quotes that the profile reader hides.
    EXPECT_TRUE(file.readAll().contains("Sample1_Text=\"\"quoted\"\"\n"));
}

TEST_F(PropsStorageTest, RestoredValueByKind) {
    struct Row {
        const char* name;
        const char* property;
        QString text;
        std::function<bool()> check;
    };
    const Row rows[] = {
        {"integer", "Number", "17", [&] { return sample->number == 17; }},
        {"integer that is no number gives 0", "Number", "zwölf",
         [&] { return sample->number == 0; }},
        {"character: the first one", "Letter", "yz", [&] { return sample->letter == u'y'; }},
        {"enumeration ignoring case", "Alignment", "ALRIGHT",
         [&] { return sample->alignment == Sample::alRight; }},
        {"unknown enumeration name changes nothing", "Alignment", "alNowhere",
         [&] { return sample->alignment == Sample::alRight; }},
        {"boolean", "Flag", "true", [&] { return sample->flag; }},
        {"floating point with a point", "Real", "2.25", [&] { return sample->real == 2.25; }},
        {"floating point that does not convert changes nothing", "Real", "2,5",
         [&] { return sample->real == 2.25; }},
        {"string trimmed", "Text", "  a b  ", [&] { return sample->text == "a b"; }},
        {"set", "Anchoring", "[akTop, akRight]",
         [&] { return sample->anchoring == (Sample::Anchors(Sample::akTop) | Sample::akRight); }},
        {"empty set", "Anchoring", "[]", [&] { return sample->anchoring == Sample::Anchors(); }},
        {"64-bit integer", "Big", "-9000000000", [&] { return sample->big == -9000000000LL; }},
        {"component by name", "Link", "edit1", [&] { return sample->link == edit; }},
        {"component on another form", "Link", "OtherForm.Edit2",
         [&] { return sample->link == otherEdit; }},
        {"(null) clears it", "Link", "(null)", [&] { return sample->link == nullptr; }},
    };
    sample->letter = u'a'; // a kind other than string is read only when it has a text
    // The rows depend on their order: "alNowhere" expects the alRight set by the row before it,
    // and "2,5" expects the 2.25 set by the row before that.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            load(row.property, row.text);
        } catch (const std::exception&) {
            // a text that does not convert raises; the storage skips the property
        }
        EXPECT_TRUE(row.check());
    }
}

// A string list goes into a section of its own, named section + "." + key, with a Count key and
// zero-based Item keys. Item1 is therefore the second entry, and it keeps its quotes.
TEST_F(PropsStorageTest, StringListInItsOwnSection) {
    sample->lines = QStringList{"eins", "\"zwei\"", " drei "};
    {
        profile::TIniFile ini("props.ini");
        settings::TPropsStorage storage(ini, "S", &form);
        storage.StoreProperty(sample, "Lines", "Sample1_Lines");
        ini.UpdateFile();
    }
    EXPECT_EQ(profile::GetPrivateProfileStringW("S.Sample1_Lines", "Count", {}, "props.ini"), "3");
    EXPECT_EQ(profile::GetPrivateProfileStringW("S.Sample1_Lines", "Item1", {}, "props.ini"),
              "\"zwei\"");
    sample->lines.clear();
    {
        profile::TIniFile ini("props.ini");
        settings::TPropsStorage(ini, "S", &form).LoadProperty(sample, "Lines", "Sample1_Lines");
    }
    // The round trip keeps the quotes on the second entry but loses the spaces around " drei ".
    EXPECT_EQ(sample->lines, QStringList({"eins", "\"zwei\"", "drei"}));
    // An empty list erases the section and writes nothing; restoring it keeps the list.
    {
        profile::TIniFile ini("props.ini");
        // The full list is stored once more so that the section exists before the empty store
        // removes it.
        settings::TPropsStorage(ini, "S", &form).StoreProperty(sample, "Lines", "Sample1_Lines");
        sample->lines.clear();
        settings::TPropsStorage(ini, "S", &form).StoreProperty(sample, "Lines", "Sample1_Lines");
        ini.UpdateFile();
    }
    EXPECT_EQ(profile::GetPrivateProfileStringW("S.Sample1_Lines", "Count", "<none>", "props.ini"),
              "<none>");
    sample->lines = QStringList{"kept"};
    {
        profile::TIniFile ini("props.ini");
        // The section is gone, so nothing is read and the list set just before remains.
        settings::TPropsStorage(ini, "S", &form).LoadProperty(sample, "Lines", "Sample1_Lines");
    }
    EXPECT_EQ(sample->lines, QStringList{"kept"});
}

// With no key in the file, a load leaves both the string and the integer untouched.
TEST_F(PropsStorageTest, MissingKeyKeepsTheCurrentValue) {
    sample->text = "current";
    sample->number = 5;
    profile::TIniFile ini("props.ini");
    settings::TPropsStorage storage(ini, "S", &form);
    storage.LoadProperty(sample, "Text", "Sample1_Text");
    storage.LoadProperty(sample, "Number", "Sample1_Number");
    EXPECT_EQ(sample->text, "current");
    EXPECT_EQ(sample->number, 5);
    // A property name the object does not have raises rtl::Exception instead of being skipped.
    EXPECT_THROW(storage.LoadProperty(sample, "NoSuchProperty", "Sample1_X"), rtl::Exception);
}

} // namespace

#include "PropsStorageTest.moc"
