// The candidates of the row filter, in two forms that give the same bytes and
// costs: plain C++, and SSE2 where the compiler targets it. Each writes its
// filtered bytes into out and returns their cost, or gives up with any cost
// above limit once its cost passes limit (such a candidate cannot win).
#pragma once

#include <cstddef>
#include <cstdint>

struct RowFilterKernels {
  size_t (*costOfNone)(const uint8_t* row, size_t n);
  size_t (*sub)(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                uint8_t* out);
  size_t (*up)(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
               uint8_t* out);
  size_t (*average)(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                    uint8_t* out);
  size_t (*paeth)(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                  uint8_t* out);
};

// A filtered byte's cost: its distance from zero read as a signed byte.
inline size_t ByteCost(uint8_t v) { return v < 128 ? v : 256u - v; }

// The Paeth predictor of one byte, as both forms compute it for the bytes that
// they filter one at a time.
inline uint8_t PaethPredictor(int left, int above, int aboveLeft) {
  int pa = above - aboveLeft;
  int pb = left - aboveLeft;
  int pc = pa + pb;
  pa = pa < 0 ? -pa : pa;
  pb = pb < 0 ? -pb : pb;
  pc = pc < 0 ? -pc : pc;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  if (pb <= pc) return static_cast<uint8_t>(above);
  return static_cast<uint8_t>(aboveLeft);
}

extern const RowFilterKernels kPlainRowFilterKernels;
#ifdef __SSE2__
extern const RowFilterKernels kSse2RowFilterKernels;
#endif
