#pragma once
// The windows of file operations as Qt widgets: the one implementation of
// fileops::IOperationWindows the program uses. Every window is parented to
// the active window and modal.

#include "platform/fileops/OperationWindows.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;

namespace shellwindows {

class ProgressWindow;

class ShellWindows : public fileops::IOperationWindows {
public:
    ~ShellWindows() override;
    bool confirmDelete(fileops::DeleteQuestion question, const QStringList& names) override;
    fileops::ReplaceAnswer askReplace(const fileops::FileFacts& existing,
                                      const fileops::FileFacts& incoming) override;
    fileops::MergeAnswer askMerge(const fileops::FileFacts& existing,
                                  const fileops::FileFacts& incoming) override;
    fileops::ErrorAnswer askError(fileops::OperationKind kind, const QString& path,
                                  const QString& text) override;
    void showMessage(const QString& text) override;
    QString askRestoreFolder(const QString& itemName, const QString& originalFolder) override;
    bool shiftHeld() override;
    void showProgress(const fileops::ProgressSnapshot& snapshot,
                      std::function<void()> cancel) override;
    void updateProgress(const fileops::ProgressSnapshot& snapshot) override;
    void closeProgress() override;

private:
    QPointer<ProgressWindow> m_progress;
};

// Installs the Qt windows for every file operation (the program calls this
// at start-up; SHFileOperation falls back to them when nothing is installed).
void installShellWindows();

// The texts of the questions, for the windows and their tests.
QString deleteQuestionText(fileops::DeleteQuestion question, const QStringList& names);
QString deleteQuestionTitle(fileops::DeleteQuestion question, const QStringList& names);
QString errorTitle(fileops::OperationKind kind);

// The message boxes as the windows show them (built, not shown), for screenshots and tests.
QMessageBox* makeDeleteQuestion(QWidget* parent, fileops::DeleteQuestion question,
                                const QStringList& names);
QMessageBox* makeErrorQuestion(QWidget* parent, fileops::OperationKind kind, const QString& path,
                               const QString& text);

} // namespace shellwindows
