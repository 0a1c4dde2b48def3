// The module's help file, asked for from the module's own directory.
#pragma once

#include "platform/win32.h"

// The help context of the Save Options dialog.
constexpr ULONG_PTR kSaveOptionsHelpContext = 1213;

// Sends the help engine command for the help file of the module's own string
// table (string 140, "FIO.HLP>d"), with the module's directory current while it
// does so; the caller's current directory is restored afterwards.
void AskHelpEngine(HWND window, UINT command, ULONG_PTR data);
