// fiohost rows: every row delivery of the module's tfDLLFileRead, in order.
#include <cstdio>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/console.h"
#include "host/host_failure.h"
#include "host/module/png_input.h"
#include "host/module/row_transfer.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--mask", true}, {"--hex", false}};

}  // namespace

void RunRows(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("rows", input.args, kOptions, 1, 1);
  uint32_t mask =
      args.Has("--mask") ? ParseChannelMask("--mask", *args.Value("--mask")) : kDefaultChannelMask;
  const std::string& path = args.positionals[0];
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, path);
  ImageShape shape = ReadImageShape(file);
  const bool hex = args.Has("--hex");
  // Only --hex needs memory for a line of text, so without it the printer adds 0 to the check.
  CheckReadFits(file, shape,
                hex ? CRowPrinter::HexLineMemory(shape.colorRowBytes, shape.width) : 0);
  // Progress on a terminal that also shows the rows would break their lines.
  bool quiet = IsTerminal(stdout);
  // Alpha counts only when the mask asks for it and the image has it: with both bits set, an image
  // with alpha gives 2 and doubles the meter's total, one without gives 1.
  int channels = ((mask & ROWCH_COLOR) != 0) + ((mask & ROWCH_ALPHA) != 0 && shape.hasAlpha);
  CProgressMeter progress("reading " + file.path, shape.ColorDeliveries() * channels, quiet);
  CRowPrinter printer(stdout, shape.colorRowBytes, shape.width, shape.height, hex, progress);
  ReadResult result = ReadFromStart(module, file, mask, printer);
  // Flushed before the end check, so that the rows already printed come out ahead of any failure
  // it raises.
  std::fflush(stdout);
  // No delivery at all passes as complete, as when the mask asks only for alpha and the image has
  // none.
  CheckReadEnd(file, result, printer.Deliveries() == 0 || printer.SawLastRow());
}
