// fiohost convert: a PNG read through the module and written through it again,
// with the record that inspection produced. The image is held once, between
// the two.
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/host_files.h"
#include "host/module/png_input.h"
#include "host/module/png_output.h"

void RunConvert(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("convert", input.args, {}, 2, 2);
  const std::string& inPath = args.positionals[0];
  const std::string& outPath = args.positionals[1];
  RefuseSameFile(inPath, outPath);
  RefuseModuleFile(input.modulePath, outPath);
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, inPath);
  HostRows rows = ReadImageRows(module, file);
  WritePng(module, outPath, file.record.Get(), rows);
}
