#pragma once
// The desktop's default application for a MIME type (as xdg-mime reports it)
// and the command line of its desktop entry (the freedesktop.org Desktop Entry
// rules for the Exec key), for opening one file with it.

#include <QByteArray>
#include <QList>
#include <optional>

namespace fileops {

// The host path of the desktop entry that is the default application for the
// MIME type: the id xdg-mime gives, looked up under the applications folders
// of $XDG_DATA_HOME and $XDG_DATA_DIRS. None when none is set or found.
std::optional<QByteArray> defaultDesktopEntry(const QByteArray& mimeType);

// The Exec value of a desktop entry's "[Desktop Entry]" group, its string
// escapes undone; none when the file has none.
std::optional<QByteArray> desktopEntryExec(const QByteArray& entryHostPath);

// The arguments (program first) of an Exec value to open one file: quoting
// and escapes undone, %f %F %u %U replaced by the file (added at the end when
// the value has none of them), %% a percent sign, the other field codes
// dropped. Empty when the value is malformed (an open quote) or names no
// program.
QList<QByteArray> execArguments(const QByteArray& exec, const QByteArray& file);

} // namespace fileops
