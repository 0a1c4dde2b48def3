// The one budget for the rows a read holds at once, which the row store and
// the read's whole count both answer to.
#pragma once

#include <cstdint>

// Half of the 2 GiB that the 32-bit module's process can address: the host
// holds the whole image in the same space, beside the code of both.
constexpr uint64_t kRowMemoryBudget = uint64_t{1} << 30;

// Whether bytes of rows held at once fit the budget.
constexpr bool FitsRowMemory(uint64_t bytes) { return bytes <= kRowMemoryBudget; }
