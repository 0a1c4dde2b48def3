/*
 * Connects libpng and zlib to the host's file calls and the process heap. A failed read or write
 * calls png_error, which with these handlers ends in OnCodecError's jump, so the handler does not
 * continue past it. The zlib allocators forward to the libpng ones.
 */
#include "codec/codec_handlers.h"

#include <cstdint>

#include "framework/checked_size.h"

void OnCodecError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnCodecWarning(png_structp, png_const_charp) {}

void ReadHostFile(png_structp png, png_bytep buffer, png_size_t count) {
  const HFILE file = FileFromIoPointer(png_get_io_ptr(png));
  // A short read is a failure too, so a truncated file stops here.
  if (count > UINT32_MAX || _lread(file, buffer, static_cast<UINT>(count)) != count) {
    png_error(png, "read");
  }
}

void WriteHostFile(png_structp png, png_bytep buffer, png_size_t count) {
  const auto* output = static_cast<const CodecOutput*>(png_get_io_ptr(png));
  if (count > UINT32_MAX) png_error(png, "write");
  if (_lwrite(output->file, reinterpret_cast<LPCCH>(buffer), static_cast<UINT>(count)) != count) {
    // Kept here, while the system still holds it: the unwinding may replace it.
    *output->failure = GetLastError() != NO_ERROR ? GetLastError() : ERROR_WRITE_FAULT;
    png_error(png, "write");
  }
}

// The host's handle is never flushed by the module.
void FlushHostFile(png_structp) {}

png_voidp AllocateCodecMemory(png_structp, png_alloc_size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void FreeCodecMemory(png_structp, png_voidp memory) {
  if (memory != nullptr) HeapFree(GetProcessHeap(), 0, memory);
}

voidpf AllocateCodecMemory(voidpf, uInt items, uInt size) {
  uint64_t bytes = 0;
  // On a 32-bit target 65536 items of 65536 bytes come to one more than SIZE_MAX; the test gives
  // Z_NULL where a cast would ask for 0 bytes.
  if (!CheckedMultiply(items, size, &bytes) || bytes > SIZE_MAX) return Z_NULL;
  return AllocateCodecMemory(static_cast<png_structp>(nullptr),
                             static_cast<png_alloc_size_t>(bytes));
}

void FreeCodecMemory(voidpf, voidpf memory) {
  FreeCodecMemory(static_cast<png_structp>(nullptr), memory);
}
