#include "codec/codec_handlers.h"
#include "codec/header_limits.h"
#include "codec/png_codec.h"
#include "framework/checked_size.h"

namespace {

// libpng sizes its row and previous row as the row size and 48 bytes more.
constexpr uint64_t kLibpngRowSlack = 48;

CPngReadContext* ContextOf(png_structp png) {
  return static_cast<CPngReadContext*>(png_get_error_ptr(png));
}

}  // namespace

CPngReadContext::CPngReadContext(HFILE hFile) {
  m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, OnCodecError, OnCodecWarning, this,
                                   AllocateNotingFailure, FreeCodecMemory);
  if (m_png == nullptr) AfxThrowUserException();
  m_info = png_create_info_struct(m_png);
  if (m_info == nullptr) {
    png_destroy_read_struct(&m_png, nullptr, nullptr);
    AfxThrowUserException();
  }
  // The read function passes every byte through ReadHostFile on hFile.
  png_set_read_fn(m_png, IoPointerFromFile(hFile), ReadFollowingChunks);
  png_set_crc_action(m_png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(m_png, 0);
  png_set_user_limits(m_png, kMaxImageWidth, kMaxImageHeight);
  // libpng's own limit on the chunks it buffers; 0 would mean none.
  const png_alloc_size_t chunkLimit = png_get_chunk_malloc_max(m_png);
  m_sequence.LimitChunkLength(chunkLimit != 0 ? chunkLimit : PNG_UINT_31_MAX);
}

CPngReadContext::~CPngReadContext() { png_destroy_read_struct(&m_png, &m_info, nullptr); }

// An allocation that libpng survives with a warning (a dropped text, a skipped
// chunk) still fails the call: exhaustion is an error like any other.
template <class Call>
void CPngReadContext::Run(Call&& call) {
  CallLibpng(m_png, call);
  if (m_allocationFailed) AfxThrowUserException();
}

void CPngReadContext::ReadFollowingChunks(png_structp png, png_bytep buffer, png_size_t count) {
  ReadHostFile(png, buffer, count);
  if (const char* fault = ContextOf(png)->m_sequence.Follow(buffer, count)) png_error(png, fault);
}

png_voidp CPngReadContext::AllocateNotingFailure(png_structp png, png_alloc_size_t size) {
  png_voidp memory = AllocateCodecMemory(png, size);
  if (memory == nullptr) ContextOf(png)->m_allocationFailed = true;
  return memory;
}

// Before the image data, broken ancillary chunks are skipped: libpng reports
// them as benign errors, let through as warnings here, while the ordering
// faults that libpng also counts as benign are refused by m_sequence. From
// the first IDAT on, benign errors are errors again (left-over image data).
void CPngReadContext::ReadInfo() {
  png_set_benign_errors(m_png, 1);
  Run([this] { png_read_info(m_png, m_info); });
  png_set_benign_errors(m_png, 0);
}

PngHeader CPngReadContext::Header() const {
  PngHeader header;
  header.width = png_get_image_width(m_png, m_info);
  header.height = png_get_image_height(m_png, m_info);
  header.bitDepth = png_get_bit_depth(m_png, m_info);
  header.colorType = png_get_color_type(m_png, m_info);
  header.interlaceMethod = png_get_interlace_type(m_png, m_info);
  return header;
}

int CPngReadContext::Palette(png_const_colorp* entries) const {
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(m_png, m_info, &palette, &count) == 0) count = 0;
  *entries = count > 0 ? palette : nullptr;
  return count;
}

bool CPngReadContext::Transparency(png_const_bytep* alpha, int* alphaCount,
                                   png_const_color_16p* color) const {
  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transColor = nullptr;
  if (png_get_tRNS(m_png, m_info, &transAlpha, &transCount, &transColor) == 0) return false;
  *alpha = transAlpha;
  *alphaCount = transAlpha != nullptr ? transCount : 0;
  *color = transColor;
  return true;
}

bool CPngReadContext::PhysicalDimensions(uint32_t* x, uint32_t* y, int* unit) const {
  png_uint_32 xPixels = 0;
  png_uint_32 yPixels = 0;
  int unitType = 0;
  if (png_get_pHYs(m_png, m_info, &xPixels, &yPixels, &unitType) == 0) return false;
  *x = xPixels;
  *y = yPixels;
  *unit = unitType;
  return true;
}

int CPngReadContext::Texts(png_const_textp* texts) const {
  png_textp entries = nullptr;
  int count = 0;
  png_get_text(m_png, m_info, &entries, &count);
  *texts = entries;
  return entries != nullptr ? count : 0;
}

void CPngReadContext::RequestPacking() {
  png_set_packing(m_png);
  m_packing = true;
}

void CPngReadContext::RequestStrip16() { png_set_strip_16(m_png); }

int CPngReadContext::RequestInterlaceHandling() { return png_set_interlace_handling(m_png); }

// ((width + 7) / 8) x D + (D + 7) / 8 + 1, D being the bits per pixel in the
// file, 8 when samples below 8 bits are unpacked: at least one byte more than
// the largest transformed row, and the size libpng gives its own rows.
void CPngReadContext::SizeRows() {
  uint64_t bitsPerPixel =
      static_cast<uint64_t>(png_get_bit_depth(m_png, m_info)) * png_get_channels(m_png, m_info);
  if (m_packing && bitsPerPixel < 8) bitsPerPixel = 8;
  const uint64_t width = png_get_image_width(m_png, m_info);
  uint64_t rowBytes = 0;
  if (!CheckedMultiply((width + 7) / 8, bitsPerPixel, &rowBytes) ||
      !CheckedAdd(rowBytes, (bitsPerPixel + 7) / 8 + 1, &rowBytes) ||
      !FitsSize(rowBytes, &m_rowBytes)) {
    AfxThrowUserException();
  }
}

uint64_t CPngReadContext::LibpngRowMemory(uint64_t rowBytes) {
  uint64_t bytes = 0;
  if (!CheckedAdd(rowBytes, kLibpngRowSlack, &bytes) || !CheckedMultiply(bytes, 2, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

void CPngReadContext::StartRows() {
  if (m_rowBytes == 0) AfxThrowUserException();
  Run([this] { png_read_update_info(m_png, m_info); });
}

void CPngReadContext::ReadRow(BYTE* row) {
  Run([this, row] { png_read_row(m_png, row, nullptr); });
}

void CPngReadContext::ReadDisplayRow(BYTE* display) {
  Run([this, display] { png_read_row(m_png, nullptr, display); });
}
