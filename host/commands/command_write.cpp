// fiohost write: a PAM or PNM image written as a PNG by the module.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/images/image_conversion.h"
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
void RefusePngInput(const std::string& path, const std::vector<uint8_t>& bytes) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof kSignature &&
      std::equal(kSignature, std::end(kSignature), bytes.begin())) {
    ThrowUnusable(path, "a PNG file, not a PAM or PNM file ('fiohost convert' takes a PNG)");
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

PnmImage ReadPnmFile(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  RefusePngInput(InputName(path), bytes);
  return ReportInputProblems(InputName(path), [&] { return ParsePnm(bytes); });
}

// The image in the rows of its type. The file's bytes and its samples are let
// go on the way, so that no more than two forms of the image are ever held.
EncodedImage ReadAndEncode(const std::string& path, const WriteRequest& request) {
  PnmImage image = ReadPnmFile(path);
  const WriteType& type = request.type ? *request.type : DefaultWriteType(image.kind);
  bool keepAlpha = HasAlphaChannel(image.kind) && !request.dropAlpha;
  if (keepAlpha && !type.carriesAlpha) {
    ThrowUnusable(InputName(path),
                  std::string(type.name) +
                      " cannot carry the image's alpha channel; add --no-alpha to drop it");
  }
  return ReportInputProblems(InputName(path), [&] { return EncodeImage(image, type, keepAlpha); });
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
