/*
 * Checks the detail columns of the pane over a temporary drive. It covers the headers each folder
 * gives, widths measured in characters of the pane's font, sorting by header clicks and the arrow
 * bitmap in the sort column. It also covers widths kept between ordinary folders and colours for
 * compressed and encrypted items. The fixture fills C:\f with two folders and three files whose
 * sizes and modification times give each sort column a distinct order, adds C:\g and C:\archiv.zip
 * for the width test, and opens C:\f. TearDown clears any default column states a test set, so
 * they do not carry into the next test.
 */
#include "platform/namespace/Folders.h"
#include "shell/ShellRuntime.h"
#include "shelllist/ShellList.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

class Columns : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("f");
        drive.makeDir("f/zz");
        drive.makeDir("f/Ordner");
        drive.makeFile("f/Datei10", QByteArray(10, 'x'));
        drive.makeFile("f/Datei2", QByteArray(3000, 'x'));
        drive.makeFile("f/datei3.txt", QByteArray(1, 'x'));
        // Each utimbuf is {access time, modification time}: Datei2 is oldest, datei3.txt is in the
        // middle and Datei10 is youngest, the reverse of their name order for Datei2 and Datei10.
        struct utimbuf old = {0, 1000000000}, middle = {0, 1300000000}, young = {0, 1600000000};
        ASSERT_EQ(::utime(drive.host("f/Datei10").constData(), &young), 0);
        ASSERT_EQ(::utime(drive.host("f/Datei2").constData(), &old), 0);
        ASSERT_EQ(::utime(drive.host("f/datei3.txt").constData(), &middle), 0);
        // The folders' times are equal, so their order by date falls back to the name.
        ASSERT_EQ(::utime(drive.host("f/zz").constData(), &middle), 0);
        ASSERT_EQ(::utime(drive.host("f/Ordner").constData(), &middle), 0);
        drive.makeDir("g");
        drive.makeFile("g/x");
        // A directory whose name ends in .zip, which the width test expects to get widths of its
        // own.
        drive.makeDir("archiv.zip");
        drive.makeFile("archiv.zip/inside");
        pane.setPath(QStringLiteral("C:\\f"));
    }
    void TearDown() override { shellns::clearDefaultColumnStatesForTesting(); }

    QStringList order() {
        QStringList captions;
        for (int i = 0; i < pane.Items().Count(); ++i)
            captions.append(pane.Items()[i]->Caption());
        return captions;
    }
    QStringList headers() {
        QStringList captions;
        for (int i = 0; i < pane.Columns().Count(); ++i)
            captions.append(pane.Columns()[i]->Caption);
        return captions;
    }
    void click(int column) {
        // The list view's own report, as a click on the header gives it.
        static_cast<ui::TListView&>(pane).OnColumnClick(&pane, pane.Columns()[column]);
    }

    TempDrive drive;
    TDadShellList pane;
};

TEST_F(Columns, TheFolderGivesTheColumns) {
    EXPECT_EQ(headers(), (QStringList{"Name", "Größe", "Typ", "Geändert am", "Attribute"}));
    EXPECT_EQ(pane.ShellColumnCount(), 5);
    EXPECT_EQ(pane.Columns()[1]->Alignment, rtl::TAlignment::taRightJustify);
    // The name column is 30 characters of the pane's font.
    EXPECT_EQ(pane.Columns()[0]->Width, 30 * pane.columnCharacterWidth());
    pane.setPath(QStringLiteral("C:\\"));
    pane.GoUp(); // the drives folder
    EXPECT_EQ(headers(), (QStringList{"Name", "Typ", "Gesamtgröße", "Freier Speicher"}));
    // With details off only the name column is left.
    pane.setDetails(false);
    EXPECT_EQ(headers(), QStringList{"Name"});
}

// Widths are characters of the pane's own font: a full date and the size of a
// file of twelve digits fit their columns whatever the font.
TEST_F(Columns, AFullDateAndALargeSizeFitInAnyFont) {
    const struct {
        const char* name;
        QFont font;
    } fonts[] = {
        {"the pane's own font", pane.font()},
        {"DejaVu Sans 9", QFont(QStringLiteral("DejaVu Sans"), 9)},
        {"Liberation Sans 11", QFont(QStringLiteral("Liberation Sans"), 11)},
        {"a substituted 8-point font", QFont(QStringLiteral("MS Sans Serif"), 8)},
        {"a large 14-point font", QFont(QStringLiteral("DejaVu Sans"), 14)},
    };
    constexpr int kCellPadding = 12; // the view's margins and focus frame around a text
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        TDadShellList other; // a pane of its own: ordinary folders keep the widths they had
        other.setFont(f.font);
        other.setPath(QStringLiteral("C:\\f"));
        const QFontMetrics metrics(other.font());
        ASSERT_EQ(other.Columns()[1]->Caption, QStringLiteral("Größe"));
        // The widest text each column must hold, plus padding, has to fit in every font listed.
        EXPECT_GE(other.Columns()[1]->Width,
                  metrics.horizontalAdvance(QStringLiteral("976.562.500 KB")) + kCellPadding);
        ASSERT_EQ(other.Columns()[3]->Caption, QStringLiteral("Geändert am"));
        EXPECT_GE(other.Columns()[3]->Width,
                  metrics.horizontalAdvance(QStringLiteral("28.12.2026 20:58")) + kCellPadding);
    }
}

TEST_F(Columns, DetailTextsFollowTheColumnMap) {
    // Column 2, "Typ", is hidden by default, so the refresh below shows four of the folder's five
    // columns.
    shellns::setDefaultColumnStateForTesting(2, 0); // "Typ" not shown by default
    pane.FullRefresh();
    EXPECT_EQ(headers(), (QStringList{"Name", "Größe", "Geändert am", "Attribute"}));
    // Shown column i displays folder column ColumnMap[i], so the third shown column is folder
    // column 3, "Geändert am".
    EXPECT_EQ(pane.ColumnMap(), (std::vector<int>{0, 1, 3, 4}));
    ui::TListItem* item = nullptr;
    for (int i = 0; i < pane.Items().Count(); ++i) {
        if (pane.Items()[i]->Caption() == u"Datei2")
            item = pane.Items()[i];
    }
    ASSERT_NE(item, nullptr);
    // A subclass with a using-declaration gives the test access to CompleteItem on the existing
    // pane.
    struct Completer : TDadShellList {
        using TDadShellList::CompleteItem;
    };
    static_cast<Completer&>(pane).CompleteItem(item);
    // One sub-item per shown column after the name: size, date and attributes.
    ASSERT_EQ(item->SubItems().size(), 3);
    // 3000 bytes are shown as 3 KB.
    EXPECT_EQ(item->SubItems()[0], QStringLiteral("3 KB"));
    EXPECT_EQ(item->SubItems()[2], QStringLiteral("A"));
}

TEST_F(Columns, ClickingColumnsSorts) {
    // Folders first, names naturally ignoring case.
    EXPECT_EQ(order(), (QStringList{"Ordner", "zz", "Datei2", "datei3.txt", "Datei10"}));
    click(0);
    EXPECT_TRUE(pane.SortDescending());
    // A second click on the sort column reverses the whole list, including putting folders last.
    EXPECT_EQ(order(), (QStringList{"Datei10", "datei3.txt", "Datei2", "zz", "Ordner"}));
    click(0);
    EXPECT_FALSE(pane.SortDescending());
    click(1);
    EXPECT_EQ(pane.SortColumn(), 1);
    EXPECT_FALSE(pane.SortDescending());
    // By size: datei3.txt has 1 byte, Datei10 has 10 and Datei2 has 3000; the folders stay first.
    EXPECT_EQ(order(), (QStringList{"Ordner", "zz", "datei3.txt", "Datei10", "Datei2"}));
    click(3);
    // By date: Datei2 is oldest, then datei3.txt, then Datei10. The folders have equal times, so
    // they fall back to name order, Ordner before zz.
    EXPECT_EQ(order(), (QStringList{"Ordner", "zz", "Datei2", "datei3.txt", "Datei10"}));
    click(3);
    EXPECT_EQ(order(), (QStringList{"Datei10", "datei3.txt", "Datei2", "zz", "Ordner"}));
}

TEST_F(Columns, TheParentEntryStaysFirst) {
    pane.setShowParentFolder(true);
    // The parent entry's caption, " .. ", stays at the top in either direction and for text
    // columns too.
    EXPECT_EQ(order().first(), QStringLiteral(" .. "));
    click(0);
    EXPECT_EQ(order().first(), QStringLiteral(" .. "));
    click(2); // a text column
    EXPECT_EQ(order().first(), QStringLiteral(" .. "));
    click(2);
    EXPECT_EQ(order().first(), QStringLiteral(" .. "));
}

TEST_F(Columns, WithOnCompareEvenNamesSortByTextAndTheHandler) {
    int calls = 0;
    pane.OnCompare = [&](TDadShellList*, ui::TListItem*, ui::TListItem*, std::intptr_t,
                         int& compare) {
        ++calls;
        compare = -compare; // the handler turns the order round
    };
    pane.SortItems();
    EXPECT_GT(calls, 0);
    // The locale's text order of the captions (not natural, no folders first),
    // reversed by the handler.
    EXPECT_EQ(order(), (QStringList{"zz", "Ordner", "datei3.txt", "Datei2", "Datei10"}));
}

TEST_F(Columns, ANarrowedColumnKeepsItsWidthInOrdinaryFolders) {
    pane.Columns()[1]->Width = 33;
    // Changed() makes the pane take the new width, so it can carry it into other ordinary folders.
    pane.Columns().Changed();
    pane.setPath(QStringLiteral("C:\\g"));
    EXPECT_EQ(pane.Columns()[1]->Width, 33);
    pane.GoUp();
    pane.GoUp(); // the drives folder: its own widths
    // The drives folder uses its own width, 20 characters, instead of the kept 33.
    EXPECT_EQ(pane.Columns()[1]->Width, 20 * pane.columnCharacterWidth());
    pane.setPath(QStringLiteral("C:\\f"));
    EXPECT_EQ(pane.Columns()[1]->Width, 33);
    pane.setPath(QStringLiteral("C:\\archiv.zip")); // not an ordinary folder
    // The .zip folder gets 10 characters, and the kept 33 returns once C:\g is open again.
    EXPECT_EQ(pane.Columns()[1]->Width, 10 * pane.columnCharacterWidth());
    pane.setPath(QStringLiteral("C:\\g"));
    EXPECT_EQ(pane.Columns()[1]->Width, 33);
}

TEST_F(Columns, AFullRefreshKeepsTheSortOrFallsBackToTheName) {
    // Two clicks on the attributes column sort it descending.
    click(4);
    click(4);
    ASSERT_TRUE(pane.SortDescending());
    pane.FullRefresh();
    EXPECT_EQ(pane.SortColumn(), 4);
    EXPECT_TRUE(pane.SortDescending());
    pane.setPath(QStringLiteral("C:\\"));
    pane.GoUp(); // four columns only
    // The drives folder has only four columns, so column 4 is gone and the sort falls back to the
    // name column.
    EXPECT_EQ(pane.SortColumn(), 0);
}

TEST_F(Columns, TheArrowSitsInTheSortColumnOnly) {
    const auto arrowColumns = [this] {
        std::vector<int> columns;
        for (int i = 0; i < pane.Columns().Count(); ++i) {
            if (!pane.Columns()[i]->HeaderBitmap.isNull())
                columns.push_back(i);
        }
        return columns;
    };
    // Before any click the name column is sorted ascending and carries the up arrow.
    EXPECT_EQ(arrowColumns(), std::vector<int>{0});
    EXPECT_EQ(pane.Columns()[0]->HeaderBitmap.toImage(), pane.upArrow().toImage());
    click(3);
    click(3);
    EXPECT_EQ(arrowColumns(), std::vector<int>{3});
    EXPECT_EQ(pane.Columns()[3]->HeaderBitmap.toImage(), pane.downArrow().toImage());

    // A column resized by dragging its divider keeps the arrow where it was.
    pane.resize(700, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QHeaderView* header = pane.findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    // Resizes column 1 as a divider drag would, with column 3 still the sort column.
    header->resizeSection(1, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(arrowColumns(), std::vector<int>{3});
}

TEST_F(Columns, TheArrowBitmaps) {
    // 8 x 8, grey triangle rows of 2, 4, 6, 8 pixels (up) on the header's background.
    QImage up(QStringLiteral(":/TDADSHELLLIST_LV_ARROWUP"));
    QImage down(QStringLiteral(":/TDADSHELLLIST_LV_ARROWDOWN"));
    ASSERT_EQ(up.size(), QSize(8, 8));
    ASSERT_EQ(down.size(), QSize(8, 8));
    EXPECT_EQ(up.depth(), 8);
    const QRgb grey = qRgb(160, 160, 164);
    for (int row = 0; row < 8; ++row) {
        int upCount = 0, downCount = 0;
        for (int x = 0; x < 8; ++x) {
            upCount += up.pixel(x, row) == grey;
            downCount += down.pixel(x, row) == grey;
        }
        // Row 3, for example, expects 2 * (3 - 1) = 4 grey pixels up and 2 * (6 - 3) = 6 down;
        // rows 0, 1, 6 and 7 have none.
        const int expectedUp = row >= 2 && row <= 5 ? 2 * (row - 1) : 0;
        const int expectedDown = row >= 2 && row <= 5 ? 2 * (6 - row) : 0;
        EXPECT_EQ(upCount, expectedUp) << row;
        EXPECT_EQ(downCount, expectedDown) << row;
    }
    // The corner pixel is background and takes the palette's Button colour.
    EXPECT_EQ(pane.upArrow().toImage().pixel(0, 0),
              QApplication::palette().color(QPalette::Button).rgb());
}

TEST_F(Columns, CompressedAndEncryptedColours) {
    pane.setColorCompressed(true);
    pane.setColorEncrypted(true);
    ui::TListItem* item = pane.Items()[0];
    TDadShellListItem* rec = TDadShellList::record(item);
    const auto colourOf = [&] {
        QColor colour = Qt::black;
        static_cast<ui::TListView&>(pane).OnCustomDrawItem(&pane, item, colour);
        return colour;
    };
    EXPECT_EQ(colourOf(), QColor(Qt::black));
    rec->compressed = true;
    // Compressed items are drawn blue.
    EXPECT_EQ(colourOf(), QColor(0, 0, 255));
    rec->encrypted = true;
    // With both flags set, the encrypted green takes precedence over the compressed blue.
    EXPECT_EQ(colourOf(), QColor(0, 128, 0));
    pane.setColorEncrypted(false);
    // The item and its record are fetched again and both flags set again, so the check does not
    // rely on the earlier pointers after the setting changed.
    item = pane.Items()[0];
    rec = TDadShellList::record(item);
    rec->compressed = true;
    rec->encrypted = true;
    // With the encrypted colour off, an item with both flags falls back to the compressed blue.
    EXPECT_EQ(colourOf(), QColor(0, 0, 255));
}

} // namespace
