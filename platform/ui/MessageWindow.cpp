/*
 * Post wraps a message in a custom event and queues it on the target with
 * QCoreApplication::postEvent; customEvent later unwraps it and runs it through Send inside
 * guarded. Send gives OnMessage the first chance and falls back to DefaultProc. PostMessage and
 * SendMessage find their target by casting the handle's object to TMessageWindow.
 */
#include "platform/ui/MessageWindow.h"

#include "platform/ui/Guard.h"

#include <QCoreApplication>
#include <QEvent>

namespace ui {

namespace {
// The event type is registered once, so customEvent can tell these events apart from other custom
// events.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(kernel::UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kMessageEvent), message(message), wParam(wParam), lParam(lParam) {}
    kernel::UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
} // namespace

TMessageWindow::TMessageWindow(QObject* parent) : QObject(parent) {}

TMessageWindow::~TMessageWindow() = default;

void TMessageWindow::Post(kernel::UINT message, WPARAM wParam, LPARAM lParam) {
    QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
}

void TMessageWindow::Send(kernel::UINT message, WPARAM wParam, LPARAM lParam) {
    // An empty handler, or one that returns false, passes the message on; when both callbacks are
    // empty, the message is dropped.
    if (OnMessage && OnMessage(message, wParam, lParam))
        return;
    if (DefaultProc)
        DefaultProc(message, wParam, lParam);
}

void TMessageWindow::customEvent(QEvent* event) {
    // Custom events of any other type are ignored.
    if (event->type() != kMessageEvent)
        return;
    const auto* m = static_cast<MessageEvent*>(event);
    guarded([&] { Send(m->message, m->wParam, m->lParam); });
}

bool PostMessage(kernel::HWND window, kernel::UINT message, WPARAM wParam, LPARAM lParam) {
    // This returns false when the handle's object is not a TMessageWindow.
    auto* target = dynamic_cast<TMessageWindow*>(window.object());
    if (!target)
        return false;
    target->Post(message, wParam, lParam);
    return true;
}

bool SendMessage(kernel::HWND window, kernel::UINT message, WPARAM wParam, LPARAM lParam) {
    auto* target = dynamic_cast<TMessageWindow*>(window.object());
    if (!target)
        return false;
    target->Send(message, wParam, lParam);
    return true;
}

} // namespace ui
