// Between netpbm images and the module's rows in each host data type.
#pragma once

#include <bitset>
#include <span>
#include <string>

#include "host/images/host_rows.h"
#include "host/images/logical_palette.h"
#include "host/images/palette_builder.h"
#include "host/images/pam_image.h"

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

// Lays out an image's rows of netpbm samples, one at a time, as the host's rows
// of a type. Grey becomes bw1 by a threshold at 128. keepAlpha asks for the
// alpha plane of an image that has one. An image that does not fit the type
// (colour pixels for gray8 or bw1, too many colours for index8 or index4) is
// refused by Finish, after every row: the rows from the first that does not
// fit on are only counted for their colours, to name the types that would fit.
class CHostRowEncoder {
 public:
  CHostRowEncoder(ImageKind kind, uint32_t width, const WriteType& type, bool keepAlpha);

  // Whether the samples of a row are its colour row as they stand, so that
  // they can be read straight into it and need no EncodeRow.
  bool SamplesAreColorRow() const;
  bool WithAlpha() const { return m_withAlpha; }
  // Row y of rows from its samples.
  void EncodeRow(const uint8_t* samples, int32_t y, HostRows& rows);
  // The palette, for the indexed types; throws CInputProblem when the image
  // does not fit the type.
  std::vector<RgbColor> Finish() const;

 private:
  bool EncodeColorRow(const uint8_t* samples, int32_t y, uint8_t* row);
  std::optional<uint8_t> GreyLevel(const uint8_t* pixel, uint32_t x, int32_t y);
  std::optional<uint8_t> PaletteIndex(const uint8_t* pixel);
  void CountColors(const uint8_t* samples);

  ImageKind m_kind;
  uint32_t m_width;
  const WriteType& m_type;
  bool m_withAlpha;
  std::optional<CPaletteBuilder> m_palette;  // for the indexed types
  std::bitset<256> m_greysSeen;              // for gray8 and bw1: the levels so far
  std::string m_problem;                     // what does not fit, once found
  CColorCount m_colors;                      // the image's colours, once m_problem is found
};

// A whole image in memory through CHostRowEncoder; throws CInputProblem as Finish does.
EncodedImage EncodeImage(const PnmImage& image, const WriteType& type, bool keepAlpha);

// Turns the finished rows of an image into PAM rows, one at a time; indexed
// rows are expanded through the palette to RGB.
class CHostRowDecoder {
 public:
  // Throws CInputProblem for a data type the host cannot show; std::bad_alloc.
  CHostRowDecoder(uint32_t dataType, int32_t width, bool hasAlpha, std::vector<RgbColor> palette);

  ImageKind Kind() const { return m_kind; }
  // The samples of one PAM row.
  size_t RowSamples() const { return m_colors.size() / m_colorChannels * ChannelCount(m_kind); }
  // What a decoder holds, and what a PAM row of its output takes, for such rows.
  static uint64_t RowMemory(uint32_t dataType, int32_t width, bool hasAlpha);
  // Row y from its colour row and, for a kind with alpha, its alpha row; throws
  // CInputProblem for an index beyond the palette.
  void DecodeRow(const uint8_t* color, const uint8_t* alpha, int32_t y, uint8_t* out);

 private:
  void DecodeColorRow(const uint8_t* row, int32_t y);

  uint32_t m_dataType;
  int32_t m_width;
  ImageKind m_kind;
  int m_colorChannels;
  std::vector<RgbColor> m_palette;
  CImageBytes m_colors;  // one row of colour samples, untouched until the first row
};
