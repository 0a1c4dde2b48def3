/*
 * Looks up the host's row layouts in one constant table by code, and asks GDI for the display's
 * logical resolution.
 */
#include "records/host_data_type.h"

#include "resources/resource_ids.h"

namespace {

struct DataTypeInfo {
  uint32_t code;
  int32_t bitsPerPixel;
  UINT nameId;
};

// HDT_INDEX4 counts 8 bits per pixel, a whole byte for each index; HDT_TYPE1024 has name 0, the
// same answer as an unknown code.
constexpr DataTypeInfo kDataTypes[] = {
    {HDT_CMYK32, 32, IDS_TYPE_CMYK32},
    {HDT_RGB24, 24, IDS_TYPE_RGB24},
    {HDT_INDEX8, 8, IDS_TYPE_INDEX8},
    {HDT_INDEX4, 8, IDS_TYPE_INDEX4},
    {HDT_RGB16, 16, IDS_TYPE_RGB16},
    {HDT_GRAY8, 8, IDS_TYPE_GRAY8},
    {HDT_BW1, 1, IDS_TYPE_BW1},
    {HDT_RGB32, 32, IDS_TYPE_RGB32},
    {HDT_TYPE1024, 8, 0},
};

const DataTypeInfo* FindDataType(uint32_t dataType) {
  for (const DataTypeInfo& info : kDataTypes) {
    // Codes match whole, not bit by bit: 6 (HDT_RGB24 | HDT_INDEX8) finds no entry.
    if (info.code == dataType) return &info;
  }
  return nullptr;
}

}  // namespace

int32_t BitsPerPixel(uint32_t dataType) {
  const DataTypeInfo* info = FindDataType(dataType);
  return info ? info->bitsPerPixel : 0;
}

UINT DataTypeNameId(uint32_t dataType) {
  const DataTypeInfo* info = FindDataType(dataType);
  return info ? info->nameId : 0;
}

int GetDisplayResolution(int32_t* xOut, int32_t* yOut) {
  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (display == nullptr) {
    *xOut = 72;
    *yOut = 72;
    // Also 1, so the result does not tell the fallback from a measured value.
    return 1;
  }
  *xOut = GetDeviceCaps(display, LOGPIXELSX);
  *yOut = GetDeviceCaps(display, LOGPIXELSY);
  DeleteDC(display);
  return 1;
}
