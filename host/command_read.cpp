// fiohost read: a PNG read through the module, written as a PAM file.
#include "host/command_line.h"
#include "host/commands.h"
#include "host/file_bytes.h"
#include "host/host_failure.h"
#include "host/image_conversion.h"
#include "host/pam_image.h"
#include "host/png_input.h"
#include "host/png_output.h"

// The source path and the destination path are both required, and nothing is written until the
// image has been read and decoded completely.
void RunRead(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("read", input.args, {}, 2, 2);
  const std::string& pngPath = args.positionals[0];
  const std::string& pamPath = args.positionals[1];
  RefuseSameFile(pngPath, pamPath);
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, pngPath);
  HostRows rows = ReadImageRows(module, file);
  // Decoding reads the palette through the handle that file holds, so file has to stay alive until
  // here. A decode that throws never reaches the write below.
  PnmImage image = ReportInputProblems(
      pngPath, [&] { return DecodeHostRows(rows, ReadPaletteEntries(file.palette.Get())); });
  WriteFileBytes(pamPath, FormatPam(image));
}
