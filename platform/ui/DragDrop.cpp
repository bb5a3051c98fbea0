/*
 * Maps the shell-style drag-and-drop interfaces onto Qt's drag events. RegisterDragDrop attaches a
 * DropTargetFilter to a widget. The filter turns Qt's enter, move, drop and leave events into
 * IDropTarget calls, converting actions and key state with the helpers at the end. DoDragDrop
 * turns the data into a file list and runs QDrag::exec, while a DragSourceWatch asks the
 * IDropSource whether to go on. g_ownDragButtons and g_dropping carry state from a running drag
 * into these filters, and a loop set for testing replaces the whole Qt drag.
 */
#include "platform/ui/DragDrop.h"

#include "platform/kernel/PathMapping.h"
#include "platform/namespace/DataObject.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>
#include <mutex>
#include <utility>

namespace ui {

using com::ComPtr;
using shellns::DROPEFFECT_COPY;
using shellns::DROPEFFECT_LINK;
using shellns::DROPEFFECT_MOVE;
using shellns::DROPEFFECT_NONE;

namespace {

// Guards g_loop; DoDragDrop copies the loop under the lock and calls it outside it.
std::mutex g_loopMutex;
DragLoop g_loop;

// The mouse buttons of the drag this process runs: Qt's drag events of our
// own drags do not always carry the button that holds the drag.
DWORD g_ownDragButtons = 0;
// A drop into one of our windows is being carried out: what the user does
// in its menu or its questions is no longer the drag's.
bool g_dropping = false;

// The filter carries this objectName, so registrationOf can find it among the window's children.
constexpr char kRegistrationName[] = "velmora-drop-target";

// The files of any data object, as a list Qt can offer.
ComPtr<shellns::FileListDataObject> fileListOf(shellns::IDataObject* data) {
    // A file list is shared as it is. Other data is read as CF_HDROP, and each path is mapped to a
    // host path, with paths that have no mapping left out. The result is null when no path
    // remains.
    if (auto* list = dynamic_cast<shellns::FileListDataObject*>(data))
        return ComPtr<shellns::FileListDataObject>::share(list);
    shellns::STGMEDIUM medium;
    if (!data || com::FAILED(data->GetData(shellns::FORMATETC{shellns::CF_HDROP}, &medium)))
        return nullptr;
    QList<QByteArray> hosts;
    for (const QString& path : medium.hGlobal->files) {
        if (const kernel::HostPath host = kernel::windowsToHost(path); host.found())
            hosts.append(host.hostPath);
    }
    shellns::ReleaseStgMedium(&medium);
    if (hosts.isEmpty())
        return nullptr;
    return com::makeCom<shellns::FileListDataObject>(std::move(hosts), false);
}

// Qt's drag events over a registered window, as the target's calls.
class DropTargetFilter : public QObject {
public:
    // As a child of the window, the filter is deleted with it; it holds its own reference to the
    // target.
    DropTargetFilter(QWidget* window, shellns::IDropTarget* target)
        : QObject(window), m_window(window), m_target(ComPtr<shellns::IDropTarget>::share(target)) {
        setObjectName(QLatin1String(kRegistrationName));
    }
    // A filter deleted while a drag is inside sends DragLeave, so the target is not left in its
    // entered state.
    ~DropTargetFilter() override {
        if (m_inside && m_target)
            m_target->DragLeave();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the window's own events are taken. Returning true keeps the widget from handling
        // them as well.
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            handle(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::DragLeave:
            leave();
            return true;
        default:
            return false;
        }
    }

private:
    void handle(QDropEvent* event) {
        const ComPtr<shellns::IDropTarget> target = m_target; // the call may revoke
        DWORD keyState = keyStateOf(event->buttons(), event->modifiers());
        // For our own drags the buttons recorded at the start are added to enter and move. Drop is
        // left out because the button has then been released.
        if (event->source() && event->type() != QEvent::Drop)
            keyState |= g_ownDragButtons;
        const QPoint global = m_window->mapToGlobal(event->position().toPoint());
        const shellns::POINTL pt{global.x(), global.y()};
        // The effect starts as everything Qt allows; the target narrows it.
        DWORD effect = effectsOfDropActions(event->possibleActions());
        HRESULT hr = com::E_FAIL;
        guarded([&] {
            switch (event->type()) {
            case QEvent::DragEnter: {
                m_data =
                    fileListOf(shellns::FileListDataObject::fromMimeData(event->mimeData()).get());
                if (!m_data) // a drag without files: the target sees an empty list
                    m_data = com::makeCom<shellns::FileListDataObject>(QList<QByteArray>{}, false);
                m_inside = true;
                hr = target->DragEnter(m_data.get(), keyState, pt, &effect);
                break;
            }
            case QEvent::DragMove:
                hr = target->DragOver(keyState, pt, &effect);
                break;
            default: {
                // Taking m_data out and clearing m_inside means no DragLeave follows a drop.
                // Restore puts g_dropping back on every exit from Drop, including an exception,
                // and keeps the outer value for nested drops.
                const ComPtr<shellns::FileListDataObject> data = std::move(m_data);
                m_inside = false;
                const bool wasDropping = std::exchange(g_dropping, true);
                struct Restore {
                    bool value;
                    ~Restore() { g_dropping = value; }
                } restore{wasDropping};
                hr = target->Drop(data.get(), keyState, pt, &effect);
                break;
            }
            }
        });
        // hr stays E_FAIL when the guarded call raised, so a failure or exception gives no effect.
        if (com::FAILED(hr))
            effect = DROPEFFECT_NONE;
        // The target cannot widen the offer. For example, with only copy possible and the target
        // answering copy|move, copy remains.
        effect &= effectsOfDropActions(event->possibleActions());
        if (event->type() == QEvent::DragEnter) {
            // Accepted whatever the effect, or Qt would send no moves: an
            // item further on may take the drag where this point does not.
            event->setDropAction(effect ? dropActionOfEffect(effect) : Qt::IgnoreAction);
            event->accept();
            return;
        }
        // Move and drop are refused when no effect remains.
        if (effect) {
            event->setDropAction(dropActionOfEffect(effect));
            event->accept();
        } else {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
        }
    }

    void leave() {
        const ComPtr<shellns::IDropTarget> target = m_target;
        // The data is dropped every time. DragLeave goes out only after an enter that had no drop,
        // since Drop clears m_inside.
        m_data.reset();
        if (!std::exchange(m_inside, false))
            return;
        guarded([&] { target->DragLeave(); });
    }

    QWidget* m_window;
    ComPtr<shellns::IDropTarget> m_target;
    ComPtr<shellns::FileListDataObject> m_data;
    bool m_inside = false;
};

DropTargetFilter* registrationOf(QWidget* window) {
    // Direct children only, so a registration on a child widget does not count as the window's.
    return window->findChild<DropTargetFilter*>(QLatin1String(kRegistrationName),
                                                Qt::FindDirectChildrenOnly);
}

// Asks the drop source while Qt's drag loop runs: Escape and a press of
// another button cancel the drag.
class DragSourceWatch : public QObject {
public:
    DragSourceWatch(shellns::IDropSource* source, DWORD buttons)
        : m_source(source), m_buttons(buttons) {
        // A filter on the whole application sees keys and clicks in every widget while exec runs.
        qApp->installEventFilter(this);
    }
    ~DragSourceWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Keys and clicks in a drop's own menu or questions are not passed on to the drop source.
        if (g_dropping)
            return false;
        bool escape = false;
        DWORD keyState = m_buttons;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            escape = key->key() == Qt::Key_Escape;
            keyState |= keyStateOf(Qt::NoButton, key->modifiers());
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The pressed button is added to the held ones, so a second button shows in the key
            // state.
            keyState = keyStateOf(mouse->buttons() | mouse->button(), mouse->modifiers());
        } else {
            return false;
        }
        HRESULT answer = com::S_OK;
        guarded([&] { answer = m_source->QueryContinueDrag(escape, keyState); });
        // The event is still passed on (false) after the cancel.
        if (answer == shellns::DRAGDROP_S_CANCEL)
            QDrag::cancel();
        return false;
    }

private:
    shellns::IDropSource* m_source;
    DWORD m_buttons;
};

} // namespace

HRESULT RegisterDragDrop(kernel::HWND window, shellns::IDropTarget* target) {
    auto* widget = qobject_cast<QWidget*>(window.object());
    if (!widget || !target)
        return DRAGDROP_E_INVALIDHWND;
    // Only one registration per widget.
    if (registrationOf(widget))
        return DRAGDROP_E_ALREADYREGISTERED;
    widget->installEventFilter(new DropTargetFilter(widget, target));
    widget->setAcceptDrops(true);
    return com::S_OK;
}

HRESULT RevokeDragDrop(kernel::HWND window) {
    auto* widget = qobject_cast<QWidget*>(window.object());
    if (!widget)
        return DRAGDROP_E_INVALIDHWND;
    DropTargetFilter* registration = registrationOf(widget);
    if (!registration)
        return DRAGDROP_E_NOTREGISTERED;
    // Removing the filter stops further events. Detaching it lets the widget be registered again
    // at once, and deleteLater keeps it alive until a handle call in progress returns.
    widget->setAcceptDrops(false);
    widget->removeEventFilter(registration);
    // The registration may be revoked from inside one of its own calls.
    registration->setParent(nullptr);
    registration->deleteLater();
    return com::S_OK;
}

void setDragLoopForTesting(DragLoop loop) {
    std::lock_guard lock(g_loopMutex);
    g_loop = std::move(loop);
}

HRESULT DoDragDrop(shellns::IDataObject* data, shellns::IDropSource* source, DWORD okEffects,
                   DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    DragLoop loop;
    {
        std::lock_guard lock(g_loopMutex);
        loop = g_loop;
    }
    if (loop)
        return loop(data, source, okEffects, effect);
    const ComPtr<shellns::FileListDataObject> files = fileListOf(data);
    // Needs files, a source, and at least one of copy, move or link offered.
    if (!files || !source || !(okEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)))
        return com::E_INVALIDARG;
    // QDrag needs an owning QObject: the widget under the cursor, else the active window.
    QObject* dragSource = QApplication::widgetAt(QCursor::pos());
    if (!dragSource)
        dragSource = QApplication::activeWindow();
    if (!dragSource)
        return com::E_FAIL;
    const DWORD buttons = keyStateOf(QGuiApplication::mouseButtons(), Qt::NoModifier) &
                          (shellns::MK_LBUTTON | shellns::MK_RBUTTON | shellns::MK_MBUTTON);
    // Qt deletes the drag when it is done with it: another program may ask
    // for the data after the loop has returned.
    auto* drag = new QDrag(dragSource);
    drag->setMimeData(files->toMimeData());
    // The previous value is restored afterwards, which keeps a nested drag's buttons correct.
    const DWORD previousButtons = std::exchange(g_ownDragButtons, buttons);
    Qt::DropAction action = Qt::IgnoreAction;
    {
        // Scoped to exec, so the application filter is removed as soon as the loop returns.
        DragSourceWatch watch(source, buttons);
        action = drag->exec(dropActionsOfEffects(okEffects));
    }
    g_ownDragButtons = previousButtons;
    *effect = effectsOfDropActions(action) & okEffects;
    return *effect ? shellns::DRAGDROP_S_DROP : shellns::DRAGDROP_S_CANCEL;
}

Qt::DropActions dropActionsOfEffects(DWORD effects) {
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

// Copy takes precedence over move and move over link, so copy|move maps to CopyAction.
Qt::DropAction dropActionOfEffect(DWORD effect) {
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD effectsOfDropActions(Qt::DropActions actions) {
    DWORD effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    // TargetMoveAction also counts as move.
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction))
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

// Only left, right and middle buttons and Shift and Control are mapped; other buttons and
// modifiers add nothing.
DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= shellns::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= shellns::MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= shellns::MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= shellns::MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= shellns::MK_CONTROL;
    return state;
}

} // namespace ui
