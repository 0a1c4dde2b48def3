// fiohost rows: every row delivery of the module's tfDLLFileRead, in order.
#include <unistd.h>

#include <cstdio>

#include "host/command_line.h"
#include "host/commands.h"
#include "host/host_failure.h"
#include "host/png_input.h"
#include "host/row_transfer.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--mask", true}, {"--hex", false}};

}  // namespace

void RunRows(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("rows", input.args, kOptions, 1, 1);
  // An unusable mask is refused here, before the module is loaded.
  uint32_t mask =
      args.Has("--mask") ? ParseChannelMask("--mask", *args.Value("--mask")) : kDefaultChannelMask;
  const std::string& path = args.positionals[0];
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, path);
  ImageShape shape = ReadImageShape(file);
  std::optional<size_t> colorRowBytes = ColorRowBytes(shape.bitsPerPixel, shape.width);
  // This has to come before colorRowBytes is dereferenced for the printer, and it keeps the
  // delivery count below from being zero or negative through the height.
  if (!colorRowBytes || shape.height <= 0) {
    ThrowUnusable(path, "the module describes it as " + std::to_string(shape.width) + " x " +
                            std::to_string(shape.height) + " pixels at " +
                            std::to_string(shape.bitsPerPixel) + " bits");
  }
  // ReadRows works on the handle that file already holds, so its position goes back to the start
  // first.
  RewindFile(file);
  // Progress on a terminal that also shows the rows would break their lines.
  bool quiet = isatty(STDOUT_FILENO) == 1;
  // Each test adds 0 or 1. A mask with both bits set gives 2 for an image with alpha and 1 for one
  // without.
  int channels = ((mask & ROWCH_COLOR) != 0) + ((mask & ROWCH_ALPHA) != 0 && shape.hasAlpha);
  // The height is widened first, so the products are formed in 64 bits.
  int64_t deliveries = int64_t{shape.height} * (shape.interlaced ? kInterlacePasses : 1) * channels;
  CProgressMeter progress("reading " + path, deliveries, quiet);
  CRowPrinter printer(stdout, *colorRowBytes, shape.width, shape.height, args.Has("--hex"),
                      progress);
  int32_t result = ReportInputProblems(
      path, [&] { return ReadRows(module, file.file.Get(), file.record.Get(), mask, printer); });
  // The rows printed so far go out before either failure below is thrown.
  std::fflush(stdout);
  if (result <= 0) {
    ThrowRefused(path, "the module stopped reading (result " + std::to_string(result) + ")");
  }
  // A mask that selects no channel can end with no deliveries, which is not an error. Once a row
  // has come, the last one must have come too, even when the result is positive.
  if (printer.Deliveries() > 0 && !printer.SawLastRow()) {
    ThrowRefused(path, "the image data ends before the last row");
  }
}
