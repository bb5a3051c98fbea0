#pragma once
// A message window: a GUI-thread object that receives (message, wParam,
// lParam) posts in order and passes those its handler leaves to a default
// procedure. Posting is safe from any thread.

#include "platform/kernel/WinTypes.h"

#include <QObject>
#include <cstdint>
#include <functional>

namespace ui {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

class TMessageWindow : public QObject {
public:
    explicit TMessageWindow(QObject* parent = nullptr);
    ~TMessageWindow() override;

    kernel::HWND handle() { return kernel::HWND(this); }
    void Post(kernel::UINT message, WPARAM wParam, LPARAM lParam);
    // Handles a message at once, on the calling (GUI) thread; an exception of
    // the handler reaches the sender.
    void Send(kernel::UINT message, WPARAM wParam, LPARAM lParam);

    // Returns true when it handled the message; otherwise the default procedure runs.
    std::function<bool(kernel::UINT message, WPARAM wParam, LPARAM lParam)> OnMessage;
    std::function<void(kernel::UINT message, WPARAM wParam, LPARAM lParam)> DefaultProc;

protected:
    void customEvent(QEvent* event) override;
};

// Posts to the message window behind a handle; false when it is gone.
bool PostMessage(kernel::HWND window, kernel::UINT message, WPARAM wParam, LPARAM lParam);
// Hands a message to the message window behind a handle at once; false when it is gone.
bool SendMessage(kernel::HWND window, kernel::UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ui
