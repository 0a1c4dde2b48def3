// HostDataType codes: one bit per pixel layout of the host's rows.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum : uint32_t {
  HDT_CMYK32 = 1,
  HDT_RGB24 = 2,
  HDT_INDEX8 = 4,
  HDT_INDEX4 = 8,
  HDT_RGB16 = 16,
  HDT_GRAY8 = 32,
  HDT_BW1 = 64,
  HDT_RGB32 = 512,
  HDT_TYPE1024 = 1024,
};

// Bits per pixel of the host's rows for a data type; 0 for an unknown code.
int32_t BitsPerPixel(uint32_t dataType);

// The resource string that names a data type, or 0 when it has none.
UINT DataTypeNameId(uint32_t dataType);

// The display's logical pixels per inch, 72 and 72 when it cannot be asked.
int GetDisplayResolution(int32_t* xOut, int32_t* yOut);
