// fiohost format: the FormatInfoRecord of the module.
#include <cstdio>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_failure.h"
#include "host/module/module_loader.h"
#include "host/module/record_printer.h"

void RunFormat(const CommandInput& input) {
  // The result is not needed; the call refuses any option or positional given to this command.
  ParseCommandArgs("format", input.args, {}, 0, 0);
  CFioModule module(input.modulePath);
  if (module.GetFileFmtNum() < 1) ThrowRefused(module.Path(), "the module handles no file format");
  COwnedGlobal info(module.GetFormatInfo());
  if (!info.IsValid()) ThrowRefused(module.Path(), "the module gave no format description");
  // Declared after info, so it is destroyed first, while the block it refers to is still owned.
  // The lock is tested before the view is used.
  CLockedBlock locked(info.Get());
  if (!locked.IsLocked()) ThrowRefused(module.Path(), "the format description cannot be locked");
  std::fputs(FormatPlain(FormatInfoFields(), locked.View()).c_str(), stdout);
}
