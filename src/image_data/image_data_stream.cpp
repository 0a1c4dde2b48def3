#include "image_data/image_data_stream.h"

#include <algorithm>

#include "codec/codec_handlers.h"
#include "image_data/adler32_sum.h"
#include "image_data/crc32_sum.h"

namespace {

constexpr BYTE kIdatType[4] = {'I', 'D', 'A', 'T'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

uint32_t BigEndian32(const BYTE* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

}  // namespace

CImageDataStream::CImageDataStream(HFILE hFile, uint32_t firstLength, const ImageDataLimits& limits)
    : m_file(hFile), m_limits(limits), m_chunkRemaining(firstLength) {
  // The first header's type was read with the chunks before the image data.
  m_crc = UpdateCrc32(0, kIdatType, sizeof kIdatType);
}

CImageDataStream::~CImageDataStream() {
  if (m_zlibStarted) inflateEnd(&m_zlib);
}

// A window size of 0 takes the stream's own, as libpng asks. zlib's memory
// comes from the codec's one heap, as libpng's and the writer's does. The
// stream's Adler-32 is summed here, not by zlib (see SumInflated).
bool CImageDataStream::Start() {
  m_zlib.zalloc = AllocateCodecMemory;
  m_zlib.zfree = FreeCodecMemory;
  m_zlibStarted = inflateInit2(&m_zlib, 0) == Z_OK;
  return m_zlibStarted && inflateValidate(&m_zlib, 0) == Z_OK;
}

bool CImageDataStream::ReadRow(BYTE* out, SIZE_T length) { return Inflate(out, length); }

bool CImageDataStream::Finish() {
  if (!m_ended && !Inflate(nullptr, 0)) return false;
  m_ended = true;
  return FinishChunk(m_chunkRemaining);
}

// libpng's loop: input is taken only when zlib has used all it was given, and
// a row ends as soon as it is full, whatever zlib could still have read. With
// no output (after the last row) zlib inflates into scratch, and output found
// there is image data too many; zlib's end with input left is data too many.
bool CImageDataStream::Inflate(BYTE* out, SIZE_T length) {
  BYTE scratch[kScratchBytes];
  SIZE_T wanted = out != nullptr ? length : 0;
  SIZE_T extra = 0;
  m_zlib.next_out = out;
  do {
    if (m_zlib.avail_in == 0 && !TakeInput()) return false;
    if (out != nullptr) {
      const uInt size = static_cast<uInt>(std::min<SIZE_T>(wanted, UINT32_MAX));
      wanted -= size;
      m_zlib.avail_out = size;
    } else {
      m_zlib.next_out = scratch;
      m_zlib.avail_out = sizeof scratch;
    }
    const BYTE* produced = m_zlib.next_out;
    const Bytef* consumed = m_zlib.next_in;
    const int result = inflate(&m_zlib, Z_NO_FLUSH);
    SumInflated(produced, consumed);
    if (out != nullptr) {
      wanted += m_zlib.avail_out;
    } else {
      extra += sizeof scratch - m_zlib.avail_out;
    }
    m_zlib.avail_out = 0;
    if (result == Z_STREAM_END) {
      if (m_storedSum != m_sum) return false;
      m_ended = true;
      if (m_zlib.avail_in > 0 || m_chunkRemaining > 0) return false;
      break;
    }
    if (result != Z_OK) return false;
  } while (out != nullptr ? wanted > 0 : extra > 0);
  return out != nullptr ? wanted == 0 : extra == 0;
}

// zlib with its check off still reads the stream's stored Adler-32, its last
// four bytes, and ends where it would have failed on a wrong one; the sum of
// the output and the last four bytes it took are kept, so that a wrong sum
// fails in the same inflate call as zlib's own check does.
void CImageDataStream::SumInflated(const BYTE* produced, const Bytef* consumed) {
  m_sum = UpdateAdler32(m_sum, produced, static_cast<SIZE_T>(m_zlib.next_out - produced));
  const SIZE_T taken = static_cast<SIZE_T>(m_zlib.next_in - consumed);
  if (taken >= 4) {
    m_storedSum = BigEndian32(m_zlib.next_in - 4);
    return;
  }
  for (SIZE_T i = 0; i < taken; ++i) m_storedSum = m_storedSum << 8 | consumed[i];
}

// The next piece of the current chunk's data, after as many chunks as it takes
// to find data: every one of them an IDAT whose CRC is right.
bool CImageDataStream::TakeInput() {
  while (m_chunkRemaining == 0) {
    if (!FinishChunk(0) || !EnterNextChunk()) return false;
  }
  const SIZE_T count = static_cast<SIZE_T>(std::min<uint64_t>(m_chunkRemaining, kReadBytes));
  if (!ReadChunkData(m_input, count)) return false;
  m_chunkRemaining -= count;
  m_zlib.next_in = m_input;
  m_zlib.avail_in = static_cast<uInt>(count);
  return true;
}

// A header in one read; a length beyond 31 bits, or beyond libpng's limit for
// the image's data, fails as in libpng, and so does any chunk but an IDAT.
bool CImageDataStream::EnterNextChunk() {
  BYTE header[8];
  if (!ReadFile(header, sizeof header)) return false;
  const uint32_t length = BigEndian32(header);
  if (length > kMaxChunkLength || !std::equal(header + 4, header + 8, kIdatType)) return false;
  if (length > LengthLimit()) return false;
  m_crc = UpdateCrc32(0, header + 4, 4);
  m_chunkRemaining = length;
  return true;
}

// libpng's estimate of the most data an image can need: its rows, filter bytes
// and, interlaced, six more a row, and zlib's overhead; computed in the
// target's size_t as libpng computes it. A chunk may always be as long as the
// chunk allocation limit.
uint64_t CImageDataStream::LengthLimit() const {
  const size_t rowFactor = static_cast<size_t>(m_limits.width) *
                               static_cast<size_t>(m_limits.channels) *
                               (m_limits.bitDepth > 8 ? 2 : 1) +
                           1 + (m_limits.interlaced ? 6 : 0);
  size_t limit = kMaxChunkLength;
  if (m_limits.height <= UINT32_MAX / rowFactor) {
    limit = static_cast<size_t>(m_limits.height) * rowFactor;
  }
  const size_t perRow = std::min<size_t>(rowFactor, 32566);
  limit += 6 + 5 * (limit / perRow + 1);
  const uint64_t imageLimit = std::min<uint64_t>(limit, kMaxChunkLength);
  uint64_t chunkLimit = kMaxChunkLength;
  if (m_limits.chunkLimit > 0 && m_limits.chunkLimit < chunkLimit) chunkLimit = m_limits.chunkLimit;
  return std::max(chunkLimit, imageLimit);
}

// The rest of the chunk's data, then its CRC, which must match.
bool CImageDataStream::FinishChunk(uint64_t skip) {
  BYTE scratch[kScratchBytes];
  while (skip > 0) {
    const SIZE_T count = static_cast<SIZE_T>(std::min<uint64_t>(skip, sizeof scratch));
    if (!ReadChunkData(scratch, count)) return false;
    skip -= count;
  }
  m_chunkRemaining = 0;
  BYTE stored[4];
  return ReadFile(stored, sizeof stored) && BigEndian32(stored) == m_crc;
}

bool CImageDataStream::ReadChunkData(BYTE* bytes, SIZE_T count) {
  if (!ReadFile(bytes, count)) return false;
  m_crc = UpdateCrc32(m_crc, bytes, count);
  return true;
}

bool CImageDataStream::ReadFile(BYTE* bytes, SIZE_T count) {
  return _lread(m_file, bytes, static_cast<UINT>(count)) == count;
}
