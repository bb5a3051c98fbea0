#pragma once
// The application object: title, main window, the error box for exceptions,
// message processing, termination, running code on the GUI thread, the hint
// and the hourglass cursor.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {

class TApplication {
public:
    // Created once, after the QApplication; installs itself as the handler of
    // the exception guard and of the component layer's application hooks.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication* instance();

    QString Title() const { return m_title; }
    void setTitle(const QString& title);
    // The first form made main stays the main window; the program ends with it.
    QWidget* MainForm() const { return m_mainForm; }
    void setMainForm(QWidget* form);

    // The error box: titled with the application title, the message with a
    // full stop added when it has none.
    void HandleException(const QString& message);
    // Shows a message box with an OK button only.
    void MessageBox(const QString& text, const QString& caption);
    void ProcessMessages();
    // Minimises the program: its main window goes to the task bar.
    void Minimize();
    bool Minimized() const;
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Runs f on the GUI thread and waits for it; on the GUI thread it just runs
    // it. An exception from f is raised again in the calling thread.
    void Synchronize(const std::function<void()>& f);

    QString Hint() const { return m_hint; }
    void setHint(const QString& hint) { m_hint = hint; }
    // Hourglass on and back; calls nest.
    void setBusy(bool busy);

    // How message boxes are shown: tests install a responder that records
    // them instead of waiting for a person.
    using MessagePresenter = std::function<void(const QString& title, const QString& text)>;
    void setMessagePresenter(MessagePresenter presenter) { m_presenter = std::move(presenter); }

    // Runs the message loop until the main window closes.
    int Run();

private:
    void present(const QString& title, const QString& text);

    QString m_title;
    QPointer<QWidget> m_mainForm;
    QString m_hint;
    bool m_terminated = false;
    int m_busyDepth = 0;
    MessagePresenter m_presenter;
};

} // namespace ui
