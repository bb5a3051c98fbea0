/*
 * Routes exceptions from guarded code to one replaceable handler. messageOf turns any exception
 * into text. showException hands that text to the installed handler, or to stderr. The two guards
 * differ only in whether the message is shown at once or later, through a queued call on the
 * application object. The mutex guards the handler slot against being replaced while it is being
 * read.
 */
#include "platform/ui/Guard.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <mutex>

namespace ui {

namespace {
std::mutex g_handlerMutex;
std::function<void(const QString&)> g_handler;

QString messageOf(std::exception_ptr error) {
    try {
        // Rethrowing the stored exception lets the catch clauses pick the most specific type.
        // rtl::Exception is tested before std::exception so its own message wins; anything else
        // gets a fixed text.
        std::rethrow_exception(error);
    } catch (const rtl::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
} // namespace

void setExceptionHandler(std::function<void(const QString& message)> handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void showException(const QString& message) {
    std::function<void(const QString&)> handler;
    {
        std::lock_guard lock(g_handlerMutex);
        // A copy is taken under the lock and called outside it, so a handler that calls
        // setExceptionHandler or showException itself does not deadlock.
        handler = g_handler;
    }
    try {
        if (handler)
            handler(message);
        else
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    } catch (...) {
        // A handler that throws falls back to stderr, so showException never throws; the noexcept
        // guards depend on this.
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
}

bool guarded(const std::function<void()>& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        showException(messageOf(std::current_exception()));
        return false;
    }
}

bool guardedDeferred(const std::function<void()>& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        const QString message = messageOf(std::current_exception());
        // The message is captured by value because the exception is gone when the queued call
        // runs. Without an application object there is nothing to queue on, so the message is
        // shown at once.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [message] { showException(message); }, Qt::QueuedConnection);
        else
            showException(message);
        return false;
    }
}

} // namespace ui
