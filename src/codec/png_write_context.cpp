#include "codec/codec_handlers.h"
#include "codec/png_codec.h"

namespace {

// An allocation libpng cannot have names the write's failure.
png_voidp AllocateNotingFailure(png_structp png, png_alloc_size_t size) {
  png_voidp memory = AllocateCodecMemory(png, size);
  if (memory == nullptr) {
    *static_cast<CodecOutput*>(png_get_mem_ptr(png))->failure = ERROR_NOT_ENOUGH_MEMORY;
  }
  return memory;
}

png_structp CreateWriteStruct(CodecOutput* output) {
  png_structp png =
      png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnCodecError, OnCodecWarning,
                                output, AllocateNotingFailure, FreeCodecMemory);
  if (png == nullptr) AfxThrowUserException();
  return png;
}

void ConfigureOutput(png_structp png, CodecOutput* output) {
  png_set_write_fn(png, output, WriteHostFile, FlushHostFile);
  // The largest image the PNG format allows, as when reading: the host's record sets the size.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
}

}  // namespace

CPngWriteContext::CPngWriteContext(HFILE hFile, int32_t speed, DWORD* writeFailure)
    : m_output{hFile, writeFailure},
      m_png(CreateWriteStruct(&m_output)),
      m_info(png_create_info_struct(m_png)) {
  // The destructor does not run for a constructor that throws, so a context
  // that cannot be completed is destroyed here instead.
  if (m_info == nullptr || !CallLibpngArmed(m_png, [&] { ConfigureOutput(m_png, &m_output); })) {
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

void CPngWriteContext::WriteEnd() { WriteChunk("IEND", nullptr, 0); }
