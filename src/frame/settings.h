// The save options the module keeps between runs in section "PNG" of "Tamso32.INI".
#pragma once

#include <cstdint>

#include "platform/win32.h"

constexpr int kDescriptionChars = 250;
constexpr int32_t kMaxThreadsSetting = 8;

struct PngSettings {
  int32_t interlace = 0;
  char description[kDescriptionChars + 1] = {};
  int32_t speed = 0;
  COLORREF backgroundColor = 0;  // 0x00BBGGRR
  // Threads that compress a large image: 0 for one per processor, else at most
  // this many (1..8), 1 meaning none beside the host's own.
  int32_t threads = 0;
};

// The module-wide settings, read by the writer and replaced by the Save Options dialog.
PngSettings& CurrentPngSettings();

// Reads the six keys of the Save Options and Threads, and remembers them as found.
void LoadSettings();
// Writes the six keys whose values changed since LoadSettings and those of
// them the file does not have; leaves every other key as the file has it now.
void SaveSettings();
