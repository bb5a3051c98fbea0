// Qt's drag events as the calls of a registered drop target: files, key
// state, points and effects each way, and the end of a registration.

#include "platform/ui/DragDrop.h"
#include "platform/namespace/DataObject.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <gtest/gtest.h>

using namespace shellns;

namespace {

// A drop target that records each call and the arguments of the latest one. It reads the file list
// from the data object on enter and answers with a fixed effect masked by what the source allows.
class RecordingTarget : public IDropTarget {
public:
    QStringList calls;
    QStringList files;
    DWORD keyState = 0;
    DWORD allowed = 0;
    POINTL pt;
    // The effect the target wants. answerWith ANDs it with the allowed effects, so a wanted effect
    // that the source does not offer becomes none.
    DWORD answer = DROPEFFECT_COPY;

    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
        calls.append(QStringLiteral("enter"));
        STGMEDIUM medium;
        // Files are read only on enter and only when the data object offers the file-drop format,
        // and the medium is released once the list is copied.
        if (data && com::SUCCEEDED(data->GetData(FORMATETC{CF_HDROP}, &medium))) {
            files = medium.hGlobal->files;
            ReleaseStgMedium(&medium);
        }
        return answerWith(keys, at, effect);
    }
    HRESULT DragOver(DWORD keys, POINTL at, DWORD* effect) override {
        calls.append(QStringLiteral("over"));
        return answerWith(keys, at, effect);
    }
    HRESULT DragLeave() override {
        calls.append(QStringLiteral("leave"));
        return com::S_OK;
    }
    HRESULT Drop(IDataObject*, DWORD keys, POINTL at, DWORD* effect) override {
        calls.append(QStringLiteral("drop"));
        return answerWith(keys, at, effect);
    }

private:
    HRESULT answerWith(DWORD keys, POINTL at, DWORD* effect) {
        keyState = keys;
        pt = at;
        // allowed keeps the effects offered by the caller before *effect is overwritten with the
        // answer.
        allowed = *effect;
        *effect = answer & allowed;
        return com::S_OK;
    }
};

TEST(DragDropRegistration, QtsDragEventsReachTheTarget) {
    TempDrive drive;
    drive.makeFile("a.txt");
    QWidget window;
    window.resize(200, 100);
    const auto target = com::makeCom<RecordingTarget>();
    // Registering turns on acceptDrops for the widget, and a second registration of the same
    // window is refused with the already-registered code.
    ASSERT_EQ(ui::RegisterDragDrop(kernel::HWND(&window), target.get()), com::S_OK);
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_EQ(ui::RegisterDragDrop(kernel::HWND(&window), target.get()),
              ui::DRAGDROP_E_ALREADYREGISTERED);

    QMimeData mime;
    // The URI list names a host path inside the temporary drive, and the target is expected to see
    // it as C:\a.txt.
    mime.setData(QStringLiteral("text/uri-list"), fileUriOfHostPath(drive.host("a.txt")) + "\r\n");
    const QPoint at(10, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::RightButton,
                          Qt::ControlModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_EQ(target->files, QStringList{QStringLiteral("C:\\a.txt")});
    // The right button and Control become MK_RBUTTON | MK_CONTROL, and the point reaches the
    // target in global coordinates.
    EXPECT_EQ(target->keyState, DWORD{MK_RBUTTON | MK_CONTROL});
    EXPECT_EQ(target->allowed, DWORD{DROPEFFECT_COPY | DROPEFFECT_MOVE});
    EXPECT_EQ(target->pt.x, window.mapToGlobal(at).x());
    EXPECT_EQ(target->pt.y, window.mapToGlobal(at).y());
    EXPECT_TRUE(enter.isAccepted());
    // The target answered COPY out of COPY|MOVE, so Qt's event carries CopyAction.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    // A refusal at one point is not a refusal of the whole drag.
    target->answer = DROPEFFECT_NONE;
    QDragMoveEvent refused(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                           Qt::ShiftModifier);
    QApplication::sendEvent(&window, &refused);
    // Answering NONE only ignores this move event, and the later drop is still delivered.
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(target->keyState, DWORD{MK_LBUTTON | MK_SHIFT});

    target->answer = DROPEFFECT_MOVE;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(target->calls, (QStringList{"enter", "over", "drop"}));

    ASSERT_EQ(ui::RevokeDragDrop(kernel::HWND(&window)), com::S_OK);
    EXPECT_FALSE(window.acceptDrops());
    // After revoking, acceptDrops is off, a second revoke reports not-registered, and later drag
    // events no longer reach the target, which leaves three calls.
    EXPECT_EQ(ui::RevokeDragDrop(kernel::HWND(&window)), ui::DRAGDROP_E_NOTREGISTERED);
    QDragEnterEvent late(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &late);
    EXPECT_EQ(target->calls.size(), 3);
}

TEST(DragDropRegistration, LeavingTellsTheTarget) {
    QWidget window;
    const auto target = com::makeCom<RecordingTarget>();
    ASSERT_EQ(ui::RegisterDragDrop(kernel::HWND(&window), target.get()), com::S_OK);
    QMimeData mime; // no files: the target sees an empty list
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(target->files.isEmpty());
    // A leave event reaches the target as DragLeave, with no over or drop call.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&window, &leave);
    EXPECT_EQ(target->calls, (QStringList{"enter", "leave"}));
}

TEST(DragDropRegistration, EffectsAndDropActionsMapOneToOne) {
    // Each Qt action has its own effect bit, and DROPEFFECT_NONE converts back to
    // Qt::IgnoreAction.
    EXPECT_EQ(ui::effectsOfDropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction),
              DWORD{DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK});
    EXPECT_EQ(ui::dropActionsOfEffects(DROPEFFECT_MOVE | DROPEFFECT_LINK),
              Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(ui::dropActionOfEffect(DROPEFFECT_LINK), Qt::LinkAction);
    EXPECT_EQ(ui::dropActionOfEffect(DROPEFFECT_NONE), Qt::IgnoreAction);
}

} // namespace
