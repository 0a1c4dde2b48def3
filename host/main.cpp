// fiohost: the reference host. Loads the format module the way the host
// application does and drives its exports from the command line.
#include <algorithm>
#include <cstdio>
#include <new>

#include "host/command_line.h"
#include "host/commands.h"
#include "host/host_failure.h"
#include "host/module_loader.h"

namespace {

struct Command {
  const char* name;
  const char* synopsis;
  void (*run)(const CommandInput& input);
};

constexpr Command kCommands[] = {
    {"format", "format", RunFormat},
    {"info", "info FILE [--json]", RunInfo},
    {"read", "read FILE OUT.pam", RunRead},
    {"rows", "rows FILE [--mask N] [--hex]", RunRows},
    {"write",
     "write IN OUT.png [--type rgb24|rgb16|gray8|index8|index4|bw1] [--no-alpha]\n"
     "        [--transparent RRGGBB] [--dpi X[,Y]]",
     RunWrite},
    {"convert", "convert IN.png OUT.png", RunConvert},
    {"settings", "settings [KEY=VALUE ...]", RunSettings},
    {"props",
     "props FILE [--prev] [--next] [--press ok|escape|close|prev|next]\n"
     "        [--screenshot OUT.png]",
     RunProps},
    {"options",
     "options [--interlace on|off] [--description TEXT] [--compress more|faster]\n"
     "        [--background RRGGBB] [--press ok|cancel|close] [--screenshot OUT.png]",
     RunOptions},
};

void PrintUsage(std::FILE* out) {
  std::fputs("usage: fiohost [--module PATH] COMMAND ...\n", out);
  for (const Command& command : kCommands) std::fprintf(out, "  %s\n", command.synopsis);
}

const Command* FindCommand(const std::string& name) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const Command& c) { return name == c.name; });
  return it == std::end(kCommands) ? nullptr : it;
}

int Run(int argc, const char* const* argv) {
  Invocation invocation = ParseInvocation(argc, argv);
  if (invocation.command == "help") {
    PrintUsage(stdout);
    return kExitSuccess;
  }
  if (invocation.command.empty()) {
    PrintUsage(stderr);
    return kExitUnusable;
  }
  const Command* command = FindCommand(invocation.command);
  if (command == nullptr) {
    ThrowUsage("unknown command '" + invocation.command + "' (see 'fiohost help')");
  }
  std::string modulePath = invocation.modulePath ? *invocation.modulePath : DefaultModulePath();
  command->run({modulePath, invocation.args});
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const CHostFailure& failure) {
    std::fprintf(stderr, "fiohost: %s\n", failure.what());
    return failure.Status();
  } catch (const std::bad_alloc&) {
    std::fputs("fiohost: not enough memory\n", stderr);
    return kExitUnusable;
  }
}
