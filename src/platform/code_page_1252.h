// Windows code page 1252, in which the module keeps every text, and Unicode:
// shared by the POSIX layer (drawing the dialogs' texts, the locale's
// separators) and the host (what the user types and sees).
#pragma once

#include <algorithm>
#include <iterator>
#include <optional>

namespace cp1252 {

// The characters of the bytes 0x80 to 0x9F; 0 for the five that the code page
// leaves unassigned. Every other byte is the character of its own number.
inline constexpr char16_t kHighControlBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// The character a byte stands for; 0 for the five unassigned bytes.
constexpr char32_t CharacterOfByte(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControlBlock[byte - 0x80] : byte;
}

// The byte that stands for a character, if the code page has one.
inline std::optional<unsigned char> ByteOfCharacter(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<unsigned char>(character);
  }
  const char16_t* found =
      std::find(std::begin(kHighControlBlock), std::end(kHighControlBlock), character);
  if (found == std::end(kHighControlBlock)) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (found - std::begin(kHighControlBlock)));
}

}  // namespace cp1252
