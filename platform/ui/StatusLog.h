#pragma once
// A hook for tests of the real program: with the environment variable
// VELMORA_STATUS_LOG naming a host file, every text that a status line of the
// main window shows is appended to that file as one line, the status bar's
// object name, a tab, then the text (UTF-8). Without the variable nothing
// happens. Like the drive table, it configures the stand-in, not the program.

class QWidget;

namespace ui {

// Follows the status bars that the form holds now.
void attachStatusLog(QWidget* form);

} // namespace ui
