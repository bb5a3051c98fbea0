#include "platform/ui/shellwindows/ShellWindows.h"

#include "platform/kernel/PathMapping.h"
#include "platform/ui/shellwindows/ProgressWindow.h"
#include "platform/ui/shellwindows/ReplaceDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace shellwindows {

using namespace fileops;

namespace {

// Prefers the active modal widget, so a new window stacks above a dialog that is already open;
// falls back to the active window, which may be null.
QWidget* owner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString quoted(const QString& name) {
    return QStringLiteral("\"%1\"").arg(name);
}

} // namespace

// One name is shown quoted; several are counted, so three names give "diese 3 Elemente".
QString deleteQuestionText(DeleteQuestion question, const QStringList& names) {
    const bool one = names.size() == 1;
    const QString what =
        one ? quoted(names.front()) : QStringLiteral("diese %1 Elemente").arg(names.size());
    switch (question) {
    case DeleteQuestion::ToTrash:
        return QStringLiteral("Möchten Sie %1 in den Papierkorb verschieben?").arg(what);
    case DeleteQuestion::Permanently:
        return QStringLiteral("Möchten Sie %1 endgültig löschen?").arg(what);
    case DeleteQuestion::NoTrashPermanently:
        return one ? QStringLiteral("%1 kann nicht in den Papierkorb verschoben werden. Möchten "
                                    "Sie es endgültig löschen?")
                         .arg(what)
                   : QStringLiteral("%1 Elemente können nicht in den Papierkorb verschoben werden. "
                                    "Möchten Sie sie "
                                    "endgültig löschen?")
                         .arg(names.size());
    }
    // Reached only for a value outside the enum, giving an empty text.
    return {};
}

// The title depends only on whether exactly one name is given; the question kind is ignored.
QString deleteQuestionTitle(DeleteQuestion, const QStringList& names) {
    return names.size() == 1 ? QStringLiteral("Löschen von Dateien bestätigen")
                             : QStringLiteral("Löschen mehrerer Dateien bestätigen");
}

QString errorTitle(OperationKind kind) {
    switch (kind) {
    case OperationKind::Copy:
        return QStringLiteral("Fehler beim Kopieren der Datei oder des Ordners");
    case OperationKind::Move:
        return QStringLiteral("Fehler beim Verschieben der Datei oder des Ordners");
    case OperationKind::Delete:
    case OperationKind::Trash:
        return QStringLiteral("Fehler beim Löschen der Datei oder des Ordners");
    case OperationKind::Rename:
        return QStringLiteral("Fehler beim Umbenennen der Datei oder des Ordners");
    }
    return {};
}

QMessageBox* makeDeleteQuestion(QWidget* parent, DeleteQuestion question,
                                const QStringList& names) {
    // Moving to the trash gets a question icon; both kinds of permanent deletion get a warning
    // icon.
    auto* box = new QMessageBox(question == DeleteQuestion::ToTrash ? QMessageBox::Question
                                                                    : QMessageBox::Warning,
                                deleteQuestionTitle(question, names),
                                deleteQuestionText(question, names), QMessageBox::NoButton, parent);
    // Plain text, so file names that look like markup are shown literally.
    box->setTextFormat(Qt::PlainText);
    QPushButton* yes = box->addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    // Moving to the trash confirms what the user asked for; deleting for good destroys.
    box->setDefaultButton(question == DeleteQuestion::ToTrash ? yes : no);
    // Esc or closing the box counts as "Nein", so confirmDelete returns false.
    box->setEscapeButton(no);
    return box;
}

QMessageBox* makeErrorQuestion(QWidget* parent, OperationKind kind, const QString& path,
                               const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Critical, errorTitle(kind),
                        path + QStringLiteral("\n\n") + text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("&Wiederholen"), QMessageBox::AcceptRole);
    QPushButton* skip = box->addButton(QStringLiteral("Ü&berspringen"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // Enter skips the failing item rather than retrying or cancelling the whole operation.
    box->setDefaultButton(skip);
    box->setEscapeButton(cancel);
    // Wide enough for its title: a message box sizes itself by its text only.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(440, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

ShellWindows::~ShellWindows() {
    delete m_progress.data();
}

bool ShellWindows::confirmDelete(DeleteQuestion question, const QStringList& names) {
    // Owned here so the box is destroyed after exec instead of living on as a child of its parent.
    std::unique_ptr<QMessageBox> box(makeDeleteQuestion(owner(), question, names));
    box->exec();
    // Only the "Ja" button's role confirms; Esc maps to "Nein" and yields false.
    return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
}

ReplaceAnswer ShellWindows::askReplace(const FileFacts& existing, const FileFacts& incoming) {
    ReplaceDialog dialog(owner(), existing, incoming);
    return dialog.ask();
}

MergeAnswer ShellWindows::askMerge(const FileFacts& existing, const FileFacts& incoming) {
    ReplaceDialog dialog(owner(), existing, incoming, true);
    // The merge window offers four answers; any answer other than Yes, YesToAll or No becomes
    // Cancel.
    switch (dialog.ask()) {
    case ReplaceAnswer::Yes:
        return MergeAnswer::Yes;
    case ReplaceAnswer::YesToAll:
        return MergeAnswer::YesToAll;
    case ReplaceAnswer::No:
        return MergeAnswer::No;
    default:
        return MergeAnswer::Cancel;
    }
}

ErrorAnswer ShellWindows::askError(OperationKind kind, const QString& path, const QString& text) {
    std::unique_ptr<QMessageBox> box(makeErrorQuestion(owner(), kind, path, text));
    box->exec();
    // Button roles map to answers: "Wiederholen" is AcceptRole and means retry, "Überspringen" is
    // ActionRole and means skip, and everything else, including Esc, means cancel.
    switch (box->buttonRole(box->clickedButton())) {
    case QMessageBox::AcceptRole:
        return ErrorAnswer::Retry;
    case QMessageBox::ActionRole:
        return ErrorAnswer::Skip;
    default:
        return ErrorAnswer::Cancel;
    }
}

void ShellWindows::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, owner());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString ShellWindows::askRestoreFolder(const QString& itemName, const QString& originalFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        owner(), QStringLiteral("Neuer Ort für %1 (%2 gibt es nicht mehr)")
                     .arg(quoted(itemName), originalFolder));
    // An empty choice means the user cancelled the folder picker.
    if (chosen.isEmpty())
        return {};
    // The chosen host path is encoded and converted to its Windows form; if the conversion gives
    // nothing, the result is empty, just as on cancel.
    return kernel::hostToWindows(QFile::encodeName(chosen)).value_or(QString());
}

bool ShellWindows::shiftHeld() {
    // Reads the keyboard state now, not the modifiers of the last event.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void ShellWindows::showProgress(const ProgressSnapshot& snapshot, std::function<void()> cancel) {
    // Any earlier progress window is deleted first, so at most one exists at a time; deleting a
    // null QPointer target does nothing.
    delete m_progress.data();
    m_progress = new ProgressWindow(owner(), snapshot, std::move(cancel));
    m_progress->show();
}

void ShellWindows::updateProgress(const ProgressSnapshot& snapshot) {
    // The QPointer becomes null if the window was already destroyed, so updates after that are
    // ignored.
    if (m_progress)
        m_progress->update(snapshot);
}

void ShellWindows::closeProgress() {
    // Deleted, not closed: closing a dialog would count as its cancel.
    delete m_progress.data();
}

void installShellWindows() {
    // Hands a shared instance to fileops, which uses it for all later operation windows.
    setOperationWindows(std::make_shared<ShellWindows>());
}

} // namespace shellwindows
