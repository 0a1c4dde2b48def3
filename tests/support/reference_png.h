// An independent PNG decoder for tests, written from the PNG format alone: it
// gives the finished image in the rows the host receives (16-bit samples as
// their high byte, 2- and 4-bit grey scaled to 0..255, 1-bit grey packed as
// BW1 rows, palette indexes one per byte, alpha as a plane of its own); and,
// for damaged files too, the deliveries of a streaming read that stops where
// the file stops giving rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReferenceImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  bool interlaced = false;
  // Meaningful bytes of one colour row; unused bits of a BW1 row are zero.
  size_t colorRowBytes = 0;
  std::vector<std::vector<uint8_t>> colorRows;
  // One byte per pixel; empty for an image without an alpha channel.
  std::vector<std::vector<uint8_t>> alphaRows;
};

// Decodes a whole PNG file; false with a reason in *error when it cannot.
bool DecodeReferencePng(const std::vector<uint8_t>& file, ReferenceImage* image,
                        std::string* error);
bool DecodeReferencePngFile(const std::string& path, ReferenceImage* image, std::string* error);

// One call of the host's row callback: the row, its flags (ROWF_), the channel
// (ROWCH_COLOR or ROWCH_ALPHA) and the row's meaningful bytes (as
// ReferenceImage holds them).
struct ReferenceDelivery {
  int32_t top;
  int32_t rowFlags;
  uint32_t channel;
  std::vector<uint8_t> bytes;
};

// What a streaming read of a file delivers to a host that asks for colour and
// alpha, row after row, an interlaced image pass after pass in libpng's display
// form: each pass shows every row of the image, its pixels spread over their
// blocks. The read stops at the first row that the file cannot give: a chunk
// with a wrong CRC or cut by the end of the file, a chunk other than IDAT, a
// bad filter byte, a zlib stream that is broken, ends early, leaves data over
// or fails its check. What the file holds past the point where the reading
// ends is never looked at.
struct ReferenceRead {
  std::vector<ReferenceDelivery> deliveries;
  // Whether the read went through to the last row.
  bool complete = false;
};

// false with a reason in *error when the file is unusable before its image data.
bool ReplayReferenceRead(const std::vector<uint8_t>& file, ReferenceRead* read, std::string* error);
