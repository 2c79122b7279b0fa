#pragma once
// Modal dialogs of the IM client. The nested loop is the platform's, which
// runs on glib's default context like the main loop, so the chat library
// keeps working while a dialog is open.
//
// Threads: UI thread only.
namespace plat {
class Dialog;
class Window;
}  // namespace plat

// Creates `dialog` from the dialog description `templateId` centred over
// `parent` (the screen without one), disables the parent, runs until
// EndGlibModal and destroys the window. The result code; -1 when the
// description is unknown or the window could not be made.
int RunGlibModal(plat::Window* parent, int templateId, plat::Dialog& dialog);
// Ends the dialog's loop with `code` and re-enables its parent.
void EndGlibModal(plat::Dialog& dialog, int code);
