// The escape operations on a record's TransparencyTable.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum : uint32_t {
  ESC_QUERY = 0,
  ESC_GETCOUNT = 1,
  ESC_GETENTRY = 2,
  ESC_SETENTRY = 3,
};

// Carries out one escape operation on the record in fileData: 1 done, 0 refused.
// The host vouches for the addresses it passes in the values.
int32_t EscapeTransparency(HGLOBAL fileData, uint32_t operation, INT_PTR value1, INT_PTR value2,
                           INT_PTR value3);
