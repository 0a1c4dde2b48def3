// The row memory of a read, counted as a whole before any row is allocated:
// libpng's own two rows, the work row, and the decoded row of a non-interlaced
// image or the row store of an interlaced one. One budget holds on both
// targets, so that an image reads on Linux exactly when it reads on Windows.
#pragma once

#include <cstdint>

#include "read/row_budget.h"

// Whether reading height rows of rowBytes, interlaced or not, fits the budget.
bool ReadFitsRowMemory(uint64_t height, uint64_t rowBytes, bool interlaced);
