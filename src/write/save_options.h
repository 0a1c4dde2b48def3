// The save options a write takes: what the module keeps between runs and the
// Save Options dialog changes.
#pragma once

#include <cstdint>

#include "platform/win32.h"

constexpr int kDescriptionChars = 250;

struct PngSettings {
  int32_t interlace = 0;
  char description[kDescriptionChars + 1] = {};
  int32_t speed = 0;
  COLORREF backgroundColor = 0;  // 0x00BBGGRR
};
