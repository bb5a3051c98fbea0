#pragma once
// The one guard through which every entry from Qt reaches the program's code
// (event overrides, slots, timers, queued calls). An exception that leaves the
// guarded code is handed to the application's exception handler (the error
// box); it never crosses a Qt frame.

#include <QString>
#include <functional>

namespace ui {

// Runs f; an exception is shown at once. Returns false when one was raised.
bool guarded(const std::function<void()>& f) noexcept;

// For code run inside painting, a model's data() or a sort, where no box may
// open: the exception is kept and shown afterwards through a queued call.
bool guardedDeferred(const std::function<void()>& f) noexcept;

// The handler that shows an exception's message (the application object
// installs its HandleException). Without one the message goes to stderr.
void setExceptionHandler(std::function<void(const QString& message)> handler);
void showException(const QString& message);

} // namespace ui
