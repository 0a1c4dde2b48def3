/*
 * Works as a push parser: Follow takes the file in blocks of whatever size and moves through
 * stages, from signature to chunk header to body and back to header, until the first IDAT header
 * ends the walk for good. EnterChunk judges a chunk from its eight header bytes, using the colour
 * type and the PLTE flag that earlier chunks left in the members. All progress is held in members,
 * so a block may end anywhere, even inside a header.
 */
#include "codec/chunk_sequence.h"

#include <algorithm>

namespace {

// Puts the first letter in the highest byte, as BigEndian32 reads a type from the file, so the two
// compare as integers: IHDR is 0x49484452.
constexpr uint32_t ChunkType(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<BYTE>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<BYTE>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<BYTE>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<BYTE>(name[3]));
}

constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kIdat = ChunkType("IDAT");
// The width takes bytes 0 to 3 of the data, the height 4 to 7 and the bit depth 8.
constexpr SIZE_T kIhdrColorTypeOffset = 9;

enum class Rule { kNotAfterPlte, kNotBeforePlte, kNotWithAlpha, kLengthOfTriples };

struct OrderingRule {
  uint32_t chunkType;
  Rule rule;
  const char* fault;
};

// The ordering faults before the image data that libpng treats as benign;
// every other misplaced chunk it refuses on its own.
constexpr OrderingRule kOrderingRules[] = {
    {ChunkType("gAMA"), Rule::kNotAfterPlte, "gAMA after PLTE"},
    {ChunkType("sBIT"), Rule::kNotAfterPlte, "sBIT after PLTE"},
    {ChunkType("cHRM"), Rule::kNotAfterPlte, "cHRM after PLTE"},
    {ChunkType("hIST"), Rule::kNotBeforePlte, "hIST before PLTE"},
    {ChunkType("tRNS"), Rule::kNotWithAlpha, "tRNS with an alpha channel"},
    {kPlte, Rule::kLengthOfTriples, "PLTE length"},
};

uint32_t BigEndian32(const BYTE* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

bool Breaks(Rule rule, uint32_t length, int colorType, bool seenPlte) {
  switch (rule) {
    case Rule::kNotAfterPlte:
      return seenPlte;
    case Rule::kNotBeforePlte:
      return !seenPlte;
    case Rule::kNotWithAlpha:
      // Grey with alpha and RGB with alpha; a colour type still unknown (-1) passes.
      return colorType == 4 || colorType == 6;
    case Rule::kLengthOfTriples:
      return length % 3 != 0;
  }
  return false;
}

}  // namespace

const char* CChunkSequence::Follow(const BYTE* bytes, SIZE_T count) {
  while (count > 0 && m_stage != Stage::kImageData) {
    if (m_stage == Stage::kHeader) {
      const SIZE_T n = std::min<SIZE_T>(count, sizeof m_header - m_headerBytes);
      std::copy(bytes, bytes + n, m_header + m_headerBytes);
      m_headerBytes += n;
      bytes += n;
      count -= n;
      if (m_headerBytes == sizeof m_header) {
        if (const char* fault = EnterChunk()) return fault;
      }
      continue;
    }
    const SIZE_T n = static_cast<SIZE_T>(std::min<uint64_t>(count, m_remaining));
    if (m_stage == Stage::kBody) TakeBody(bytes, n);
    m_remaining -= n;
    bytes += n;
    count -= n;
    if (m_remaining == 0) {
      m_stage = Stage::kHeader;
      m_headerBytes = 0;
    }
  }
  return nullptr;
}

uint32_t CChunkSequence::ImageDataLength() const {
  // Follow copies nothing more into m_header after the IDAT header, so the length is still there.
  return m_stage == Stage::kImageData ? BigEndian32(m_header) : 0;
}

const char* CChunkSequence::EnterChunk() {
  const uint32_t length = BigEndian32(m_header);
  m_chunkType = BigEndian32(m_header + 4);
  for (const OrderingRule& rule : kOrderingRules) {
    if (rule.chunkType == m_chunkType && Breaks(rule.rule, length, m_colorType, m_seenPlte)) {
      return rule.fault;
    }
  }
  if (m_chunkType == kIdat) {
    m_stage = Stage::kImageData;
    return nullptr;
  }
  // Comes after the IDAT exit, so the limit does not apply to image data.
  if (length > m_maxChunkLength) return "chunk data is too large";
  // The CRC's 4 bytes keep the count above zero even for an empty chunk, which Follow needs to get
  // back to the header stage. In 32 bits a length of 0xFFFFFFFF would wrap to 3.
  m_remaining = static_cast<uint64_t>(length) + 4;
  if (m_chunkType == kPlte) m_seenPlte = true;
  m_stage = Stage::kBody;
  m_bodyOffset = 0;
  return nullptr;
}

void CChunkSequence::TakeBody(const BYTE* bytes, SIZE_T count) {
  // The byte may arrive in any block: with 5 body bytes already taken, a block of 6 covers offsets
  // 5 to 10 and holds it at index 4.
  if (m_chunkType == kIhdr && m_colorType < 0 && m_bodyOffset <= kIhdrColorTypeOffset &&
      kIhdrColorTypeOffset < m_bodyOffset + count) {
    m_colorType = bytes[kIhdrColorTypeOffset - m_bodyOffset];
  }
  m_bodyOffset += count;
}
