// The module's binding of libpng and zlib: one context per call on the host's
// file handle. libpng reports errors through the jump buffer armed inside each
// call here; they leave this binding as a CUserException, never through a
// libpng frame. A context is destroyed exactly once, by its destructor.
#pragma once

#include <png.h>

#include <cstdint>

#include "codec/chunk_sequence.h"
#include "codec/codec_handlers.h"
#include "platform/win32.h"

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlaceMethod = 0;
};

class CPngReadContext {
 public:
  // Creates the read and information structures on hFile with the module's
  // handlers and strictness; a CUserException when libpng gives none.
  explicit CPngReadContext(HFILE hFile);
  ~CPngReadContext();
  CPngReadContext(const CPngReadContext&) = delete;
  CPngReadContext& operator=(const CPngReadContext&) = delete;

  // Reads the signature and every chunk up to the first IDAT.
  void ReadInfo();

  PngHeader Header() const;
  // The PLTE entries, or 0 entries when the image has no valid PLTE.
  int Palette(png_const_colorp* entries) const;
  // The valid tRNS chunk's alpha values (palette images) or colour; false when there is none.
  bool Transparency(png_const_bytep* alpha, int* alphaCount, png_const_color_16p* color) const;
  // The valid pHYs chunk; false when there is none.
  bool PhysicalDimensions(uint32_t* x, uint32_t* y, int* unit) const;
  // The text entries in file order.
  int Texts(png_const_textp* texts) const;
  // After ReadInfo, which stops at the first IDAT's data: that chunk's length,
  // and libpng's limit on a chunk's data.
  uint32_t ImageDataLength() const { return m_sequence.ImageDataLength(); }
  uint64_t ChunkLengthLimit() const { return png_get_chunk_malloc_max(m_png); }

  void RequestPacking();
  void RequestStrip16();
  // The number of passes: 7 for an interlaced image, 1 otherwise.
  int RequestInterlaceHandling();
  // Fixes RowBytes() from the header and the transformations requested,
  // without allocating anything; a CUserException when the size does not fit.
  void SizeRows();
  SIZE_T RowBytes() const { return m_rowBytes; }
  // What libpng holds once rows of rowBytes start: its row and previous row,
  // which it allocates, and clears, as StartRows begins; UINT64_MAX when the
  // count does not fit.
  static uint64_t LibpngRowMemory(uint64_t rowBytes);
  // Starts row decoding with rows of RowBytes(), which SizeRows fixed first.
  void StartRows();

  // Decodes the next row of a non-interlaced image into row.
  void ReadRow(BYTE* row);
  // Decodes the next row of the current pass of an interlaced image into the
  // display row, replicating the pass's pixels over their blocks.
  void ReadDisplayRow(BYTE* display);

 private:
  // libpng's callbacks reach the context through its error pointer.
  static void ReadFollowingChunks(png_structp png, png_bytep buffer, png_size_t count);
  static png_voidp AllocateNotingFailure(png_structp png, png_alloc_size_t size);
  template <class Call>
  void Run(Call&& call);

  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  SIZE_T m_rowBytes = 0;
  CChunkSequence m_sequence;
  bool m_packing = false;
  bool m_allocationFailed = false;
};

class CPngWriteContext {
 public:
  // Creates the write and information structures on hFile with the module's
  // handlers; speed (non-zero: faster) is noted in the debug output. A write
  // to hFile that fails leaves the system's reason in *writeFailure, an
  // allocation that fails ERROR_NOT_ENOUGH_MEMORY.
  CPngWriteContext(HFILE hFile, int32_t speed, DWORD* writeFailure);
  ~CPngWriteContext();
  CPngWriteContext(const CPngWriteContext&) = delete;
  CPngWriteContext& operator=(const CPngWriteContext&) = delete;

  void SetHeader(const PngHeader& header);
  void SetPalette(const png_color* entries, int count);
  // The signature, IHDR and PLTE.
  void WriteInfo();
  void WriteChunk(const char* type, const BYTE* data, SIZE_T length);
  // IEND, after the image data, which CImageDataWriter writes as chunks of its own.
  void WriteEnd();

 private:
  // First: libpng's allocator reaches it from the start.
  CodecOutput m_output;
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};
