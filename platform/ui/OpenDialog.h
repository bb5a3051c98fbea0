#pragma once
// The system's file-open dialog. The program speaks Windows paths; the dialog
// shows the host's files, so its starting folder, its proposal and the file
// picked are mapped through the drive table on the way in and out.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ui {

struct TOpenFileRequest {
    QString Title;      // the window's caption
    QString Filter;     // pairs "description|patterns", patterns separated by ";"
    QString DefaultExt; // without the dot; added to a name picked without extension
    QString InitialDir; // Windows path of the folder to start in; empty: the current folder
    QString FileName;   // Windows path or name proposed in the name field; may be empty
};

// Shows the dialog modally. The Windows path of the file picked, or none when
// the user cancelled or picked a file that lies under no drive.
std::optional<QString> GetOpenFileName(QWidget* owner, const TOpenFileRequest& request);

// The dialog's name filters for a filter of "description|patterns" pairs:
// the description with its own "(...)" replaced by the patterns as the host
// matches them ("*.*" is every file, also one without an extension).
QStringList openDialogNameFilters(const QString& filter);

// The host path that a pick stands for: an existing file as it is; a name
// without extension that does not exist gets the default extension.
QByteArray withDefaultExtension(const QByteArray& hostPath, const QString& defaultExt);

} // namespace ui
