// The bytes of the chunks the writer adds around the image data. They go out
// as raw chunks, in the writer's own order and with exactly these bytes.
#pragma once

#include <optional>

#include "records/host_records.h"
#include "write/host_palette.h"
#include "write/image_classification.h"

// The longest chunk data made here: an iTXt of keyword "Description", its zero
// byte, four bytes of flags and empty tags, and 250 characters of at most 3
// bytes in UTF-8.
constexpr SIZE_T kMaxChunkData = 11 + 1 + 4 + 250 * 3;

struct ChunkData {
  char type[5] = {};
  BYTE bytes[kMaxChunkData] = {};
  SIZE_T length = 0;
};

// tRNS from the record's table; none for images with alpha, an empty table,
// or a grey value beyond the image's sample range.
std::optional<ChunkData> MakeTransparencyChunk(const HostImageClass& image,
                                               const CRecordView& record);

// bKGD from the background colour; none for a palette without that exact
// colour or a grey value beyond the image's sample range.
std::optional<ChunkData> MakeBackgroundChunk(const HostImageClass& image,
                                             const HostPalette& palette, COLORREF background);

// pHYs in pixels per metre from resolutions in pixels per inch times 10000.
ChunkData MakePhysicalChunk(int32_t xResolution, int32_t yResolution);

ChunkData MakeTimeChunk(const SYSTEMTIME& localTime);

// tEXt: keyword, a zero byte, the text without a terminating zero. A text with
// a character outside Latin-1, which PNG's tEXt holds (the code page's bytes
// 0x80 to 0x9F), becomes iTXt in its place: keyword, a zero byte, no
// compression, empty language and translated keyword, the text in UTF-8.
ChunkData MakeTextChunk(const char* keyword, const char* text);
