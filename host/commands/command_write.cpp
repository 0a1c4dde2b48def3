// fiohost write: a PAM or PNM image written as a PNG by the module.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>
#include <string>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/console.h"
#include "host/files/host_files.h"
#include "host/host_failure.h"
#include "host/images/image_conversion.h"
#include "host/images/image_memory.h"
#include "host/images/pam_image.h"
#include "host/module/png_output.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "records/host_types.h"

namespace {

constexpr OptionSpec kOptions[] = {
    {"--type", true}, {"--no-alpha", false}, {"--transparent", true}, {"--dpi", true}};
constexpr int32_t kDefaultDpi = 72;
constexpr int32_t kResolutionScale = 10000;  // records hold pixels per inch times 10000

struct WriteRequest {
  const WriteType* type = nullptr;  // nullptr: the input's kind decides
  bool dropAlpha = false;
  std::optional<RgbTriple> transparent;
  Resolution dpi{kDefaultDpi, kDefaultDpi};
};

const WriteType* ParseWriteType(const std::string& name) {
  const WriteType* type = FindWriteType(name);
  if (type != nullptr) return type;
  std::string names;
  for (const WriteType& t : WriteTypes())
    names += (names.empty() ? "" : ", ") + std::string(t.name);
  ThrowUsage("--type: '" + name + "' is not one of " + names);
}

// A PNG given as input: the user means convert.
void RefusePngInput(const std::string& name, CByteStream& stream) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::span<const uint8_t> start = stream.Peek(sizeof kSignature);
  if (std::equal(start.begin(), start.end(), kSignature, std::end(kSignature))) {
    ThrowUnusable(name, "a PNG file, not a PAM or PNM file ('fiohost convert' takes a PNG)");
  }
}

WriteRequest ParseWriteRequest(const CommandArgs& args) {
  WriteRequest request;
  if (const std::string* type = args.Value("--type")) request.type = ParseWriteType(*type);
  request.dropAlpha = args.Has("--no-alpha");
  if (const std::string* color = args.Value("--transparent")) {
    request.transparent = ParseRgbHex("--transparent", *color);
  }
  if (const std::string* dpi = args.Value("--dpi")) request.dpi = ParseDpi("--dpi", *dpi);
  return request;
}

// The host's rows of the image, read from the file a row at a time: beside
// them, no more than 128 KiB of the file and a row of samples are held. Whatever is found wrong
// with the image is told only once the file has been read through, so that a short or malformed
// file is always named as such.
EncodedImage ReadRows(CPnmReader& reader, const WriteRequest& request) {
  const WriteType& type = request.type ? *request.type : DefaultWriteType(reader.Kind());
  const bool keepAlpha = HasAlphaChannel(reader.Kind()) && !request.dropAlpha;
  if (keepAlpha && !type.carriesAlpha) {
    reader.RefuseAfterRaster(std::string(type.name) +
                             " cannot carry the image's alpha channel; add --no-alpha to drop it");
  }
  CHostRowEncoder encoder(reader.Kind(), reader.Width(), type, keepAlpha);
  EncodedImage encoded;
  CImageBytes samples;  // a row, for samples that are not the colour row
  try {
    encoded.rows = AllocateHostRows(type.dataType, BitsPerPixel(type.dataType),
                                    static_cast<int32_t>(reader.Width()),
                                    static_cast<int32_t>(reader.Height()), encoder.WithAlpha());
    if (!encoder.SamplesAreColorRow()) {
      NamingMemory("a row of " + ImageName(reader.Width(), reader.Height()), reader.RowSamples(),
                   [&] { samples.Allocate(reader.RowSamples()); });
    }
  } catch (const CInputProblem& problem) {
    reader.RefuseAfterRaster(problem.what());
  }
  HostRows& rows = encoded.rows;
  for (int32_t y = 0; y < rows.height; ++y) {
    if (encoder.SamplesAreColorRow()) {
      reader.ReadRow(rows.ColorRow(y));
    } else {
      reader.ReadRow(samples.data());
      encoder.EncodeRow(samples.data(), y, rows);
    }
  }
  encoded.palette = encoder.Finish();
  return encoded;
}

// The image in the rows of its type, from a file or standard input.
EncodedImage ReadAndEncode(const std::string& path, const WriteRequest& request) {
  const std::string name = InputName(path);
  COpenFile file;
  const HFILE handle =
      path == kStandardInputName ? StandardInputToRead() : (file = OpenInputFile(path)).Get();
  CByteStream stream([&](uint8_t* data, size_t size) -> size_t {
    // A request stays well below HFILE_ERROR, all ones, which a count could be taken for.
    const UINT part = static_cast<UINT>(std::min<size_t>(size, UINT_MAX / 2));
    const UINT got = ReadInputPiece(handle, data, part);
    if (got == static_cast<UINT>(HFILE_ERROR)) {
      ThrowUnusable(name, "cannot read: " + DescribeFileError(GetLastError()));
    }
    return got;
  });
  RefusePngInput(name, stream);
  EncodedImage encoded = ReportInputProblems(name, [&] {
    CPnmReader reader(stream);
    return ReadRows(reader, request);
  });
  // Standard input is read to its end, so that a program writing more than
  // the image into the pipe (a stream of several images) is not cut off.
  if (path == kStandardInputName) stream.SkipToEnd();
  return encoded;
}

// The transparent colour of a black-and-white image as the record gives it to
// the module: the grey of one bit, 0 black and 1 white (the mean of the three
// components, as for every grey type). Black and white are typed as read shows
// them, 000000 and FFFFFF; any other colour names neither.
RgbTriple BlackAndWhiteTransparent(const RgbTriple& color) {
  const auto isGrey = [&color](uint8_t level) {
    return color.red == level && color.green == level && color.blue == level;
  };
  if (isGrey(0)) return color;
  if (isGrey(255)) return {1, 1, 1};
  char typed[8];
  std::snprintf(typed, sizeof typed, "%02X%02X%02X", color.red, color.green, color.blue);
  ThrowUsage("--transparent: " + std::string(typed) +
             " is not a colour of a black-and-white image: 000000 (black) or FFFFFF (white)");
}

// The record a host passes to tfDLLFileWrite for the image.
COwnedGlobal BuildWriteRecord(const HostRows& rows, HPALETTE palette, const WriteRequest& request) {
  COwnedGlobal block(GlobalAlloc(GHND, FileData::kSize));
  CLockedBlock locked(block.Get());
  if (!locked.IsLocked()) throw std::bad_alloc();
  CRecordView record = locked.View();
  record.Set<FileData::Width>(rows.width);
  record.Set<FileData::Height>(rows.height);
  record.Set<FileData::DataType>(rows.dataType);
  record.Set<FileData::BitsPerPixel>(BitsPerPixel(rows.dataType));
  record.Set<FileData::XResolution>(request.dpi.x * kResolutionScale);
  record.Set<FileData::YResolution>(request.dpi.y * kResolutionScale);
  record.Set<FileData::Palette>(ValueFromPalette(palette));
  record.Set<FileData::HasAlpha>(rows.hasAlpha ? 1 : 0);
  record.Set<FileData::ExtensionSize>(FileData::kExtensionSize);
  if (request.transparent) {
    record.Set<FileData::TransparentColorValid>(1);
    record.Set<FileData::TransparentRed>(request.transparent->red);
    record.Set<FileData::TransparentGreen>(request.transparent->green);
    record.Set<FileData::TransparentBlue>(request.transparent->blue);
  }
  return block;
}

}  // namespace

void RunWrite(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("write", input.args, kOptions, 2, 2);
  WriteRequest request = ParseWriteRequest(args);
  const std::string& inPath = args.positionals[0];
  const std::string& outPath = args.positionals[1];
  RefuseSameFile(inPath, outPath);
  RefuseModuleFile(input.modulePath, outPath);

  EncodedImage encoded = ReadAndEncode(inPath, request);
  if (request.transparent && encoded.rows.dataType == HDT_BW1) {
    request.transparent = BlackAndWhiteTransparent(*request.transparent);
  }
  COwnedPalette palette;
  if (!encoded.palette.empty()) {
    palette = CreateLogicalPalette(encoded.palette);
    if (!palette.IsValid())
      ThrowUnusable(InputName(inPath), "cannot create a palette for its colours");
  }
  COwnedGlobal record = BuildWriteRecord(encoded.rows, palette.Get(), request);

  CFioModule module(input.modulePath);
  WritePng(module, outPath, record.Get(), encoded.rows);
}
