// The save options a write takes: what the module keeps between runs and the
// Save Options dialog changes.
#pragma once

#include <cstdint>

#include "image_data/compression_threads.h"
#include "platform/win32.h"

constexpr int kDescriptionChars = 250;

struct PngSettings {
  int32_t interlace = 0;
  char description[kDescriptionChars + 1] = {};
  int32_t speed = 0;
  COLORREF backgroundColor = 0;  // 0x00BBGGRR
  // Threads that compress a large image: 0 for one per processor, else at most
  // this many (1..kMaxCompressionThreads), 1 meaning none beside the host's own.
  int32_t threads = 0;
};
