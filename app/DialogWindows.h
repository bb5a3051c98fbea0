#pragma once
// The dialog windows of the program, made at start-up after the main window.

class TMainForm;

// Creates the dialogs in their start-up order (folder name, options, marking,
// command, filter, about), each once and hidden, owned by the main window,
// which reaches them through its members of the same names. Must run after
// the main window's FormCreate, since the options dialog takes the editor read
// from the options file; from then on the options file's editor is the one
// the options dialog holds.
void CreateDialogWindows(TMainForm& mainForm);
