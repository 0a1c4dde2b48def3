// The row filter of the image data the module writes: per row, the filter that
// libpng 1.6 chooses by default, so that the filtered stream is the one libpng
// itself would deflate. Palette images and depths below 8 get no filter; the
// others try all five and keep the one whose bytes, read as signed, have the
// smallest sum of magnitudes, the earlier filter winning a tie.
#pragma once

#include <cstddef>
#include <cstdint>

enum RowFilterType : uint8_t {
  kFilterNone = 0,
  kFilterSub = 1,
  kFilterUp = 2,
  kFilterAverage = 3,
  kFilterPaeth = 4,
};

// Which filters a row of an image may use, as a bit per filter type.
struct RowFilterChoice {
  unsigned allowed = 1u << kFilterNone;
  // Distance in bytes to the corresponding byte of the pixel on the left (at least 1).
  size_t bytesPerPixel = 1;
};

// The choice for an image: no filter for palette images and depths below 8;
// without a row above (a height of 1) the filters that read it are dropped, and
// without a pixel on the left (a width of 1) those that read that.
RowFilterChoice ChooseRowFilters(uint32_t width, uint32_t height, int bitDepth, int colorType,
                                 int samplesPerPixel);

// Filters one row of rowBytes bytes into out (rowBytes + 1 bytes: the filter
// type, then the filtered bytes). previous is the row above in the same pass,
// all zeros for the first row of a pass. scratch holds 2 × rowBytes bytes for
// the candidates.
void FilterRow(const RowFilterChoice& choice, const uint8_t* row, const uint8_t* previous,
               size_t rowBytes, uint8_t* scratch, uint8_t* out);

// The same with the plain candidates alone, where FilterRow uses SSE2; the
// bytes are the same.
void FilterRowPlain(const RowFilterChoice& choice, const uint8_t* row, const uint8_t* previous,
                    size_t rowBytes, uint8_t* scratch, uint8_t* out);
