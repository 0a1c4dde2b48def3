// The save options the module keeps between runs in section "PNG" of "Tamso32.INI".
#pragma once

#include "write/save_options.h"

// The module-wide settings, read by the writer and replaced by the Save Options dialog.
PngSettings& CurrentPngSettings();

// Reads the six keys of the Save Options and Threads, and remembers them as found.
void LoadSettings();
// Writes the six keys whose values changed since LoadSettings and those of
// them the file does not have; leaves every other key as the file has it now.
void SaveSettings();
