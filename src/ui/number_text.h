// Number texts of the Properties dialog, grouped by the thousands separator of
// the regional settings ("intl" "sThousand", default ",").
#pragma once

#include <cstddef>
#include <cstdint>

// Large enough for any count with its separators and a size format around it.
constexpr size_t kNumberTextSize = 64;

// The decimal text of count: the highest group without leading zeros, every
// lower group of three digits after the separator's first character.
void FormatThousands(uint64_t count, char* output, size_t size);

// "N Bytes" up to 99 KB (101376 bytes), above it "N KB" rounded to the nearest
// KB, N with thousands separators.
void FormatByteSize(uint64_t count, char* output, size_t size);
