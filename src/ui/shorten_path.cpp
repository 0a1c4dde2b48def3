/*
 * Shortens a path in place by dropping whole directories after the root, one at a time, until the
 * text fits or none are left.
 */
#include "ui/shorten_path.h"

#include <cstring>

void ShortenPath(char* text, int limit) {
  if (limit > kLongestPath) limit = kLongestPath;
  if (limit < 0) limit = 0;
  const size_t length = std::strlen(text);
  if (length <= static_cast<size_t>(limit)) return;

  const char* lastSeparator = std::strrchr(text, kPathSeparator);
  if (lastSeparator == nullptr) return;
  const size_t directoryLength = static_cast<size_t>(lastSeparator - text) + 1;
  if (directoryLength <= static_cast<size_t>(kPathRootLength)) return;

  // The head is the root, "...", a separator and the directories after the root.
  const char* kept = text + kPathRootLength;
  const char* keptEnd = text + directoryLength;
  // Counts the "..." and its separator in advance. With limit 14, "C:\aa\bbb\f.png" starts at 15 +
  // 4 = 19, falls to 16, then 12, and becomes "C:\...\f.png".
  size_t shortened = length + 4;
  while (shortened > static_cast<size_t>(limit) && kept < keptEnd) {
    // This finds a separator each time, because the range ends with one.
    const char* next = static_cast<const char*>(std::memchr(kept, kPathSeparator, keptEnd - kept));
    shortened -= static_cast<size_t>(next - kept) + 1;
    kept = next + 1;
  }
  // Dropping four characters or fewer gains nothing over the inserted four.
  if (shortened >= length) return;

  char result[kLongestPath + 8];
  size_t n = 0;
  std::memcpy(result, text, kPathRootLength);
  n += kPathRootLength;
  std::memcpy(result + n, "...", 3);
  n += 3;
  result[n++] = kPathSeparator;
  const size_t tail = length - static_cast<size_t>(kept - text);
  std::memcpy(result + n, kept, tail + 1);
  std::memcpy(text, result, n + tail + 1);
}
