// Lower case by the system's single-byte character set, Windows-1252: ASCII,
// the accented capitals 0xC0 to 0xDE (but the multiplication sign 0xD7), and
// the four capitals of 0x80 to 0x9F.
#include "../win32.h"

namespace {

unsigned char LowerCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
  }
  return c;
}

}  // namespace

extern "C" {

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  if (text == nullptr) return 0;
  for (DWORD i = 0; i < length; ++i) {
    text[i] = static_cast<char>(LowerCase(static_cast<unsigned char>(text[i])));
  }
  return length;
}

}  // extern "C"
