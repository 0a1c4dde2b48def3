// The dialog manager's parts that the colour chooser and the scripted input share.
#pragma once

#include "../resource_format.h"
#include "window.h"

namespace fiowin {

// Creates a dialog and its controls from a decoded template, hidden, before
// WM_INITDIALOG; NULL when a control's class is unknown or memory runs out.
HWND CreateDialogWindow(const fio::res::DialogTemplate& dialogTemplate, HINSTANCE instance,
                        HWND owner, DLGPROC proc);

// Initialises, shows and runs a created dialog modally, then destroys it;
// returns its end code.
INT_PTR RunDialog(HWND dialog, LPARAM initParam);

// The push button that Enter presses: the focused push button when it has the
// default style, else the one of the dialog's default id (DM_SETDEFID, at
// first the last button the template gives the default style); NULL for none.
HWND DefaultButton(HWND dialog);

// Whether dialog has ended (or is gone).
bool DialogEnded(HWND dialog);

}  // namespace fiowin
