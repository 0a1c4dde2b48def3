// Inspection of a PNG file into a new FileDataRecord.
#pragma once

#include "platform/win32.h"

// Reads the signature and the chunks before the image data from hFile and
// returns a new, unlocked FileDataRecord describing the image, or 0.
HGLOBAL GetPngFileData(HFILE hFile);
