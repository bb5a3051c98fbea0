// The list view's change reports and update brackets: an item deleted by a
// report handler, an item kept alive while its own deletion report runs, and
// state changed inside a bracket reaching Qt when it ends.

#include "platform/ui/ListViewFixture.h"

using namespace ui;

namespace {

using ListViewReportTest = ListViewFixture;

TEST_F(ListViewReportTest, AnItemDeletedByAReportHandlerIsSkippedInTheRestOfTheReport) {
    fill({"a", "b", "c"});
    list.setMultiSelect(true);
    list.SelectAll();
    QStringList reported;
    list.OnChange = [&](TListView* view, TListItem* changed, TItemChange) {
        reported << changed->Caption();
        if (changed->Caption() == QStringLiteral("a"))
            view->Items().Delete(1);
    };

    list.ClearSelection();

    EXPECT_EQ(reported, (QStringList{"a", "c"}));
    EXPECT_EQ(list.Items().Count(), 2);
    EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListViewReportTest, AnItemClearedDuringItsOwnDeletionReportLivesUntilTheReportReturns) {
    fill({"a", "b", "c"});
    QString captionAfterClear;
    bool cleared = false;
    list.OnDeletion = [&](TListView* view, TListItem* gone) {
        if (gone->Caption() != QStringLiteral("b") || cleared)
            return;
        cleared = true;
        view->Items().Clear();
        expectConsistent();
        captionAfterClear = gone->Caption(); // still alive: its report has not returned
    };

    item(1)->Delete();

    EXPECT_EQ(captionAfterClear, QStringLiteral("b"));
    EXPECT_EQ(list.Items().Count(), 0);
}

TEST_F(ListViewReportTest, StateChangedInsideABracketReachesQtWhenTheBracketEnds) {
    fill({"a", "b", "c"});
    list.setMultiSelect(true);

    list.Items().BeginUpdate();
    item(0)->setSelected(true);
    item(2)->setFocused(true);
    list.Columns().Add();
    list.Columns().Add(); // new columns of selected rows are selected too
    list.Items().Delete(1);
    expectConsistent();
    EXPECT_TRUE(qtSelectedRows().empty());
    list.Items().EndUpdate();
    expectConsistent();

    EXPECT_EQ(qtSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(qtCurrentRow(), 1);
    EXPECT_EQ(list.Selected(), item(0));
    EXPECT_EQ(list.ItemFocused(), item(1));
}

// A list of many items keeps no texts per item: the sources make them when
// the view or a caller asks, and an item's own text wins while it has one.
TEST_F(ListViewReportTest, TextsComeFromTheSourcesUntilAnItemHasItsOwn) {
    list.Columns().Add();
    list.Columns().Add();
    list.setCaptionSource(
        [](const TListItem* item) { return QStringLiteral("Datei %1").arg(item->Index()); });
    list.setSubItemSource(
        {[](const TListItem*) { return 1; },
         [](const TListItem* item, int) { return QStringLiteral("%1 KB").arg(item->Index()); }});
    list.Items().Add();
    list.Items().Add();
    const auto cell = [this](int row, int column) {
        return view()->model()->index(row, column).data(Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(1, 0), "Datei 1");
    EXPECT_EQ(cell(1, 1), "1 KB");
    EXPECT_EQ(list.FindCaption(-1, QStringLiteral("datei 1"), false, true, false), item(1));

    item(1)->setCaption(QStringLiteral("eigen"));
    item(1)->setSubItems({QStringLiteral("7 KB")});
    EXPECT_EQ(cell(1, 0), "eigen");
    EXPECT_EQ(cell(1, 1), "7 KB");
    EXPECT_EQ(textReports[item(1)], 1);

    item(1)->setCaption(QString()); // back to the source
    EXPECT_EQ(item(1)->Caption(), "Datei 1");
    item(0)->setCaption(QStringLiteral("Datei 0")); // what the source says: no change
    EXPECT_EQ(textReports[item(0)], 0);
}

} // namespace
