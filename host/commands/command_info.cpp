// fiohost info: the FileDataRecord the module makes of a file.
#include <cstdio>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/module/png_input.h"
#include "host/module/record_printer.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--json", false}};

}  // namespace

void RunInfo(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("info", input.args, kOptions, 1, 1);
  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, args.positionals[0]);
  // Declared after file, so it is destroyed before the record it locks.
  CLockedBlock locked(file.record.Get());
  // Both formatters can be called with the same fields and view, so the option only selects which
  // function the reference binds to.
  const auto& format = args.Has("--json") ? FormatJson : FormatPlain;
  std::fputs(format(FileDataFields(), locked.View()).c_str(), stdout);
}
