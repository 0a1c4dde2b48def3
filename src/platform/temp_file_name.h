// The names of the module's temporary files, the same on every target: the
// prefix and a decimal number, tried upwards from a random start until a name
// is free. Each target joins the name to its directory and creates the file.
#pragma once

#include <string>

#include "platform/win32.h"

namespace fioplatform {

// What an attempt to create the file of one name came to.
enum class TempNameAttempt { kCreated, kTaken, kFailed };

// Names tried before the creation gives up: only a directory crowded with
// files of the prefix, or one that someone fills on purpose, needs more than one.
constexpr int kTempNameAttempts = 100;

// The number to try first: the one a test asked for, else a random nonzero one.
UINT FirstTempFileNumber();
// The number after number, 0 being no number.
UINT NextTempFileNumber(UINT number);
// A random nonzero number from the target's own source.
UINT RandomTempFileNumber();

// "<prefix><number>", the file's name within its directory.
std::string TempFileName(const char* prefix, UINT number);

// Calls attempt(number) from the first number upwards while it finds the name
// taken; true once it created a file. When every name tried was taken, the
// last error is ERROR_FILE_EXISTS; otherwise attempt sets it.
template <class Attempt>
bool CreateUnderFirstFreeNumber(Attempt&& attempt) {
  UINT number = FirstTempFileNumber();
  for (int tried = 0; tried < kTempNameAttempts; ++tried, number = NextTempFileNumber(number)) {
    const TempNameAttempt outcome = attempt(number);
    if (outcome != TempNameAttempt::kTaken) return outcome == TempNameAttempt::kCreated;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

}  // namespace fioplatform

extern "C" {
// Makes the next temporary file created try number first (then count up past
// names that exist), so that a test can put files in its way; 0 returns to a
// random first number.
void FioSetNextTempFileNumber(unsigned number);
}
