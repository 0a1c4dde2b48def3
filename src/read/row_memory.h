// The row memory of a read, counted as a whole before any row is allocated:
// libpng's own two rows, the work row, and the decoded row of a non-interlaced
// image or the row store of an interlaced one. One budget holds on both
// targets, so that an image reads on Linux exactly when it reads on Windows.
#pragma once

#include <cstdint>

// Half of the 2 GiB that the 32-bit module's process can address: the host
// holds the whole image in the same space, beside the code of both.
constexpr uint64_t kRowMemoryBudget = uint64_t{1} << 30;

// Whether bytes of rows held at once fit the budget.
bool FitsRowMemory(uint64_t bytes);

// Whether reading height rows of rowBytes, interlaced or not, fits the budget.
bool ReadFitsRowMemory(uint64_t height, uint64_t rowBytes, bool interlaced);
