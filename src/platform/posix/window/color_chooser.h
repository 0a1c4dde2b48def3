// The colour chooser's parts that the scripted input uses.
#pragma once

#include "window.h"

namespace fiowin {

bool IsColorChooser(HWND window);

// Selects color in the chooser (adding it to the custom colours when it is
// not among the boxes) and confirms it with OK.
void ChooseScriptedColor(HWND chooser, COLORREF color);

}  // namespace fiowin
