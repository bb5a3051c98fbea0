#pragma once
// A list-view control in the report style for the list-view tests, with the
// state reports it made counted per item, helpers for Qt's side of the
// selection mirror, and the control's invariants checked after every test.

#include "platform/ui/Guard.h"
#include "platform/ui/ListView.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace ui {

class ListViewFixture : public ::testing::Test {
protected:
    ListViewFixture() {
        list.resize(400, 300);
        list.setViewStyle(TViewStyle::vsReport);
        list.OnChange = [this](TListView*, TListItem* item, TItemChange change) {
            if (change == TItemChange::ctState)
                ++stateReports[item];
            else if (change == TItemChange::ctText)
                ++textReports[item];
        };
    }
    ~ListViewFixture() override { setExceptionHandler(nullptr); }
    void TearDown() override { expectConsistent(); }

    // The selected count, the stale-index mark, the first-selected hint and
    // Qt's mirror agree with the items.
    void expectConsistent() {
        const QString broken = list.checkConsistency();
        EXPECT_TRUE(broken.isEmpty()) << broken.toStdString();
    }

    void fill(const QStringList& captions) {
        list.Items().BeginUpdate();
        for (const QString& caption : captions)
            list.Items().Add()->setCaption(caption);
        list.Items().EndUpdate();
        expectConsistent();
        forgetReports();
    }
    void fillNumbered(int count) {
        list.Items().BeginUpdate();
        for (int i = 0; i < count; ++i)
            list.Items().Add()->setCaption(QStringLiteral("Datei %1").arg(i));
        list.Items().EndUpdate();
        expectConsistent();
        forgetReports();
    }
    void forgetReports() {
        stateReports.clear();
        textReports.clear();
    }
    void show() {
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    TListItem* item(int index) { return list.Items()[index]; }
    QAbstractItemView* view() { return qobject_cast<QAbstractItemView*>(list.focusWidget()); }
    QWidget* viewport() { return view()->viewport(); }
    // Where an item is, in the view's viewport.
    QPoint pointOf(TListItem* target) {
        return viewport()->mapFrom(&list, target->DisplayRect(TDisplayCode::drLabel).center());
    }
    // Qt's side of the mirror.
    std::vector<int> qtSelectedRows() {
        std::vector<int> rows;
        for (const QModelIndex& index : view()->selectionModel()->selectedRows(0))
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int qtCurrentRow() { return view()->selectionModel()->currentIndex().row(); }
    std::vector<int> selectedIndexes() {
        std::vector<int> result;
        for (int i = 0; i < list.Items().Count(); ++i) {
            if (item(i)->Selected())
                result.push_back(i);
        }
        return result;
    }
    // Items reported with ctState, by index, and how often.
    std::map<int, int> stateReportsByIndex() {
        std::map<int, int> result;
        for (const auto& [reported, count] : stateReports)
            result[reported->Index()] = count;
        return result;
    }

    TListView list;
    std::map<TListItem*, int> stateReports;
    std::map<TListItem*, int> textReports;
};

} // namespace ui
