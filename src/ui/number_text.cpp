/*
 * Turns counts into display text: FormatByteSize picks the unit and scales the count,
 * FormatThousands groups its digits, and a string of the resource module adds the unit.
 */
#include "ui/number_text.h"

#include <cstdio>

#include "resources/resource_ids.h"
#include "platform/win32.h"
#include "ui/resource_text.h"

namespace {

constexpr uint64_t kKilobyteThreshold = 99 * 1024;

}  // namespace

void FormatThousands(uint64_t count, char* output, size_t size) {
  if (size == 0) return;
  char setting[8];
  GetProfileStringA("intl", "sThousand", ",", setting, sizeof setting);
  const char separator[2] = {setting[0], '\0'};

  // The groups of three digits, lowest first.
  unsigned groups[8];
  int groupCount = 0;
  // The largest 64-bit count needs seven groups. The test comes after the body so that zero still
  // yields one group and prints as 0.
  do {
    groups[groupCount++] = static_cast<unsigned>(count % 1000);
    count /= 1000;
  } while (count != 0);

  int length = std::snprintf(output, size, "%u", groups[groupCount - 1]);
  for (int i = groupCount - 2; i >= 0 && length >= 0 && static_cast<size_t>(length) < size; --i) {
    length += std::snprintf(output + length, size - static_cast<size_t>(length), "%s%03u",
                            separator, groups[i]);
  }
}

void FormatByteSize(uint64_t count, char* output, size_t size) {
  const bool inKilobytes = count > kKilobyteThreshold;
  char number[kNumberTextSize];
  // Adding 512 rounds to the nearest KB: 101887 gives 99, 101888 gives 100.
  FormatThousands(inKilobytes ? (count + 512) / 1024 : count, number, sizeof number);
  FormatModuleString(inKilobytes ? IDS_KILOBYTES : IDS_BYTES, {number}, output, size);
}
