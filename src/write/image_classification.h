// How a host data type is written: PNG colour type, bit depth and the row work it needs.
#pragma once

#include <cstdint>

enum : uint32_t {
  // One palette index per host byte, packed two to a byte by the codec.
  WF_PACK = 256,
  // 16-bit host pixels expanded to 8-bit red, green and blue samples.
  WF_HICOLOR = 512,
};

struct HostImageClass {
  int colorType = 0;
  int bitDepth = 0;
  uint32_t writeFlags = 0;
};

// False for a data type the module does not write (HDT_CMYK32, HDT_RGB32,
// HDT_TYPE1024 and unknown codes). Palette and 1-bit types ignore hasAlpha.
bool ClassifyHostImage(uint32_t dataType, bool hasAlpha, HostImageClass* out);

int SamplesPerPixel(int colorType);
bool HasAlphaChannel(int colorType);
bool HasColorSamples(int colorType);
