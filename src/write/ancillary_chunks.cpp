#include "write/ancillary_chunks.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/code_page_1252.h"

namespace {

ChunkData StartChunk(const char* type) {
  ChunkData chunk;
  // Copies four letters; the fifth byte stays zero and ends the string.
  std::memcpy(chunk.type, type, 4);
  return chunk;
}

// The caller must leave room; the longest chunk built byte by byte, a full palette's tRNS, takes
// 256 of the 262 bytes.
void AppendByte(ChunkData& chunk, BYTE value) { chunk.bytes[chunk.length++] = value; }

// PNG numbers are stored high byte first: 0x0102 becomes 01 02.
void AppendUint16(ChunkData& chunk, uint32_t value) {
  AppendByte(chunk, static_cast<BYTE>(value >> 8));
  AppendByte(chunk, static_cast<BYTE>(value));
}

void AppendUint32(ChunkData& chunk, uint32_t value) {
  AppendUint16(chunk, value >> 16);
  AppendUint16(chunk, value & 0xFFFF);
}

void AppendText(ChunkData& chunk, const char* text) {
  // Text beyond the room left in the chunk is cut, and the terminator is not copied.
  const SIZE_T n = std::min<SIZE_T>(std::strlen(text), kMaxChunkData - chunk.length);
  std::memcpy(chunk.bytes + chunk.length, text, n);
  chunk.length += n;
}

uint32_t GreyOf(COLORREF color) {
  return (static_cast<uint32_t>(GetRValue(color)) + GetGValue(color) + GetBValue(color)) / 3;
}

bool FitsSampleRange(uint32_t value, int bitDepth) {
  // At depth 1 the limit is 1, at depth 8 it is 255.
  return bitDepth >= 16 || value <= (1u << bitDepth) - 1;
}

// Colour samples as 16-bit values holding the 8-bit components, as the PNG
// standard has them for 8-bit images; grey as the mean of the components.
// False when the grey does not fit the depth.
bool AppendColorSamples(ChunkData& chunk, const HostImageClass& image, COLORREF color) {
  if (HasColorSamples(image.colorType)) {
    AppendUint16(chunk, GetRValue(color));
    AppendUint16(chunk, GetGValue(color));
    AppendUint16(chunk, GetBValue(color));
    return true;
  }
  const uint32_t grey = GreyOf(color);
  if (!FitsSampleRange(grey, image.bitDepth)) return false;
  AppendUint16(chunk, grey);
  return true;
}

// The code page and Latin-1 differ only in the bytes 0x80 to 0x9F.
bool IsLatin1(const char* text) {
  for (; *text != '\0'; ++text) {
    const BYTE byte = static_cast<BYTE>(*text);
    if (byte >= 0x80 && byte < 0xA0) return false;
  }
  return true;
}

// A byte of the code page in UTF-8; the five bytes the code page leaves
// unassigned as the characters of their own numbers, as Windows converts them.
void AppendUtf8(ChunkData& chunk, BYTE byte) {
  char32_t c = cp1252::CharacterOfByte(byte);
  if (c == 0) c = byte;
  if (c < 0x80) {
    AppendByte(chunk, static_cast<BYTE>(c));
  } else if (c < 0x800) {
    AppendByte(chunk, static_cast<BYTE>(0xC0 | (c >> 6)));
    AppendByte(chunk, static_cast<BYTE>(0x80 | (c & 0x3F)));
  } else {
    AppendByte(chunk, static_cast<BYTE>(0xE0 | (c >> 12)));
    AppendByte(chunk, static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F)));
    AppendByte(chunk, static_cast<BYTE>(0x80 | (c & 0x3F)));
  }
}

ChunkData MakeInternationalTextChunk(const char* keyword, const char* text) {
  ChunkData chunk = StartChunk("iTXt");
  AppendText(chunk, keyword);
  // The keyword's end, no compression (flag and method), empty language tag
  // and translated keyword, each ended by a zero byte.
  for (BYTE header : {0, 0, 0, 0, 0}) AppendByte(chunk, header);
  // Every character of the code page takes at most 3 bytes.
  for (; *text != '\0' && chunk.length + 3 <= kMaxChunkData; ++text) {
    AppendUtf8(chunk, static_cast<BYTE>(*text));
  }
  return chunk;
}

uint32_t PixelsPerMetre(int32_t resolution) {
  if (resolution <= 0) return 0;
  // 720000 is 72 pixels per inch, or 2834.6 per metre, stored as 2835.
  return static_cast<uint32_t>(resolution * 0.0001 * 39.37007874015748 + 0.5);
}

}  // namespace

std::optional<ChunkData> MakeTransparencyChunk(const HostImageClass& image,
                                               const CRecordView& record) {
  const int32_t count = record.Get<TransparencyTable::Count>();
  // PNG does not allow tRNS beside an alpha channel.
  if (HasAlphaChannel(image.colorType) || count <= 0) return std::nullopt;
  ChunkData chunk = StartChunk("tRNS");
  if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Byte i is the opacity of palette entry i; PNG takes entries past the end of the list as
    // opaque.
    for (int32_t i = 0; i < count && i < kMaxPaletteEntries; ++i) {
      AppendByte(chunk, TransparencyTable::GetEntryOpacity(record, i));
    }
    return chunk;
  }
  // Without a palette tRNS holds a single colour, so only entry 0 is used.
  if (!AppendColorSamples(chunk, image, TransparencyTable::GetEntryColor(record, 0))) {
    return std::nullopt;
  }
  return chunk;
}

std::optional<ChunkData> MakeBackgroundChunk(const HostImageClass& image,
                                             const HostPalette& palette, COLORREF background) {
  ChunkData chunk = StartChunk("bKGD");
  if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Rebuilding the colour clears its high byte, which would otherwise spoil the comparison with
    // palette colours.
    const COLORREF wanted =
        RGB(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int i = 0; i < palette.count; ++i) {
      // With duplicate colours the lowest index wins.
      if (PaletteEntryColor(palette.entries[i]) == wanted) {
        AppendByte(chunk, static_cast<BYTE>(i));
        return chunk;
      }
    }
    return std::nullopt;
  }
  if (!AppendColorSamples(chunk, image, background)) return std::nullopt;
  return chunk;
}

ChunkData MakePhysicalChunk(int32_t xResolution, int32_t yResolution) {
  ChunkData chunk = StartChunk("pHYs");
  AppendUint32(chunk, PixelsPerMetre(xResolution));
  AppendUint32(chunk, PixelsPerMetre(yResolution));
  AppendByte(chunk, PNG_RESOLUTION_METER);
  return chunk;
}

ChunkData MakeTimeChunk(const SYSTEMTIME& localTime) {
  ChunkData chunk = StartChunk("tIME");
  AppendUint16(chunk, localTime.wYear);
  // SYSTEMTIME counts months from 1, as tIME does, so no shift is needed.
  AppendByte(chunk, static_cast<BYTE>(localTime.wMonth));
  AppendByte(chunk, static_cast<BYTE>(localTime.wDay));
  AppendByte(chunk, static_cast<BYTE>(localTime.wHour));
  AppendByte(chunk, static_cast<BYTE>(localTime.wMinute));
  AppendByte(chunk, static_cast<BYTE>(localTime.wSecond));
  return chunk;
}

ChunkData MakeTextChunk(const char* keyword, const char* text) {
  if (!IsLatin1(text)) return MakeInternationalTextChunk(keyword, text);
  ChunkData chunk = StartChunk("tEXt");
  AppendText(chunk, keyword);
  AppendByte(chunk, 0);
  AppendText(chunk, text);
  return chunk;
}
