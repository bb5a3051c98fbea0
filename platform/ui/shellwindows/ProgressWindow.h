#pragma once
// The progress window of a file operation: what is done ("Kopieren",
// "Verschieben", "Löschen"), the current file, a bar over bytes and items,
// speed and time left, and "Abbrechen".

#include "platform/fileops/OperationWindows.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace shellwindows {

// The window's caption for an operation.
QString operationCaption(fileops::OperationKind kind);
// "12,5 MB/s" and "Noch etwa 3 Minuten" style texts of a snapshot.
QString speedText(const fileops::ProgressSnapshot& snapshot);
QString timeLeftText(const fileops::ProgressSnapshot& snapshot);
// The bar's position in 0..1000 over bytes and items; -1 while the total is still counted.
int progressPermille(const fileops::ProgressSnapshot& snapshot);

class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, const fileops::ProgressSnapshot& snapshot,
                   std::function<void()> cancel);
    void update(const fileops::ProgressSnapshot& snapshot);

protected:
    void reject() override; // Escape and the title bar's close cancel, as the button does

private:
    void cancel();

    std::function<void()> m_cancel;
    QLabel* m_file;
    QLabel* m_details;
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
};

} // namespace shellwindows
