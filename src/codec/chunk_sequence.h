// Follows the chunk headers of a PNG file as its bytes pass through the read
// function, up to the first IDAT, and names the misplaced chunks that libpng
// only reports as benign errors: while the chunks before the image data are
// read, benign errors are let through as warnings so that broken ancillary
// metadata is skipped, and these ordering rules must then still fail.
#pragma once

#include <cstdint>

#include "platform/win32.h"

class CChunkSequence {
 public:
  // The longest chunk data libpng may allocate. A chunk before the image data
  // that claims more is refused at its header, as libpng itself refuses it
  // when benign errors are errors; let through as a warning, libpng would
  // allocate the claimed length, however little of it the file holds.
  void LimitChunkLength(uint64_t maxLength) { m_maxChunkLength = maxLength; }

  // Takes the next count bytes of the file, signature included. Returns the
  // fault of a chunk whose header they complete, or nullptr.
  const char* Follow(const BYTE* bytes, SIZE_T count);
  // Once the first IDAT's header has passed: the length of its data.
  uint32_t ImageDataLength() const;

 private:
  enum class Stage { kSignature, kHeader, kBody, kImageData };

  const char* EnterChunk();
  void TakeBody(const BYTE* bytes, SIZE_T count);

  Stage m_stage = Stage::kSignature;
  uint64_t m_remaining = 8;  // bytes left of the signature or of the chunk's data and CRC
  BYTE m_header[8] = {};
  SIZE_T m_headerBytes = 0;
  uint32_t m_chunkType = 0;
  uint64_t m_bodyOffset = 0;
  uint64_t m_maxChunkLength = UINT64_MAX;
  int m_colorType = -1;  // from the first IHDR
  bool m_seenPlte = false;
};
