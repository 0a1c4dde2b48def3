// Crafted files and the codec runs that the codec tests share.
#pragma once

#include <string>
#include <vector>

#include "codec/png_codec.h"
#include "framework/exceptions.h"
#include "framework/heap_buffer.h"
#include "support/host_file.h"
#include "support/png_builder.h"

// The size of every crafted test image.
constexpr uint32_t kTestWidth = 5;
constexpr uint32_t kTestHeight = 3;

// Runs op in a try frame; false when a CException left it.
template <class Op>
bool Succeeds(Op&& op) {
  return TryCatchAll(
      [&] {
        op();
        return true;
      },
      [] { return false; });
}

// Reads the chunks before the image data and then every row of a
// non-interlaced image through a read context on the file's bytes.
inline bool ReadsWholeImage(const PngBytes& file) {
  CTempPngFile temp(file);
  CHostFile host(temp.Path());
  return Succeeds([&] {
    CPngReadContext codec(host.Get());
    codec.ReadInfo();
    codec.SizeRows();
    codec.StartRows();
    CHeapBuffer row(codec.RowBytes());
    for (uint32_t y = 0; y < codec.Header().height; ++y) codec.ReadRow(row.Data());
  });
}

// Reads only the chunks before the image data.
inline bool ReadsInfo(const PngBytes& file) {
  CTempPngFile temp(file);
  CHostFile host(temp.Path());
  return Succeeds([&] {
    CPngReadContext codec(host.Get());
    codec.ReadInfo();
  });
}
