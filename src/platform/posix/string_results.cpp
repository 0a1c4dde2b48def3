/*
 * Returns strings and string lists through buffers that the caller supplies; the three functions
 * share no state and differ in what a buffer that is too small receives.
 */
#include "string_results.h"

#include <cstring>

namespace fiowin {

DWORD CopyWholeString(std::string_view text, LPSTR buffer, DWORD size) {
  // The size reported below is length + 1, which would wrap to 0 in a DWORD for a longer text.
  if (text.size() >= UINT32_MAX) return 0;
  DWORD length = static_cast<DWORD>(text.size());
  if (buffer == nullptr || size <= length) return length + 1;
  text.copy(buffer, length);
  buffer[length] = '\0';
  return length;
}

DWORD CopyTruncatedString(std::string_view text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t length = text.size() < size ? text.size() : size - 1;
  text.copy(buffer, length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD CopyStringList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string list;
  for (const std::string& name : names) list.append(name).push_back('\0');
  if (list.size() < size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    // An empty list still ends in two terminators when there is room.
    if (list.empty() && size > 1) buffer[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The names "ab" and "cd" make 6 bytes; with size 6 the final terminator has no room, so 4 bytes
  // and two terminators are stored and 4 is returned.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace fiowin
