// fiohost read: a PNG read through the module, written as a PAM file while
// the rows arrive.
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/module/pam_output.h"
#include "host/module/png_input.h"

void RunRead(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("read", input.args, {}, 2, 2);
  const std::string& pngPath = args.positionals[0];
  const std::string& pamPath = args.positionals[1];
  // Both refusals run before the output is opened, so a path that names the input or the module
  // never reaches COutputFile.
  RefuseSameFile(pngPath, pamPath);
  RefuseModuleFile(input.modulePath, pamPath);
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, pngPath);
  ImageShape shape = ReadImageShape(file);
  // The writer's own row memory is counted in, and an image that fails here ends the command
  // before the output file is opened.
  CheckReadFits(file, shape, CPamRowWriter::RowMemory(shape));
  COutputFile out(pamPath);
  CProgressMeter progress("reading " + file.path, shape.ColorDeliveries());
  // The palette is read and the writer built inside the callback, so that an input problem from
  // either is reported under the PNG's name.
  CPamRowWriter writer = ReportInputProblems(file.path, [&] {
    return CPamRowWriter(out, shape, ReadPaletteEntries(file.palette.Get()), progress);
  });
  ReadResult result = ReadFromStart(module, file, kDefaultChannelMask, writer);
  CheckReadEnd(file, result, writer.IsComplete());
  out.Finish();
}
