// The compiled resource format that fiorc writes and libfiowin reads: the
// resources of one module (strings, dialog templates, version strings).
//
// All numbers are little-endian and nothing is aligned.
//
//   header   (12 bytes)  char magic[4] = "FIOR", u16 version = 1, u16 reserved = 0,
//                        u32 entryCount
//   entries  (16 bytes each, entryCount of them, right after the header)
//                        u16 type, u16 language, u32 id, u32 offset, u32 size
//   data     the bytes of each entry at [offset, offset + size) from the file's start
//
// A counted string ("str" below) is a u16 byte count followed by that many bytes,
// without a terminator.
//
//   RES_STRING   one string of the string table: its bytes, without a terminator
//   RES_DIALOG   u32 style, u32 exStyle, i16 x, y, cx, cy, u32 helpId,
//                u16 fontSize, u16 fontWeight, u8 italic, u8 charset,
//                str caption, str fontName, u16 controlCount, then per control:
//                u32 style, u32 exStyle, i32 id, u32 helpId, i16 x, y, cx, cy,
//                str className, str text
//   RES_VERSION  the version's string values as pairs: str name, str value
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fio::res {

inline constexpr char kMagic[4] = {'F', 'I', 'O', 'R'};
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kEntrySize = 16;

enum ResourceType : uint16_t {
  RES_STRING = 1,
  RES_DIALOG = 2,
  RES_VERSION = 3,
};

// Field offsets inside the header and inside one entry.
inline constexpr size_t kHeaderVersion = 4;
inline constexpr size_t kHeaderEntryCount = 8;
inline constexpr size_t kEntryType = 0;
inline constexpr size_t kEntryLanguage = 2;
inline constexpr size_t kEntryId = 4;
inline constexpr size_t kEntryOffset = 8;
inline constexpr size_t kEntryDataSize = 12;

inline uint16_t ReadU16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A RES_DIALOG record, decoded.
struct DialogRect {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogItem {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int32_t id = 0;
  uint32_t helpId = 0;
  DialogRect rect;
  std::string className;
  std::string text;
};

struct DialogTemplate {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  DialogRect rect;
  uint32_t helpId = 0;
  uint16_t fontSize = 0;
  uint16_t fontWeight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::string caption;
  std::string fontName;
  std::vector<DialogItem> items;
};

}  // namespace fio::res
