// The pane in drag and drop: what a drag out reports, drops on the pane's
// own empty space and on its folder items, the highlight of the item under
// the mouse, automatic scrolling, and the state left after a drag. The drag
// loop is the test's: it moves over the pane through the pane's drop-target
// calls, as the system's loop would.

#include "shelllist/ShellList.h"

#include "../shell/VerbsSupport.h"
#include "platform/fileops/FileOperation.h"
#include "platform/namespace/DataObject.h"
#include "platform/ui/DragDrop.h"

using namespace verbs_test;
using kernel::DWORD;
using shellns::DROPEFFECT_COPY;
using shellns::DROPEFFECT_LINK;
using shellns::DROPEFFECT_MOVE;
using shellns::DROPEFFECT_NONE;
using shellns::MK_CONTROL;
using shellns::MK_LBUTTON;
using shellns::MK_RBUTTON;

namespace {

// Every effect a drop source may offer. Each drop-target call may narrow the effect it is handed,
// so the tests reset their effect to this set before every call.
constexpr kernel::DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// One report of the pane's OnOperation event. Reports are kept in the order raised, so a test can
// compare the whole sequence with one EXPECT_EQ.
struct Operation {
    TDadShellOperations code;
    QStringList files;
    QString destination;
    // The defaulted comparison checks code, files and destination field by field, which is what
    // EXPECT_EQ on vectors of Operation relies on.
    bool operator==(const Operation&) const = default;
};

// GoogleTest finds this overload through argument lookup and uses it to print a failing Operation:
// the code, the files joined by '|', an arrow, then the destination.
void PrintTo(const Operation& op, std::ostream* os) {
    *os << op.code << " " << op.files.join(QLatin1Char('|')).toStdString() << " -> "
        << op.destination.toStdString();
}

// Makes BeginDragStage public so a test can start a drag from an item without simulating mouse
// presses and movement.
class TestPane : public TDadShellList {
public:
    using TDadShellList::BeginDragStage;
};

// The tree holds docs with a subfolder and two files, and a sibling folder other with one file.
// The pane shows docs and records each operation it reports.
class DragDrop : public VerbsTest {
protected:
    void SetUp() override {
        VerbsTest::SetUp();
        drive.makeDir("docs");
        drive.makeDir("docs/sub");
        drive.makeDir("other");
        drive.makeFile("docs/a.txt", "a");
        drive.makeFile("docs/b.txt", "b");
        drive.makeFile("other/c.txt", "c");
        // Each report is appended in the order the pane raises it, so tests can check both the
        // content and the order of drop and drag-out reports.
        pane.OnOperation = [this](TDadShellList*, TDadShellOperations code,
                                  const QStringList& files, const QString& destination) {
            operations.push_back({code, files, destination});
        };
        pane.setPath(QStringLiteral("C:\\docs"));
        pane.resize(400, 300);
        pane.show();
        // The pane reads its clock from ticks, so autoscroll timing is driven by assigning ticks
        // rather than by waiting. The clock starts at 1000.
        TDadShellList::setTickCountForTesting([this] { return ticks; });
    }
    void TearDown() override {
        // Both hooks are process-wide, so they are reset here to keep one test's drag loop or
        // clock out of the next test.
        ui::setDragLoopForTesting({});
        TDadShellList::setTickCountForTesting({});
        pane.hide();
        VerbsTest::TearDown();
    }

    // Linear search by caption that returns nullptr when no item has it; callers that dereference
    // the result must know that the item exists.
    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }
    // The drop-target calls take screen coordinates, so points local to the pane are mapped to
    // global ones first.
    shellns::POINTL screenPointOf(QPoint inPane) {
        const QPoint global = pane.mapToGlobal(inPane);
        return {global.x(), global.y()};
    }
    // Aims at the centre of the item's label. If the caption is missing, it records a failure and
    // falls back to the pane's origin instead of dereferencing null.
    shellns::POINTL onItem(const char* caption) {
        ui::TListItem* item = itemNamed(QString::fromUtf8(caption));
        EXPECT_NE(item, nullptr) << caption;
        return screenPointOf(item ? item->DisplayRect(ui::TDisplayCode::drLabel).center()
                                  : QPoint());
    }
    // A point on the pane's empty space: centred horizontally and 40 pixels above the bottom of
    // the client area, below the few entries of docs.
    shellns::POINTL emptySpace() {
        const QRect client = pane.ClientRect();
        return screenPointOf(QPoint(client.center().x(), client.bottom() - 40));
    }
    // Drags the named items of the pane with the button, lets the loop move
    // to `at` and drop there; `dropped` tells what the pane took.
    void dragOut(const QStringList& captions, Qt::MouseButton button, shellns::POINTL at,
                 kernel::DWORD modifiers = 0) {
        // The selection decides what is dragged, so it is cleared before the named items are
        // selected.
        pane.ClearSelection();
        for (const QString& caption : captions)
            itemNamed(caption)->setSelected(true);
        // The bit for the held button. The loop passes it with every call made while the button
        // counts as down, plus any extra modifiers.
        const kernel::DWORD held = button == Qt::RightButton ? MK_RBUTTON : MK_LBUTTON;
        // Stands in for the system's drag loop: one DragEnter, then one DragOver at the same
        // point, then either a Drop or a DragLeave. Everything is captured by reference and runs
        // synchronously inside BeginDragStage.
        ui::setDragLoopForTesting([&](shellns::IDataObject* data, shellns::IDropSource* source,
                                      kernel::DWORD ok, kernel::DWORD* effect) {
            // Records what the pane offered as a drag source, for the tests that check how
            // CopyMode narrows it.
            offered = ok;
            // While the button is held, the source has to ask for the drag to continue.
            EXPECT_EQ(source->QueryContinueDrag(false, held | modifiers), com::S_OK);
            // Each drop-target call gets a fresh copy of the offered set, because the previous
            // call may have narrowed it.
            kernel::DWORD e = ok;
            pane.DragEnter(data, held | modifiers, at, &e);
            e = ok;
            pane.DragOver(held | modifiers, at, &e);
            overEffect = e;
            // Takes the highlighted caption now, because the drop or leave clears the highlight.
            highlighted = pane.DropTargetItem() ? pane.DropTargetItem()->Caption() : QString();
            // The button is released by passing the modifiers without the held bit, so the source
            // must answer with a drop. If it does not, or if the pane refused the point, the loop
            // leaves as a cancelled drag would.
            if (source->QueryContinueDrag(false, modifiers) != shellns::DRAGDROP_S_DROP ||
                e == DROPEFFECT_NONE) {
                pane.DragLeave();
                return shellns::DRAGDROP_S_CANCEL;
            }
            *effect = ok;
            pane.Drop(data, modifiers, at, effect);
            // A zero effect after the drop is returned to the source as a cancel.
            return *effect ? shellns::DRAGDROP_S_DROP : shellns::DRAGDROP_S_CANCEL;
        });
        pane.BeginDragStage(itemNamed(captions.first()), button);
        EXPECT_EQ(pane.DragButton(), 0u); // cleared after the drag
    }

    TestPane pane;
    std::vector<Operation> operations;
    // The value the pane's clock returns.
    kernel::DWORD ticks = 1000;
    // The effects the pane last offered as a drag source.
    kernel::DWORD offered = 0;
    // The effect the pane returned from DragOver in dragOut.
    kernel::DWORD overEffect = 0;
    // The caption of the drop target after DragOver, or empty when there was none.
    QString highlighted;
};

// A left-button drop back onto the folder the item came from: DragOver answers none, so the loop
// leaves without dropping. Nothing moves, no menu appears and nothing is reported.
TEST_F(DragDrop, ALeftDropOnTheOwnListsEmptySpaceDoesNothing) {
    dragOut({QStringLiteral("a.txt")}, Qt::LeftButton, emptySpace());
    EXPECT_EQ(overEffect, DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(menu.shownCount, 0);
    EXPECT_TRUE(operations.empty());
    EXPECT_TRUE(drive.exists("docs/a.txt"));
}

// With the right button, the pane shows its drop menu even over its own folder. The fake menu
// picks the entry named in menu.choose.
TEST_F(DragDrop, ARightDropOnTheOwnListsEmptySpaceShowsTheDropMenu) {
    menu.choose = QStringLiteral("Abbrechen");
    dragOut({QStringLiteral("a.txt")}, Qt::RightButton, emptySpace());
    EXPECT_EQ(menu.shownCount, 1);
    EXPECT_EQ(menu.shown, (QStringList{"Hierher kopieren", "Hierher verschieben",
                                       "Verknüpfungen hier erstellen", "-", "Abbrechen"}));
    EXPECT_TRUE(operations.empty()); // cancelled: nothing copied, nothing reported

    // The copy entry makes a renamed copy next to the original, because the name is already taken
    // in the same folder.
    menu.choose = QStringLiteral("Hierher kopieren");
    dragOut({QStringLiteral("a.txt")}, Qt::RightButton, emptySpace());
    EXPECT_TRUE(drive.exists("docs/Kopie von a.txt"));
    const QStringList dragged = {QStringLiteral("C:\\docs\\a.txt")};
    // The drop report comes first, raised while the pane is the target. The drag-out report
    // follows once the loop returns. A drop on empty space names the shown folder with a trailing
    // separator.
    EXPECT_EQ(operations, (std::vector<Operation>{
                              {opDropped | opCopy, dragged, QStringLiteral("C:\\docs\\")},
                              {opDragOut | opCopy, dragged, QString()},
                          }));
}

// A left-button drag onto a folder item moves the files, and the highlight follows the item under
// the mouse.
TEST_F(DragDrop, ADropOnAFolderItemHighlightsItAndNamesItAsDestination) {
    dragOut({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, Qt::LeftButton, onItem("sub"));
    EXPECT_EQ(highlighted, QStringLiteral("sub"));
    EXPECT_EQ(overEffect, DWORD{DROPEFFECT_MOVE});
    EXPECT_TRUE(drive.exists("docs/sub/a.txt"));
    EXPECT_TRUE(drive.exists("docs/sub/b.txt"));
    EXPECT_FALSE(drive.exists("docs/a.txt"));
    const QStringList dragged = {QStringLiteral("C:\\docs\\a.txt"),
                                 QStringLiteral("C:\\docs\\b.txt")};
    // Here the destination is the folder item's path without a trailing separator, and the
    // drag-out report carries opLeaveFolder in addition to the move.
    EXPECT_EQ(operations, (std::vector<Operation>{
                              {opDropped | opMove, dragged, QStringLiteral("C:\\docs\\sub")},
                              {opLeaveFolder | opDragOut | opMove, dragged, QString()},
                          }));
    // No item keeps the drop-target mark once the drag is over.
    EXPECT_EQ(pane.DropTargetItem(), nullptr);
    for (int i = 0; i < pane.Items().Count(); ++i)
        EXPECT_FALSE(pane.Items()[i]->DropTarget());
}

// Here the loop plays a foreign target that just returns a chosen effect; the pane's drag-out
// report has to follow that effect.
TEST_F(DragDrop, ADragOutReportsTheEffectTheTargetDid) {
    struct Row {
        const char* name;
        kernel::DWORD effect;
        TDadShellOperations code; // 0: no report
    };
    // The expected report codes are plain numbers. A zero in the table means no report is
    // expected.
    const Row rows[] = {
        {"copy", DROPEFFECT_COPY, 5},
        {"move", DROPEFFECT_MOVE, 134},
        {"link", DROPEFFECT_LINK, 4},
        {"nothing", DROPEFFECT_NONE, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        operations.clear();
        QStringList names;
        ui::setDragLoopForTesting([&](shellns::IDataObject*, shellns::IDropSource*,
                                      kernel::DWORD ok, kernel::DWORD* effect) {
            offered = ok;
            *effect = row.effect;
            return row.effect ? shellns::DRAGDROP_S_DROP : shellns::DRAGDROP_S_CANCEL;
        });
        pane.ClearSelection();
        itemNamed(QStringLiteral("a.txt"))->setSelected(true);
        // The folder is selected as well, and the report lists it ahead of a.txt, so the order
        // does not follow the order of the setSelected calls.
        itemNamed(QStringLiteral("sub"))->setSelected(true);
        pane.BeginDragStage(itemNamed(QStringLiteral("a.txt")), Qt::LeftButton);
        // With the default copy mode, all three effects are offered.
        EXPECT_EQ(offered, kAll);
        if (row.code == 0) {
            EXPECT_TRUE(operations.empty());
            continue;
        }
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].code, row.code);
        EXPECT_EQ(operations[0].files, (QStringList{QStringLiteral("C:\\docs\\sub"),
                                                    QStringLiteral("C:\\docs\\a.txt")}));
    }
    // CopyMode narrows what is offered.
    pane.setCopyMode(cmCopy);
    pane.BeginDragStage(itemNamed(QStringLiteral("a.txt")), Qt::LeftButton);
    EXPECT_EQ(offered, DWORD{DROPEFFECT_COPY});
}

TEST_F(DragDrop, FilesThatLeftWithoutAnEffectAreReportedAsMoved) {
    // The operation moves the first file and is then cancelled: no effect
    // comes back, but the file is gone from where it was.
    fileops::setFileOperationHookForTesting(
        [this](const fileops::FileOperationCall&, bool& aborted) {
            ::rename(drive.host("other/c.txt").constData(), drive.host("docs/c.txt").constData());
            aborted = true;
            return 0;
        });
    const auto data = com::makeCom<shellns::FileListDataObject>(
        QList<QByteArray>{drive.host("other/c.txt")}, false);
    kernel::DWORD effect = kAll;
    pane.DragEnter(data.get(), MK_LBUTTON, emptySpace(), &effect);
    effect = kAll;
    pane.DragOver(MK_LBUTTON, emptySpace(), &effect);
    // A left-button drag from another folder defaults to a move.
    EXPECT_EQ(effect, DWORD{DROPEFFECT_MOVE});
    effect = kAll;
    // The call still succeeds but returns no effect because of the abort. The pane still reports a
    // move, because the file has left its source.
    EXPECT_EQ(pane.Drop(data.get(), 0, emptySpace(), &effect), com::S_OK);
    fileops::setFileOperationHookForTesting({});
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(operations, (std::vector<Operation>{{opDropped | opMove,
                                                   {QStringLiteral("C:\\other\\c.txt")},
                                                   QStringLiteral("C:\\docs\\")}}));
}

TEST_F(DragDrop, LeavingClearsTheHighlightAndTheState) {
    const auto data = com::makeCom<shellns::FileListDataObject>(
        QList<QByteArray>{drive.host("other/c.txt")}, false);
    kernel::DWORD effect = kAll;
    // Holding Control turns the drop into a copy, and the folder under the mouse becomes the
    // target.
    pane.DragEnter(data.get(), MK_LBUTTON | MK_CONTROL, onItem("sub"), &effect);
    effect = kAll;
    pane.DragOver(MK_LBUTTON | MK_CONTROL, onItem("sub"), &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    ui::TListItem* sub = itemNamed(QStringLiteral("sub"));
    EXPECT_EQ(pane.DropTargetItem(), sub);
    EXPECT_TRUE(sub->DropTarget());
    // A file is no drop target: the highlight moves off the folder.
    effect = kAll;
    // Over a file item, the highlight leaves the folder, but the drop is still taken for the
    // folder the pane shows.
    pane.DragOver(MK_LBUTTON, onItem("a.txt"), &effect);
    EXPECT_FALSE(sub->DropTarget());
    EXPECT_EQ(pane.DropTargetItem(), nullptr);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_MOVE}); // the shown folder takes it
    // The effect is not reset here; it still holds the move from the call before.
    pane.DragOver(MK_LBUTTON, onItem("sub"), &effect);
    EXPECT_TRUE(sub->DropTarget());
    // DragLeave clears both the item's mark and the pane's target item.
    pane.DragLeave();
    EXPECT_FALSE(sub->DropTarget());
    EXPECT_EQ(pane.DropTargetItem(), nullptr);
    // After leaving, a drop is not taken.
    effect = kAll;
    EXPECT_EQ(pane.Drop(data.get(), 0, onItem("sub"), &effect), com::S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_TRUE(drive.exists("other/c.txt"));
    EXPECT_FALSE(drive.exists("docs/sub/c.txt"));
    EXPECT_TRUE(operations.empty());
}

// A read-only pane refuses the drop during DragOver.
TEST_F(DragDrop, NoDropWhenReadOnlyOrRefusedByTheOwner) {
    const auto data = com::makeCom<shellns::FileListDataObject>(
        QList<QByteArray>{drive.host("other/c.txt")}, false);
    pane.setReadOnly(true);
    kernel::DWORD effect = kAll;
    pane.DragEnter(data.get(), MK_LBUTTON, emptySpace(), &effect);
    effect = kAll;
    pane.DragOver(MK_LBUTTON, emptySpace(), &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    // Leaves, so the next DragEnter starts fresh.
    pane.DragLeave();

    pane.setReadOnly(false);
    std::vector<ui::TListItem*> asked;
    // The owner's handler receives the target item, or nullptr when the target is the shown
    // folder. Setting execute to false makes Drop return E_FAIL without acting.
    pane.OnBeforeShellDrop = [&](TDadShellList*, ui::TListItem* target, bool& execute) {
        asked.push_back(target);
        execute = false;
    };
    // One pass over empty space and one over the folder item, each with its own enter, over and
    // drop.
    for (const shellns::POINTL at : {emptySpace(), onItem("sub")}) {
        effect = kAll;
        pane.DragEnter(data.get(), MK_LBUTTON, at, &effect);
        effect = kAll;
        pane.DragOver(MK_LBUTTON, at, &effect);
        effect = kAll;
        EXPECT_EQ(pane.Drop(data.get(), 0, at, &effect), com::E_FAIL);
    }
    EXPECT_EQ(asked, (std::vector<ui::TListItem*>{nullptr, itemNamed(QStringLiteral("sub"))}));
    EXPECT_TRUE(drive.exists("other/c.txt"));
    EXPECT_TRUE(operations.empty());
}

TEST_F(DragDrop, TheListScrollsNearItsEdgesOneStepPer100Ms) {
    // Sixty more files make the list taller than the 300-pixel pane, so it can scroll.
    for (int i = 0; i < 60; ++i)
        drive.makeFile(QByteArray("docs/f") + QByteArray::number(i));
    pane.FullRefresh();
    // The view lays out its items in queued events; without this, TopItem and the scroll position
    // would not be set yet.
    QCoreApplication::processEvents(); // the view lays the items out
    const QRect client = pane.ClientRect();
    // Five pixels above the bottom edge, inside the area near the edge where a drag makes the list
    // scroll.
    const shellns::POINTL nearBottom =
        screenPointOf(QPoint(client.center().x(), client.bottom() - 5));
    const shellns::POINTL middle = screenPointOf(client.center());
    const auto data = com::makeCom<shellns::FileListDataObject>(
        QList<QByteArray>{drive.host("other/c.txt")}, false);
    kernel::DWORD effect = kAll;
    pane.DragEnter(data.get(), MK_LBUTTON, nearBottom, &effect);
    // The top item at DragEnter; steps are counted as index offsets from it.
    ui::TListItem* const top = pane.TopItem();
    // Sets the clock, makes one DragOver at the point, and returns how many items the top has
    // moved since DragEnter.
    const auto over = [&](kernel::DWORD at, shellns::POINTL pt) {
        ticks = at;
        kernel::DWORD e = kAll;
        pane.DragOver(MK_LBUTTON, pt, &e);
        return pane.TopItem()->Index() - top->Index();
    };
    // Entered at 1000. At 1050 only 50 ms have passed, so there is no step. At 1101 the first step
    // comes; 1150 is within 100 ms of it, and 1202 is past that, giving the second step.
    EXPECT_EQ(over(1050, nearBottom), 0); // too soon after entering
    EXPECT_EQ(over(1101, nearBottom), 1);
    EXPECT_EQ(over(1150, nearBottom), 1);
    EXPECT_EQ(over(1202, nearBottom), 2);
    // At the centre there is no scroll margin, so the list does not move however much time has
    // passed.
    EXPECT_EQ(over(1400, middle), 2); // no margin, no step
    pane.DragLeave();
}

// setOleDragDrop switches Qt's acceptDrops with it; both are on by default.
TEST_F(DragDrop, TheRegistrationFollowsOleDragDrop) {
    EXPECT_TRUE(pane.acceptDrops());
    pane.setOleDragDrop(false);
    EXPECT_FALSE(pane.acceptDrops());
    pane.setOleDragDrop(true);
    EXPECT_TRUE(pane.acceptDrops());
    EXPECT_TRUE(pane.OleDragDrop());
}

} // namespace
