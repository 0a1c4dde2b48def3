// The inverse of the row filter: each filtered row of the image data back to
// its bytes, from the row above in the same pass (all zeros for a pass's first
// row). Two forms that give the same bytes: plain C++, and SSE2 where the
// compiler targets it and it pays (Up at any pixel size; Sub, Average and
// Paeth pixel by pixel for pixels of 3, 4, 6 and 8 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

// Reconstructs n bytes of a row filtered with type (0 to 4) from in into out,
// bpp being the distance to the byte of the pixel on the left (at least 1);
// previous is the reconstructed row above. out never overlaps in or previous.
// False for a filter type above 4, which no row may carry.
bool UnfilterRow(uint8_t type, const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp,
                 uint8_t* out);
// The same with the plain code alone.
bool UnfilterRowPlain(uint8_t type, const uint8_t* in, const uint8_t* previous, size_t n,
                      size_t bpp, uint8_t* out);
