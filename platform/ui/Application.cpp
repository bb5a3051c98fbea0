/*
 * Connects the Qt application to the run-time and component layers. The constructor registers this
 * object as the exception guard's handler. It also installs hooks that route main-window lookup,
 * message boxes, termination, the busy cursor and the hint to its own methods, and the destructor
 * removes both. Error boxes and message boxes all pass through present, which uses a test
 * presenter when one is set. setBusy counts its depth so the destructor can pop every cursor it
 * pushed.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/StatusLog.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <exception>

namespace ui {

namespace {
// Set by the newest constructor; a destructor clears it only when it still points at that object.
TApplication* g_instance = nullptr;
}

TApplication::TApplication() {
    g_instance = this;
    // The desktop's icon theme when the platform names none, chosen before any
    // window asks for an icon, so all of them come from the same theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The fonts the forms name, with the closest fonts a Linux desktop has.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    setExceptionHandler([this](const QString& message) { HandleException(message); });
    rtl::installApplicationHooks({
        [this] { return kernel::HWND(m_mainForm.data()); },
        [this](const QString& text) { MessageBox(text, m_title); },
        [this] { Terminate(); },
        [this](bool busy) { setBusy(busy); },
        [this](const QString& hint) { setHint(hint); },
    });
}

TApplication::~TApplication() {
    // The hooks go first, so no callback can reach this object while it is destroyed.
    setExceptionHandler({});
    rtl::installApplicationHooks({});
    // Pops each override cursor still pushed.
    while (m_busyDepth > 0)
        setBusy(false);
    if (g_instance == this)
        g_instance = nullptr;
}

TApplication* TApplication::instance() {
    return g_instance;
}

void TApplication::setTitle(const QString& title) {
    // Boxes take the title themselves; Qt's display name would be appended to
    // every window's caption.
    m_title = title;
}

void TApplication::setMainForm(QWidget* form) {
    // m_mainForm is a QPointer that becomes null when its form is deleted, so after that a new
    // form can be made main.
    if (m_mainForm)
        return;
    m_mainForm = form;
    attachStatusLog(form);
}

void TApplication::HandleException(const QString& message) {
    QString text = message;
    // For example, "Access denied" becomes "Access denied."; a message already ending in a full
    // stop is left as it is.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    present(m_title, text);
}

void TApplication::MessageBox(const QString& text, const QString& caption) {
    present(caption, text);
}

void TApplication::present(const QString& title, const QString& text) {
    if (m_presenter) {
        m_presenter(title, text);
        return;
    }
    // The box stacks on an open modal dialog; otherwise it goes on the main form, which may be
    // null.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = m_mainForm;
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TApplication::Minimize() {
    if (m_mainForm)
        m_mainForm->setWindowState(m_mainForm->windowState() | Qt::WindowMinimized);
}

bool TApplication::Minimized() const {
    return m_mainForm && m_mainForm->isMinimized();
}

void TApplication::Terminate() {
    // Run checks this flag, so a Terminate before Run makes Run return 0 without entering the
    // loop.
    m_terminated = true;
    QCoreApplication::quit();
}

void TApplication::Synchronize(const std::function<void()>& f) {
    // A blocking queued call from the GUI thread would wait on itself, so f runs directly there.
    if (QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    // The blocking connection waits until the lambda has run, which keeps the captured references
    // valid. The exception is stored and raised again in the caller, because it cannot cross
    // threads.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TApplication::setBusy(bool busy) {
    if (busy) {
        ++m_busyDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
}

int TApplication::Run() {
    if (m_terminated)
        return 0;
    return QApplication::exec();
}

} // namespace ui
