#include "codec/codec_handlers.h"
#include "codec/png_codec.h"

namespace {

// Deflate parameters of every file written; only the level follows the speed choice.
constexpr int kFasterLevel = 1;
constexpr int kSmallerLevel = 9;
constexpr int kDeflateMethod = 8;
constexpr int kWindowBits = 14;
constexpr int kMemoryLevel = 7;
constexpr int kDefaultStrategy = 0;
// Also the length of every IDAT chunk but the last.
constexpr size_t kCompressionBufferSize = 8192;

png_structp CreateWriteStruct() {
  png_structp png =
      png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnCodecError, OnCodecWarning,
                                nullptr, AllocateCodecMemory, FreeCodecMemory);
  if (png == nullptr) AfxThrowUserException();
  return png;
}

void ConfigureOutput(png_structp png, HFILE hFile, int32_t speed) {
  png_set_write_fn(png, IoPointerFromFile(hFile), WriteHostFile, FlushHostFile);
  png_set_compression_level(png, speed != 0 ? kFasterLevel : kSmallerLevel);
  png_set_compression_method(png, kDeflateMethod);
  png_set_compression_window_bits(png, kWindowBits);
  png_set_compression_mem_level(png, kMemoryLevel);
  // Set explicitly, so that libpng does not switch filtered rows to the filtered strategy.
  png_set_compression_strategy(png, kDefaultStrategy);
  png_set_compression_buffer_size(png, kCompressionBufferSize);
  // The largest image the PNG format allows, as when reading: the host's record sets the size.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
}

}  // namespace

CPngWriteContext::CPngWriteContext(HFILE hFile, int32_t speed)
    : m_png(CreateWriteStruct()), m_info(png_create_info_struct(m_png)) {
  // The destructor does not run for a constructor that throws, so a context
  // that cannot be completed is destroyed here instead.
  if (m_info == nullptr || !CallLibpngArmed(m_png, [&] { ConfigureOutput(m_png, hFile, speed); })) {
    png_destroy_write_struct(&m_png, &m_info);
    AfxThrowUserException();
  }
  OutputDebugStringA(speed != 0 ? "****Speed \n" : "****Space \n");
}

CPngWriteContext::~CPngWriteContext() { png_destroy_write_struct(&m_png, &m_info); }

void CPngWriteContext::SetHeader(const PngHeader& header) {
  CallLibpng(m_png, [&] {
    png_set_IHDR(m_png, m_info, header.width, header.height, header.bitDepth, header.colorType,
                 header.interlaceMethod, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  });
}

void CPngWriteContext::SetPalette(const png_color* entries, int count) {
  CallLibpng(m_png, [&] { png_set_PLTE(m_png, m_info, entries, count); });
}

void CPngWriteContext::WriteInfo() {
  CallLibpng(m_png, [&] { png_write_info(m_png, m_info); });
}

void CPngWriteContext::WriteChunk(const char* type, const BYTE* data, SIZE_T length) {
  CallLibpng(m_png, [&] {
    png_write_chunk(m_png, reinterpret_cast<png_const_bytep>(type), data, length);
  });
}

void CPngWriteContext::RequestPacking() {
  CallLibpng(m_png, [&] { png_set_packing(m_png); });
}

int CPngWriteContext::RequestInterlaceHandling() {
  int passes = 0;
  CallLibpng(m_png, [&] { passes = png_set_interlace_handling(m_png); });
  return passes;
}

void CPngWriteContext::WriteRow(const BYTE* row) {
  CallLibpng(m_png, [&] { png_write_row(m_png, row); });
}

void CPngWriteContext::WriteEnd() {
  CallLibpng(m_png, [&] { png_write_end(m_png, nullptr); });
}
