// The handlers the module gives libpng: failure, warnings, the host's file
// handle as input and output, and the ordinary heap, which zlib's streams
// share (on any thread).
#pragma once

#include <png.h>
#include <zlib.h>

#include "framework/exceptions.h"
#include "platform/win32.h"

// Never returns: jumps back to the libpng call in progress, which turns the
// failure into a CUserException outside libpng. The text is dropped.
[[noreturn]] void OnCodecError(png_structp png, png_const_charp message);
void OnCodecWarning(png_structp png, png_const_charp message);
void ReadHostFile(png_structp png, png_bytep buffer, png_size_t count);
void WriteHostFile(png_structp png, png_bytep buffer, png_size_t count);
void FlushHostFile(png_structp png);
png_voidp AllocateCodecMemory(png_structp png, png_alloc_size_t size);
void FreeCodecMemory(png_structp png, png_voidp memory);
// The same heap in zlib's form; Z_NULL when items × size does not fit.
voidpf AllocateCodecMemory(voidpf opaque, uInt items, uInt size);
void FreeCodecMemory(voidpf opaque, voidpf memory);

// The output of a write as libpng's I/O pointer: the host's handle, and where
// a write that fails leaves the system's reason.
struct CodecOutput {
  HFILE file;
  DWORD* failure;
};

// The host's handle travels as libpng's I/O pointer.
inline png_voidp IoPointerFromFile(HFILE hFile) {
  return reinterpret_cast<png_voidp>(static_cast<INT_PTR>(hFile));
}
inline HFILE FileFromIoPointer(png_voidp io) {
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(io));
}

// Runs one libpng call with the jump buffer armed in this frame; false when
// libpng failed. Nothing in call may need destroying, since a failure jumps over it.
template <class Call>
bool CallLibpngArmed(png_structp png, Call&& call) {
  if (setjmp(png_jmpbuf(png))) return false;
  call();
  return true;
}

// The same, with a failure raised as a CUserException once libpng's frames are gone.
template <class Call>
void CallLibpng(png_structp png, Call&& call) {
  if (!CallLibpngArmed(png, call)) AfxThrowUserException();
}
