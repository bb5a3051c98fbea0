// The list-view control: fills in update brackets, the selection mirror in
// both directions with one report per changed item, sorting, image requests
// only for painted items, key and mouse reports, caption editing, columns,
// hit tests and the exception guard. Every test checks the control's own
// invariants (TListView::checkConsistency) after each step.

#include "platform/ui/ListViewFixture.h"
#include "support/QtPrinters.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace ui;

namespace {

// The item count for the large-fill and image tests. It is big enough that per-item signals or
// per-item image requests would show up in the counts.
constexpr int kMany = 100000;

// Solid square pixmap of the given colour, 16 pixels wide by default, used as image-list entries.
QPixmap filled(QColor color, int size = 16) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

// A loose red test that tolerates blended edges: red above 150, green and blue below 100.
bool reddish(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

using ListViewTest = ListViewFixture;

// ---- Fills and the array ----------------------------------------------------------

TEST_F(ListViewTest, AHundredThousandItemsFillInOneBracketWithOneReset) {
    // Counts Qt model signals to show that a bracketed fill produces one reset and no row
    // insertions.
    int insertions = 0;
    int resets = 0;
    QObject::connect(view()->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    QObject::connect(view()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    list.Items().BeginUpdate();
    list.Items().BeginUpdate(); // brackets nest
    for (int i = 0; i < kMany; ++i)
        list.Items().Add()->setCaption(QString::number(i));
    // Selected inside the bracket at index 54321. The insert at 0 then moves it to 54322, which
    // the later checks expect.
    TListItem* chosen = item(54321);
    chosen->setSelected(true);
    list.Items().Insert(0)->setCaption(QStringLiteral("erstes"));
    expectConsistent(); // inside a bracket Qt's side may lag, the items may not
    list.Items().EndUpdate();
    // The inner EndUpdate leaves one bracket open, so there is no reset yet, and only the outer
    // one resets the model.
    EXPECT_EQ(resets, 0);
    list.Items().EndUpdate();
    expectConsistent();

    EXPECT_EQ(insertions, 0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.Items().Count(), kMany + 1);
    EXPECT_EQ(view()->model()->rowCount(), kMany + 1);
    EXPECT_EQ(chosen->Index(), 54322);
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_EQ(list.Selected(), chosen);
    EXPECT_EQ(qtSelectedRows(), std::vector<int>{54322});
    // Selecting inside the bracket still gives exactly one ctState report.
    EXPECT_EQ(stateReports[chosen], 1);

    // Outside a bracket, additions and removals are told row by row.
    list.Items().Add();
    expectConsistent();
    list.Items().Delete(0);
    expectConsistent();
    // One Add outside the bracket gives one rowsInserted and no reset. Deleting row 0 shifts the
    // chosen item back to 54321 on both sides.
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(chosen->Index(), 54321);
    EXPECT_EQ(qtSelectedRows(), std::vector<int>{54321});
}

TEST_F(ListViewTest, DeletionReportsFirstAndForgetsTheItemsState) {
    fill({"a", "b", "c"});
    list.setMultiSelect(true);
    item(1)->setSelected(true);
    item(1)->setFocused(true);
    int countDuringReport = -1;
    QStringList deleted;
    // The handler reads the count and caption of the item being deleted, which shows that the
    // report runs before removal.
    list.OnDeletion = [&](TListView* view, TListItem* gone) {
        countDuringReport = view->Items().Count();
        deleted << gone->Caption();
    };

    item(1)->Delete();
    expectConsistent();
    EXPECT_EQ(countDuringReport, 3); // still in the list while reported
    // Deleting the selected, focused item clears the selected count and the focus, and Qt's
    // current row becomes -1.
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ItemFocused(), nullptr);
    EXPECT_EQ(qtCurrentRow(), -1);
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("c"));

    list.Items().Clear();
    expectConsistent();
    // Clear reports the remaining items in index order, a then c, after the earlier report of b.
    EXPECT_EQ(deleted, (QStringList{"b", "a", "c"}));
    EXPECT_EQ(view()->model()->rowCount(), 0);
    // An index past the end throws rather than returning null.
    EXPECT_THROW(list.Items().Item(0), rtl::Exception);
}

// ---- The selection mirror ---------------------------------------------------------

TEST_F(ListViewTest, StateSetByCodeIsMirroredAndReportedOncePerItem) {
    fill({"a", "b", "c", "d"});

    item(1)->setSelected(true);
    expectConsistent();
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{1, 1}}));
    EXPECT_EQ(qtSelectedRows(), std::vector<int>{1});

    // Single selection: selecting another item deselects the first.
    forgetReports();
    item(3)->setSelected(true);
    expectConsistent();
    // Both items changed, so each has exactly one report.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{1, 1}, {3, 1}}));
    EXPECT_EQ(selectedIndexes(), std::vector<int>{3});
    EXPECT_EQ(qtSelectedRows(), std::vector<int>{3});

    forgetReports();
    item(3)->setFocused(true);
    item(2)->setFocused(true);
    expectConsistent();
    // Focusing 3 and then 2 reports item 3 twice, once for gaining and once for losing focus, and
    // item 2 once.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{2, 1}, {3, 2}}));
    EXPECT_EQ(list.ItemFocused(), item(2));
    EXPECT_EQ(qtCurrentRow(), 2);

    list.setMultiSelect(true);
    forgetReports();
    list.SelectAll();
    expectConsistent();
    // SelectAll reports only items 0 to 2, because item 3 was already selected and so is
    // unchanged.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(qtSelectedRows(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.SelCount(), 4);

    forgetReports();
    list.ClearSelection();
    expectConsistent();
    // ClearSelection reports all four items, since every one of them was selected.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_TRUE(qtSelectedRows().empty());
    EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListViewTest, AClickMovesSelectionAndFocusWithOneReportPerChangedItem) {
    fill({"a", "b", "c", "d"});
    show();
    item(0)->setSelected(true);
    item(0)->setFocused(true);
    forgetReports();

    // pointOf gives the centre of item 2's label in viewport coordinates, so the click lands on
    // its caption.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointOf(item(2)));
    expectConsistent();

    EXPECT_TRUE(item(2)->Selected());
    EXPECT_TRUE(item(2)->Focused());
    EXPECT_FALSE(item(0)->Selected());
    EXPECT_FALSE(item(0)->Focused());
    EXPECT_EQ(list.SelCount(), 1);
    // Item 0 lost selection and focus, item 2 gained both: one report each.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{0, 1}, {2, 1}}));

    // Ctrl-click adds to a multiple selection.
    list.setMultiSelect(true);
    forgetReports();
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(item(3)));
    expectConsistent();
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{2, 3}));
    // Item 2 stays selected but loses focus to item 3, and item 3 gains selection and focus, so
    // each is reported once.
    EXPECT_EQ(stateReportsByIndex(), (std::map<int, int>{{2, 1}, {3, 1}}));
}

// ---- Sorting ----------------------------------------------------------------------

TEST_F(ListViewTest, SortIsStableAndKeepsSelectionAndFocusOnTheirItems) {
    // Several captions share a first letter, so the result shows whether equal items keep their
    // relative order.
    fill({"b1", "a1", "b2", "a2", "c1", "a3"});
    list.setMultiSelect(true);
    TListItem* b2 = item(2);
    TListItem* a3 = item(5);
    b2->setSelected(true);
    a3->setSelected(true);
    b2->setFocused(true);
    forgetReports();

    int compares = 0;
    // The comparison looks only at the first letter, so stability alone decides the order among
    // a1, a2, a3 and among b1, b2.
    const bool sorted = list.CustomSort(
        [&](TListItem* a, TListItem* b, std::intptr_t data) {
            ++compares;
            // The data argument given to CustomSort is passed unchanged to every comparison.
            EXPECT_EQ(data, 7);
            return a->Caption().at(0).unicode() - b->Caption().at(0).unicode();
        },
        7);

    ASSERT_TRUE(sorted);
    expectConsistent();
    EXPECT_GT(compares, 0);
    QStringList order;
    for (int i = 0; i < list.Items().Count(); ++i) {
        order << item(i)->Caption();
        EXPECT_EQ(item(i)->Index(), i);
    }
    EXPECT_EQ(order, (QStringList{"a1", "a2", "a3", "b1", "b2", "c1"}));
    // b2 and a3 land at 4 and 2. Selection, focus and Qt's mirror follow them, and no state report
    // fires because no item's state changed.
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{2, 4}));
    EXPECT_EQ(qtSelectedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(list.ItemFocused(), b2);
    EXPECT_EQ(qtCurrentRow(), 4);
    EXPECT_TRUE(stateReports.empty());

    // Without a comparison function, CustomSort does nothing and returns false.
    EXPECT_FALSE(list.CustomSort({}, 0));
}

TEST_F(ListViewTest, SortKeepsTheTopItemOfAScrolledView) {
    fillNumbered(300);
    show();
    view()->scrollTo(view()->model()->index(120, 0), QAbstractItemView::PositionAtTop);
    // TopItem reads the first visible row, checked here against Qt's scroll position.
    TListItem* top = list.TopItem();
    ASSERT_EQ(top, item(120));

    // Reversing 300 items moves index 120 to 299 - 120 = 179, and the view keeps that item on top.
    ASSERT_TRUE(list.CustomSort(
        [](TListItem* a, TListItem* b, std::intptr_t) { return b->Index() - a->Index(); }, 0));
    expectConsistent();

    EXPECT_EQ(top->Index(), 179);
    EXPECT_EQ(list.TopItem(), top);
}

// ---- Images -----------------------------------------------------------------------

TEST_F(ListViewTest, ImageIndexIsAskedOnlyForPaintedItems) {
    // A single blue image is used for both sizes, so every style has images to ask about.
    TImageList images(16, 16);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    images.Add(pixmap);
    list.setSmallImages(&images);
    list.setLargeImages(&images);
    fillNumbered(kMany);

    std::map<int, int> asked;
    bool answer = false;
    // Counts requests per index. Once answer is set, even items receive image index 0 and so stop
    // being asked.
    list.OnGetImageIndex = [&](TListView*, TListItem* asking) {
        ++asked[asking->Index()];
        if (answer && asking->Index() % 2 == 0)
            asking->setImageIndex(0);
    };
    show();
    QCoreApplication::processEvents();

    // In every style only the painted items are asked: more than none and fewer than 1000 of the
    // kMany items.
    for (TViewStyle style :
         {TViewStyle::vsReport, TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList}) {
        SCOPED_TRACE(static_cast<int>(style));
        asked.clear();
        list.setViewStyle(style);
        viewport()->repaint();
        QCoreApplication::processEvents();
        EXPECT_GT(asked.size(), 0u);
        EXPECT_LT(asked.size(), 1000u);
    }

    // Items that got an index are not asked again; the others are, each paint.
    list.setViewStyle(TViewStyle::vsReport);
    answer = true;
    // The first repaint with answer set lets the even items take an index. asked is cleared after
    // it, so only the two later paints count.
    viewport()->repaint();
    asked.clear();
    viewport()->repaint();
    viewport()->repaint();
    ASSERT_FALSE(asked.empty());
    // Only odd items are asked again, and each at least once per repaint.
    for (const auto& [index, count] : asked) {
        EXPECT_EQ(index % 2, 1) << index;
        EXPECT_GE(count, 2) << index;
    }
    EXPECT_EQ(item(0)->ImageIndex(), 0);
    // The image list is a local of this test, so the view drops its pointers before the list is
    // destroyed.
    list.setSmallImages(nullptr);
    list.setLargeImages(nullptr);
}

// ---- Keys -------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TVirtualKey expectedKey; // 0: none, or anything but VK_ADD
    TShiftState expectedShift;
    // The single character that OnKeyPress should see, or none when the key types nothing.
    std::optional<char16_t> expectedChar;
};

TEST_F(ListViewTest, KeyDownGivesVirtualKeysAndKeyPressTheOriginalCharacter) {
    // Keypad plus and multiply map to their own virtual keys, while the main-keyboard plus must
    // not arrive as VK_ADD. F5 arrives as VK_F1 + 4.
    const KeyCase cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0, 13},
        {"numeric-pad plus", Qt::Key_Plus, Qt::KeypadModifier, VK_ADD, 0, u'+'},
        {"numeric-pad multiply", Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY, 0, u'*'},
        {"main-keyboard plus", Qt::Key_Plus, Qt::NoModifier, 0, 0, u'+'},
        {"letter", Qt::Key_B, Qt::NoModifier, 'B', 0, u'b'},
        {"shift and Down", Qt::Key_Down, Qt::ShiftModifier, VK_DOWN, ssShift, std::nullopt},
        {"control and F5", Qt::Key_F5, Qt::ControlModifier, VK_F1 + 4, ssCtrl, std::nullopt},
    };
    fill({"x", "y"});
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<TVirtualKey, TShiftState>> downs;
        std::vector<char16_t> presses;
        // The handlers are replaced each round, so their captures refer to this round's vectors.
        list.OnKeyDown = [&](TListView*, TVirtualKey& key, TShiftState shift) {
            downs.emplace_back(key, shift);
        };
        list.OnKeyPress = [&](TListView*, QChar& ch) { presses.push_back(ch.unicode()); };

        QTest::keyClick(view(), c.key, c.modifiers);
        expectConsistent();

        // A modifier comes as a key of its own first; the key itself is last.
        if (c.expectedKey != 0) {
            ASSERT_FALSE(downs.empty());
            EXPECT_EQ(downs.back().first, c.expectedKey);
            EXPECT_EQ(downs.back().second, c.expectedShift);
        } else if (!downs.empty()) {
            // With no expected key, only the absence of VK_ADD is checked.
            EXPECT_NE(downs.back().first, VK_ADD);
        }
        // A typing key must give exactly one character, while arrows and function keys give none.
        if (c.expectedChar)
            EXPECT_EQ(presses, std::vector<char16_t>{*c.expectedChar});
        else
            EXPECT_TRUE(presses.empty());
    }
}

TEST_F(ListViewTest, AReplacedKeyActsAsItsReplacementAndAConsumedKeyNotAtAll) {
    fill({"alpha", "beta", "gamma"});
    item(0)->setFocused(true);
    std::vector<char16_t> presses;
    list.OnKeyPress = [&](TListView*, QChar& ch) { presses.push_back(ch.unicode()); };

    // F5 becomes Space: a neutral key, which selects nothing; F5 types nothing.
    list.OnKeyDown = [](TListView*, TVirtualKey& key, TShiftState) {
        if (key == VK_F1 + 4)
            key = VK_SPACE;
    };
    QTest::keyClick(view(), Qt::Key_F5);
    expectConsistent();
    // Item 0 is focused but not selected, and the replaced key must leave it that way.
    EXPECT_FALSE(item(0)->Selected());
    EXPECT_EQ(list.SelCount(), 0);
    // The character stage follows the original F5, so Space's character never arrives.
    EXPECT_TRUE(presses.empty());

    // Down becomes Escape: the focus stays.
    list.OnKeyDown = [](TListView*, TVirtualKey& key, TShiftState) {
        if (key == VK_DOWN)
            key = VK_ESCAPE;
    };
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(list.ItemFocused(), item(0));

    // Consumed, Down moves nothing; untouched, it moves the focus.
    list.OnKeyDown = [](TListView*, TVirtualKey& key, TShiftState) { key = 0; };
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(list.ItemFocused(), item(0));
    list.OnKeyDown = nullptr;
    QTest::keyClick(view(), Qt::Key_Down);
    expectConsistent();
    EXPECT_EQ(list.ItemFocused(), item(1));

    // A letter searches the captions unless OnKeyPress consumes it; the
    // character stage follows the original key even when key-down consumed it.
    list.OnKeyDown = [](TListView*, TVirtualKey& key, TShiftState) { key = 0; };
    list.OnKeyPress = [&](TListView*, QChar& ch) {
        presses.push_back(ch.unicode());
        // Clearing the character consumes it, so "a" does not search, while "g" still moves the
        // focus to gamma.
        if (ch == u'a')
            ch = QChar();
    };
    QTest::keyClick(view(), Qt::Key_A);
    EXPECT_EQ(list.ItemFocused(), item(1));
    QTest::keyClick(view(), Qt::Key_G);
    expectConsistent();
    EXPECT_EQ(list.ItemFocused(), item(2));
    // Both letters reached OnKeyPress even though OnKeyDown consumed them at key-down.
    EXPECT_EQ(presses, (std::vector<char16_t>{u'a', u'g'}));
}

TEST_F(ListViewTest, TabMovesTheFocusOnToTheNextWidget) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A standalone list with a line edit after it in the layout, so Tab has a next widget to go
    // to.
    auto* pane = new TListView(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(pane);
    layout->addWidget(next);
    int enters = 0;
    int exits = 0;
    pane->OnEnter = [&](TListView*) { ++enters; };
    pane->OnExit = [&](TListView*) { ++exits; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->setFocus();
    // The list's focus widget is its inner view, so focus on the pane shows up as that child.
    ASSERT_EQ(window.focusWidget(), pane->focusWidget());

    // Tab is sent to the inner view, and it must leave the list rather than move between rows.
    QTest::keyClick(pane->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), next);
    // setFocus gives the single enter and Tab gives the single exit.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

// ---- Mouse ------------------------------------------------------------------------

TEST_F(ListViewTest, ADoubleClickIsReportedOnItemsAndOnEmptySpace) {
    fill({"a", "b"});
    show();
    int doubleClicks = 0;
    list.OnDblClick = [&](TListView*) { ++doubleClicks; };

    // A point near the bottom of the viewport is below both rows, so this double click lands on
    // empty space.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(20, viewport()->height() - 10));
    EXPECT_EQ(doubleClicks, 1);
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pointOf(item(1)));
    EXPECT_EQ(doubleClicks, 2);
}

TEST_F(ListViewTest, TheMouseEnteringAndLeavingIsReported) {
    int enters = 0;
    int leaves = 0;
    list.OnMouseEnter = [&](TListView*) { ++enters; };
    list.OnMouseLeave = [&](TListView*) { ++leaves; };
    // Events sent straight to the list, rather than through a real pointer, drive the enter and
    // leave reports.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&list, &enter);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(leaves, 1);
}

TEST_F(ListViewTest, DraggingAnItemReportsTheBeginOfADrag) {
    fill({"a", "b", "c"});
    show();
    std::vector<TListItem*> dragged;
    list.OnBeginDrag = [&](TListView*, TListItem* from) { dragged.push_back(from); };
    const QPoint start = pointOf(item(1));

    QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
    // Two moves past the drag distance, and OnBeginDrag must still report item 1 only once.
    QTest::mouseMove(viewport(), start + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseMove(viewport(), start + QPoint(QApplication::startDragDistance() + 9, 0));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {},
                        start + QPoint(QApplication::startDragDistance() + 9, 0));

    expectConsistent();
    EXPECT_EQ(dragged, std::vector<TListItem*>{item(1)});
}

TEST_F(ListViewTest, CtrlOnASelectedItemTogglesItOnlyWhenNoDragFollows) {
    list.setMultiSelect(true);
    fill({"a", "b", "c"});
    show();
    std::vector<TListItem*> dragged;
    list.OnBeginDrag = [&](TListView*, TListItem* from) {
        dragged.push_back(from);
        EXPECT_TRUE(from->Selected()); // the drag takes the selection as it was
    };
    item(0)->setSelected(true);
    item(1)->setSelected(true);
    const QPoint start = pointOf(item(1));
    const QPoint away = start + QPoint(QApplication::startDragDistance() + 9, 0);
    // A Ctrl-press on an already selected item does not deselect it on press. The decision waits
    // for the release or a drag.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    QTest::mouseMove(viewport(), away);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::ControlModifier, away);
    EXPECT_EQ(dragged, std::vector<TListItem*>{item(1)});
    EXPECT_TRUE(item(0)->Selected());
    // Because a drag followed, both items stay selected.
    EXPECT_TRUE(item(1)->Selected());

    // A Ctrl-click without a drag takes the item out of the selection.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    expectConsistent();
    EXPECT_TRUE(item(0)->Selected());
    EXPECT_FALSE(item(1)->Selected());
    // The plain Ctrl-click adds no second drag report.
    EXPECT_EQ(dragged.size(), 1u);
}

// The stages a derived control sees of the right button.
class RightButtonList : public TListView {
public:
    // Points, in list coordinates, passed to each context-menu stage.
    std::vector<QPoint> menus;
    std::vector<Qt::MouseButton> drags;

protected:
    // The overrides record the stages instead of showing a menu or starting a drag.
    void ContextMenuStage(bool, QPoint at) override { menus.push_back(at); }
    void BeginDragStage(TListItem*, Qt::MouseButton button) override { drags.push_back(button); }
};

TEST(ListViewRightButton, TheMenuComesWithTheButtonUpAndARightDragShowsNone) {
    RightButtonList list;
    list.resize(400, 300);
    list.setViewStyle(TViewStyle::vsReport);
    list.Items().Add()->setCaption(QStringLiteral("a"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QWidget* viewport = qobject_cast<QAbstractItemView*>(list.focusWidget())->viewport();
    const QPoint start =
        viewport->mapFrom(&list, list.Items()[0]->DisplayRect(TDisplayCode::drLabel).center());

    // As on X11, Qt asks for the menu right after the press.
    const auto pressRight = [&] {
        QTest::mousePress(viewport, Qt::RightButton, {}, start);
        // The context-menu request is sent right after the press, while the button is still down.
        QContextMenuEvent asked(QContextMenuEvent::Mouse, start, viewport->mapToGlobal(start));
        QCoreApplication::sendEvent(viewport, &asked);
    };
    // Press and request only: the control holds the menu back instead of showing it at once.
    pressRight();
    EXPECT_TRUE(list.menus.empty()); // not while the button is down
    QTest::mouseRelease(viewport, Qt::RightButton, {}, start);
    // The menu comes on release, at the press point mapped from viewport to list coordinates.
    EXPECT_EQ(list.menus, std::vector<QPoint>{viewport->mapTo(&list, start)});

    const QPoint away = start + QPoint(QApplication::startDragDistance() + 9, 0);
    pressRight();
    QTest::mouseMove(viewport, away);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, away);
    EXPECT_EQ(list.drags, std::vector<Qt::MouseButton>{Qt::RightButton});
    // A right drag reports a drag with the right button and shows no second menu.
    EXPECT_EQ(list.menus.size(), 1u);
}

// ---- The exception guard ----------------------------------------------------------

TEST_F(ListViewTest, HandlerExceptionsAreShownAndStayOutOfQt) {
    QStringList shown;
    // Handler exceptions caught by the control arrive here as their message text, and the
    // fixture's destructor removes this handler.
    setExceptionHandler([&](const QString& message) { shown << message; });
    fill({"a", "b"});
    show();

    // Every change report throws. The click selects item 1 with one report, so one message is
    // shown.
    list.OnChange = [](TListView*, TListItem*, TItemChange) {
        throw rtl::EGeneralError(QStringLiteral("Änderung fehlgeschlagen"));
    };
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointOf(item(1)));
    expectConsistent();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Änderung fehlgeschlagen")});
    EXPECT_TRUE(item(1)->Selected()); // the state changed all the same

    // Inside painting the error is kept and shown afterwards.
    shown.clear();
    list.OnGetImageIndex = [](TListView*, TListItem*) {
        throw rtl::EGeneralError(QStringLiteral("Kein Symbol"));
    };
    // A default image list makes the view ask for image indexes while painting, which runs the
    // throwing handler.
    TImageList images;
    list.setSmallImages(&images);
    viewport()->repaint();
    QCoreApplication::processEvents();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), QStringLiteral("Kein Symbol"));
    list.OnGetImageIndex = nullptr;
    list.setSmallImages(nullptr);
    QCoreApplication::processEvents(); // errors of late paints reach this handler
}

// ---- Caption editing --------------------------------------------------------------

// A click on the label of the item that was already selected alone starts
// its edit, once no second click made it a double click.
TEST_F(ListViewTest, AClickOnTheSelectedItemsLabelStartsItsEdit) {
    fill({"alt", "anderes"});
    show();
    item(0)->setSelected(true);
    // Clicking item 1 while item 0 is selected only selects it, and waiting out the double-click
    // interval shows that no edit starts.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(item(1)));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(list.IsEditing()); // it was not selected before

    // A double click on the now selected item must not start an edit either.
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(item(1)));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(list.IsEditing());

    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(item(1)));
    // Right after the click there is no editor yet; the edit starts only once the double-click
    // interval has passed.
    EXPECT_FALSE(list.IsEditing());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(list.IsEditing());
}

TEST_F(ListViewTest, ACommittedEditGoesThroughOnEditedIntoTheCaption) {
    fill({"alt", "anderes"});
    show();
    QString edited;
    // OnEdited may change the committed text, and the appended "!" shows that the caption takes
    // the handler's version.
    list.OnEdited = [&](TListView*, TListItem*, QString& text) {
        edited = text;
        text += QStringLiteral("!");
    };

    // EditCaption opens a line-edit editor in the viewport that holds the current caption.
    ASSERT_TRUE(item(0)->EditCaption());
    EXPECT_TRUE(list.IsEditing());
    auto* editor = viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("alt"));
    editor->setText(QStringLiteral("neu"));
    EXPECT_TRUE(item(0)->EditCaption()); // asked again: the same editor goes on
    EXPECT_EQ(viewport()->findChild<QLineEdit*>(), editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    expectConsistent();

    EXPECT_EQ(edited, QStringLiteral("neu"));
    EXPECT_EQ(item(0)->Caption(), QStringLiteral("neu!"));
    // The commit gives exactly one ctText report for item 0.
    EXPECT_EQ(textReports[item(0)], 1);
    EXPECT_FALSE(list.IsEditing());

    // Refused by OnEditing, or read-only: no editor.
    list.OnEditing = [](TListView*, TListItem*, bool& allow) { allow = false; };
    EXPECT_FALSE(item(1)->EditCaption());
    list.OnEditing = nullptr;
    list.setReadOnly(true);
    // With read-only set, EditCaption refuses even without an OnEditing handler.
    EXPECT_FALSE(item(1)->EditCaption());
    EXPECT_FALSE(list.IsEditing());
}

// ---- Columns ----------------------------------------------------------------------

TEST_F(ListViewTest, ColumnsReachTheHeaderAndReportClicksAndResizes) {
    // Columns are added inside a bracket, and EndUpdate applies the captions, widths and header
    // bitmap to Qt's header.
    list.Columns().BeginUpdate();
    for (const auto& [caption, width] :
         {std::pair{"Name", 150}, std::pair{"Größe", 0}, std::pair{"Typ", 90}}) {
        TListColumn* column = list.Columns().Add();
        column->Caption = QString::fromUtf8(caption);
        column->Width = width;
    }
    QPixmap arrow(8, 8);
    arrow.fill(Qt::red);
    list.Columns()[0]->HeaderBitmap = arrow;
    list.Columns().EndUpdate();
    fill({"a"});
    show();
    // In the report style the inner view is treated as a QTreeView, whose header has one section
    // per column.
    auto* header = static_cast<QTreeView*>(view())->header();
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->sectionSize(0), 150);
    // A width of 0 gives a zero-size section rather than a default width.
    EXPECT_EQ(header->sectionSize(1), 0);
    EXPECT_EQ(header->sectionSize(2), 90);
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe"));
    // The bitmap follows the caption.
    const QImage drawn = header->grab().toImage();
    // Scans the first section's pixels column by column for the first reddish one, which marks
    // where the bitmap is drawn.
    int firstRed = -1;
    for (int x = 0; x < 150 && firstRed < 0; ++x) {
        for (int y = 0; y < drawn.height() && firstRed < 0; ++y)
            firstRed = reddish(drawn.pixel(x, y)) ? x : -1;
    }
    // The bitmap must start to the right of the width of "Name" and inside the 150-pixel section.
    EXPECT_GT(firstRed, header->fontMetrics().horizontalAdvance(QStringLiteral("Name")));
    EXPECT_LT(firstRed, 150);

    std::vector<TListColumn*> clicked;
    int changes = 0;
    list.OnColumnClick = [&](TListView*, TListColumn* column) { clicked.push_back(column); };
    list.OnColumnsChanged = [&](TListView*) { ++changes; };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 45, header->height() / 2));
    expectConsistent();
    EXPECT_EQ(clicked, std::vector<TListColumn*>{list.Columns()[2]});

    header->resizeSection(2, 120); // as a user's drag does
    EXPECT_EQ(list.Columns()[2]->Width, 120);
    // A resize of the header section is written back to Width and reported as one column change.
    EXPECT_EQ(changes, 1);

    // Dragging a divider reports once, at the release.
    const QPoint divider(header->sectionViewportPosition(0) + 149, header->height() / 2);
    // At 149 the press is one pixel left of the 150-pixel boundary, so it catches the divider, and
    // moving 20 pixels makes the width 170.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseMove(header->viewport(), divider + QPoint(10, 0));
    QTest::mouseMove(header->viewport(), divider + QPoint(20, 0));
    EXPECT_EQ(changes, 1);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider + QPoint(20, 0));
    EXPECT_EQ(list.Columns()[0]->Width, 170);
    EXPECT_EQ(changes, 2);
    list.Columns()[0]->Width = 40; // the control's own changes are no report
    // Changed pushes the new Width to the header without raising OnColumnsChanged.
    list.Columns().Changed();
    EXPECT_EQ(header->sectionSize(0), 40);
    EXPECT_EQ(changes, 2);
}

// ---- Drawing ----------------------------------------------------------------------

TEST_F(ListViewTest, DrawsStateImagesOverlaysCutItemsTextColoursAndTheBackground) {
    TImageList images(16, 16);
    images.Add(filled(Qt::blue));
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    // A transparent image with a green 6x6 square at its centre, so as an overlay it leaves the
    // blue base visible near the corner.
    QPainter(&dot).fillRect(5, 5, 6, 6, Qt::green);
    images.Add(dot);
    TImageList states(16, 16);
    states.Add(filled(Qt::yellow));
    list.setSmallImages(&images);
    list.setStateImages(&states);
    // Image 1 is registered as overlay 0, which setOverlayIndex(0) then uses.
    list.setOverlayImages({1});
    fill({"erstes", "zweites"});
    item(0)->setImageIndex(0);
    item(0)->setOverlayIndex(0);
    item(0)->setStateIndex(0);
    item(1)->setImageIndex(0);
    item(1)->setCut(true);
    // Only item 0's text colour becomes red, so item 1's label must have no red pixels.
    list.OnCustomDrawItem = [](TListView*, TListItem* drawn, QColor& color) {
        if (drawn->Index() == 0)
            color = Qt::red;
    };
    show();
    list.setItemFocused(nullptr); // no focus frame over the pixels looked at

    // Converts an item's display rectangle from list to viewport coordinates so it can index the
    // grabbed image.
    const auto viewportRect = [this](TListItem* target, TDisplayCode code) {
        const QRect rect = target->DisplayRect(code);
        return QRect(viewport()->mapFrom(&list, rect.topLeft()), rect.size());
    };
    const auto redPixels = [](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += reddish(image.pixel(x, y)) ? 1 : 0;
        return count;
    };
    QImage image = viewport()->grab().toImage();
    const QRect icon0 = viewportRect(item(0), TDisplayCode::drIcon);
    const QRect icon1 = viewportRect(item(1), TDisplayCode::drIcon);
    ASSERT_EQ(icon0.size(), QSize(16, 16));
    // Pixel (1,1) shows the base image, the centre shows the overlay, and 8 pixels left of the
    // icon shows the yellow state image.
    EXPECT_EQ(image.pixel(icon0.topLeft() + QPoint(1, 1)), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(icon0.center()), QColor(Qt::green).rgb()); // the overlay
    EXPECT_EQ(image.pixel(icon0.left() - 8, icon0.center().y()), QColor(Qt::yellow).rgb());
    const QColor faded = image.pixelColor(icon1.topLeft() + QPoint(1, 1));
    EXPECT_NE(faded, QColor(Qt::blue)); // cut: faded
    // The cut item's icon is drawn changed from plain blue but still leans blue.
    EXPECT_GT(faded.blue(), faded.red());
    EXPECT_GT(redPixels(image, viewportRect(item(0), TDisplayCode::drLabel)), 0);
    EXPECT_EQ(redPixels(image, viewportRect(item(1), TDisplayCode::drLabel)), 0);

    // The background: tiled, at the bottom right, or none.
    const QPoint bottomRight(viewport()->width() - 2, viewport()->height() - 2);
    const QPoint bottomLeft(2, viewport()->height() - 2);
    // The 8x8 tile is small, so Tiled placement covers both bottom corners with magenta, while
    // RightBottom covers only the right one.
    QImage background(8, 8, QImage::Format_RGB32);
    background.fill(Qt::magenta);
    list.setBackgroundImage(background, TBackgroundImagePlacement::Tiled);
    image = viewport()->grab().toImage();
    EXPECT_EQ(image.pixel(bottomRight), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(bottomLeft), QColor(Qt::magenta).rgb());
    list.setBackgroundImage(background, TBackgroundImagePlacement::RightBottom);
    image = viewport()->grab().toImage();
    EXPECT_EQ(image.pixel(bottomRight), QColor(Qt::magenta).rgb());
    EXPECT_NE(image.pixel(bottomLeft), QColor(Qt::magenta).rgb());
    // A null image removes the background.
    list.setBackgroundImage(QImage(), TBackgroundImagePlacement::Tiled);
    image = viewport()->grab().toImage();
    EXPECT_NE(image.pixel(bottomRight), QColor(Qt::magenta).rgb());

    // The image lists are locals of this test, so the view drops them before they are destroyed.
    list.setSmallImages(nullptr);
    list.setStateImages(nullptr);
}

// ---- Hit tests and search ---------------------------------------------------------

TEST_F(ListViewTest, HitTestsFindTheItemUnderAPoint) {
    fill({"a", "b", "c"});
    for (TViewStyle style : {TViewStyle::vsReport, TViewStyle::vsIcon, TViewStyle::vsList}) {
        SCOPED_TRACE(static_cast<int>(style));
        list.setViewStyle(style);
        show();
        for (int i = 0; i < 3; ++i) {
            // DisplayRect is in list coordinates, which GetItemAt takes as well.
            const QPoint center = item(i)->DisplayRect(TDisplayCode::drBounds).center();
            EXPECT_EQ(list.GetItemAt(center.x(), center.y()), item(i));
        }
        // Near the bottom-right corner, beyond all three items in every style, there is no item.
        EXPECT_EQ(list.GetItemAt(list.width() - 30, list.height() - 30), nullptr);
        // Three items need no scrolling, so item 0 stays on top in each style.
        EXPECT_EQ(list.TopItem(), item(0));
    }
}

TEST_F(ListViewTest, FindCaption) {
    fill({"Alpha", "beta", "Alphabet", "gamma"});
    struct Case {
        int start;
        const char* text;
        // Matching ignores case, and partial allows a prefix match.
        bool partial, inclusive, wrap;
        int expected; // -1: none
    };
    // From 0 without inclusive, "alpha" finds nothing, because Alphabet is no exact match, but
    // with partial it finds Alphabet at 2. From 3, wrapping finds Alpha at 0, and start -1
    // searches from the first item. "bet" is no exact match even with wrap.
    const Case cases[] = {
        {0, "alpha", false, true, false, 0},   {0, "alpha", false, false, false, -1},
        {0, "alpha", true, false, false, 2},   {2, "ALPHA", true, true, false, 2},
        {3, "alpha", false, false, true, 0},   {3, "beta", false, false, false, -1},
        {-1, "gamma", false, false, false, 3}, {1, "bet", false, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "\"" << c.text << "\" from " << c.start << (c.partial ? ", partial" : "")
                     << (c.inclusive ? ", inclusive" : "") << (c.wrap ? ", wrapping" : ""));
        TListItem* found =
            list.FindCaption(c.start, QString::fromUtf8(c.text), c.partial, c.inclusive, c.wrap);
        EXPECT_EQ(found ? found->Index() : -1, c.expected);
    }
}

} // namespace
