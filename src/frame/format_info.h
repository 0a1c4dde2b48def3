// The FormatInfoRecord of the PNG format.
#pragma once

#include "platform/win32.h"

// Fills a FormatInfoRecord block with the PNG format's values.
void FillPngFormatInfo(HGLOBAL block);
