// Between netpbm images and the module's rows in each host data type.
#pragma once

#include <span>
#include <string>

#include "host/host_rows.h"
#include "host/logical_palette.h"
#include "host/pam_image.h"

// The data types an image can be written as.
struct WriteType {
  const char* name;
  uint32_t dataType;
  bool carriesAlpha;  // the module writes an alpha channel for this type
};
std::span<const WriteType> WriteTypes();
const WriteType* FindWriteType(const std::string& name);
// black-and-white → bw1, grey → gray8, colour → rgb24.
const WriteType& DefaultWriteType(ImageKind kind);

struct EncodedImage {
  HostRows rows;
  std::vector<RgbColor> palette;  // for the indexed types
};

// Throws CInputProblem when the image does not fit the type: colour pixels for
// gray8 or bw1, too many colours for index8 or index4. Grey becomes bw1 by a
// threshold at 128. keepAlpha asks for the alpha plane of an image that has one.
EncodedImage EncodeImage(const PnmImage& image, const WriteType& type, bool keepAlpha);

// The finished image the rows show; indexed rows expanded through the palette
// to RGB. Throws CInputProblem for a data type the host cannot show or an index
// beyond the palette.
PnmImage DecodeHostRows(const HostRows& rows, const std::vector<RgbColor>& palette);
