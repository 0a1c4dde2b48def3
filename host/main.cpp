// fiohost: the reference host. Loads the format module the way the host
// application does and drives its exports from the command line.
#include <algorithm>
#include <cstdio>
#include <new>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/console.h"
#include "host/host_failure.h"
#include "host/files/interrupt_cleanup.h"
#include "host/module/module_loader.h"
#ifdef _WIN32
#include "host/files/host_paths.h"
#endif

namespace {

// One row of the command table. The name is matched exactly, the synopsis serves both the usage
// list and the command's own help, and a null help leaves the synopsis to stand alone.
struct Command {
  const char* name;
  const char* synopsis;
  // Returns no status: a command that comes back counts as a success, so a failure has to leave it
  // as an exception for RunReportingFailures to turn into an exit status.
  void (*run)(const CommandInput& input);
  // What COMMAND --help adds to the synopsis: what it does, its options and defaults.
  const char* help = nullptr;
};

// The parser's names, the usage list and the lookup are all drawn from this table, so a new row is
// enough to add a command, and the row order is the order of the usage list. "help" has no row
// because Run handles it before any lookup.
constexpr Command kCommands[] = {
    {"format", "format", RunFormat,
     "Prints the module's FormatInfoRecord, one 'name: value' line per field.\n"},
    {"info", "info FILE [--json]", RunInfo,
     "Prints the FileDataRecord the module makes of FILE ('-': standard input), one\n"
     "'name: value' line per field.\n"
     "  --json   one JSON object instead, with palette and transparency as lists\n"},
    {"read", "read FILE OUT.pam", RunRead,
     "Reads FILE ('-': standard input) through the module and writes the finished\n"
     "image as a PAM file (OUT.pam '-': standard output, not a terminal): GRAYSCALE,\n"
     "GRAYSCALE_ALPHA, RGB or RGB_ALPHA at maxval 255, BLACKANDWHITE at maxval 1;\n"
     "indexed images expanded to RGB.\n"},
    {"rows", "rows FILE [--mask N] [--hex]", RunRows,
     "Prints every row delivery of the module's read of FILE ('-': standard input), in\n"
     "order: 'row flags channel data'.\n"
     "flags: 1 every row, +4 the first delivery, +2 the last; channel: color or alpha;\n"
     "data: the CRC-32 of the row's meaningful bytes.\n"
     "  --mask N   the channels asked for: 7 colour, 0x80000000 alpha\n"
     "             (default 0x80000007, both)\n"
     "  --hex      the row's bytes in hex instead of their CRC-32\n"},
    {"write", "write IN OUT.png [--type T] [--no-alpha] [--transparent RRGGBB] [--dpi X[,Y]]",
     RunWrite,
     "Writes a PAM or PNM image (P4, P5, P6, P7) as a PNG through the module, with the\n"
     "saved settings (see 'fiohost settings'). IN '-': standard input; OUT.png '-':\n"
     "standard output, not a terminal.\n"
     "  --type T           rgb24, rgb16, gray8, index8, index4 or bw1 (default: bw1 for\n"
     "                     black and white, gray8 for grey, rgb24 for colour); rgb16 keeps\n"
     "                     each component's top 5 bits; the indexed types build a palette\n"
     "  --no-alpha         drops the input's alpha channel\n"
     "  --transparent RRGGBB  the image's transparent colour, in hex\n"
     "  --dpi X[,Y]        the resolution in pixels per inch (default 72)\n"},
    {"convert", "convert IN.png OUT.png", RunConvert,
     "Reads IN.png through the module and writes it again through the module, as a host\n"
     "saves a file (IN.png '-': standard input; OUT.png '-': standard output, not a\n"
     "terminal). The module writes its own Author and\n"
     "Software texts and the saved Description, before and after the image data.\n"},
    {"settings", "settings [KEY=VALUE ...]", RunSettings,
     "Shows the module's saved settings, section \"PNG\" of \"Tamso32.INI\", after\n"
     "changing the keys given. Keys: Interlace (0 or 1), Description (at most 250\n"
     "characters), Speed (0 compress more, 1 compress faster), BkgndRed, BkgndGreen,\n"
     "BkgndBlue (0 to 255), Threads (0 one per processor, else at most that many\n"
     "compressing threads, 1 to 8; 1 starts none). A value edited by hand that the\n"
     "module takes otherwise is shown with what it uses.\n"},
    {"props",
     "props FILE [--prev] [--next] [--press ok|escape|close|prev|next|enter] "
     "[--screenshot OUT.png]",
     RunProps,
     "Inspects FILE ('-': standard input) through the module and shows its Properties\n"
     "dialog with that record; prints every value field as 'id: text', then\n"
     "'result: N' (1 OK, Escape or close, 2 Prev, 3 Next).\n"
     "  --prev, --next     enable the Prev or Next button: with neither, both are\n"
     "                     hidden; with one, both show and the other is disabled\n"
     "  --press KEY        ok, escape, close, prev, next or enter (default ok); prev\n"
     "                     and next need the button enabled; enter presses Enter\n"
     "  --screenshot OUT.png  draws the dialog into OUT.png before the press ('-':\n"
     "                     standard output, which then carries the picture alone)\n"},
    {"options",
     "options [--interlace on|off] [--description TEXT] [--compress more|faster] "
     "[--background RRGGBB] [--press ok|cancel|close] [--screenshot OUT.png]",
     RunOptions,
     "Shows the Save Options dialog over the saved settings, sets the controls named,\n"
     "presses the button and prints 'result: N' (1 accepted, 0 cancelled). Accepted\n"
     "options are saved when the module unloads.\n"
     "  --interlace on|off        the Interlace check box\n"
     "  --description TEXT        the Description (at most 250 characters)\n"
     "  --compress more|faster    the compression method\n"
     "  --background RRGGBB       chosen through the colour button and the chooser\n"
     "  --press ok|cancel|close   the button that ends the dialog (default ok)\n"
     "  --screenshot OUT.png      draws the dialog into OUT.png before the press ('-':\n"
     "                            standard output, which then carries the picture alone)\n"},
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command is missing.
void PrintUsage(std::FILE* out) {
  std::fputs("usage: fiohost [--module PATH] COMMAND ...\n", out);
  for (const Command& command : kCommands) std::fprintf(out, "  %s\n", command.synopsis);
  std::fputs("'fiohost COMMAND --help' tells more of each.\n", out);
}

// The help texts end in their own line break, so the format adds none after them.
void PrintCommandHelp(const Command& command) {
  std::printf("usage: fiohost [--module PATH] %s\n", command.synopsis);
  if (command.help != nullptr) std::printf("\n%s", command.help);
}

const Command* FindCommand(const std::string& name) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const Command& c) { return name == c.name; });
  // An unknown name ends here, so callers use the result without a null check.
  if (it == std::end(kCommands)) {
    ThrowUsage("unknown command '" + name + "' (see 'fiohost help')");
  }
  // Points into the constant table, so it stays valid for the whole run.
  return it;
}

// "--help" or "-h" among the command's options, before any "--".
bool AsksForHelp(const std::vector<std::string>& args) {
  // The first match decides: "info --help" asks for help, while "info -- --help" stops at "--" and
  // leaves "--help" to be taken as a file name.
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// The names ParseInvocation looks for: every command, and help.
std::vector<const char*> CommandNames() {
  // "help" is added by hand since the table does not hold it; without it the parser would not be
  // told of that command.
  std::vector<const char*> names = {"help"};
  for (const Command& command : kCommands) names.push_back(command.name);
  return names;
}

// help [COMMAND]: the commands, or one of them; help's own --help is the first.
void RunHelp(const std::vector<std::string>& args) {
  // Both spellings are declared so that the parser knows them, but the result is judged by its
  // positionals alone: "help --help" has none and prints the general usage, "help info" has one
  // and prints that command's help.
  constexpr OptionSpec kHelpOptions[] = {{"--help", false}, {"-h", false}};
  CommandArgs parsed = ParseCommandArgs("help", args, kHelpOptions, 0, 1);
  if (parsed.positionals.empty()) {
    PrintUsage(stdout);
  } else {
    PrintCommandHelp(*FindCommand(parsed.positionals[0]));
  }
}

// Everything that needs no module is settled first: help, a missing command, an unknown one and a
// command's own help. These therefore work even where no module can be found.
int Run(const std::vector<std::string>& arguments) {
  const std::vector<const char*> names = CommandNames();
  Invocation invocation = ParseInvocation(arguments, names);
  if (invocation.command == "help") {
    RunHelp(invocation.args);
    return kExitSuccess;
  }
  // Without a command the usage is an error message, so it goes to standard error with a failing
  // status, unlike the same text asked for through "help".
  if (invocation.command.empty()) {
    PrintUsage(stderr);
    return kExitUnusable;
  }
  // Looked up before the help check, so that an unknown command followed by "--help" is still
  // reported as unknown.
  const Command* command = FindCommand(invocation.command);
  if (AsksForHelp(invocation.args)) {
    PrintCommandHelp(*command);
    return kExitSuccess;
  }
  // DefaultModulePath throws when the program's own path is not known, so it is called only when
  // --module was not given.
  std::string modulePath = invocation.modulePath ? *invocation.modulePath : DefaultModulePath();
  command->run({modulePath, invocation.args});
  return kExitSuccess;
}

// The one place where failures become a message and an exit status. It catches CHostFailure and
// std::bad_alloc alone, so a command has to turn any other exception into one of these before it
// leaves.
int RunReportingFailures(const std::vector<std::string>& arguments) {
  // Comes before any command runs, so that the handlers are in place by the time a command names a
  // file to remove. Until then they find nothing pending and remove nothing.
  InstallInterruptCleanup();
  try {
    // The status is held back until the output has been checked. The check stays inside the try
    // block, so a CHostFailure it throws replaces the success that Run returned.
    const int status = Run(arguments);
    // What a command printed is part of its result.
    CheckStandardOutput();
    return status;
  } catch (const CHostFailure& failure) {
    // Messages go to standard error because standard output may be carrying an image or a listing
    // that another program reads.
    std::fprintf(stderr, "fiohost: %s\n", failure.what());
    return failure.Status();
  } catch (const std::bad_alloc&) {
    // A fixed text, so that reporting the lack of memory does not have to build a string.
    std::fputs("fiohost: not enough memory\n", stderr);
    return kExitUnusable;
  }
}

#ifdef _WIN32
// Output is UTF-8 on every target; a console is told so while the host runs.
class CUtf8Console {
 public:
  // The earlier code page is read before it is changed, as the destructor needs it. A console
  // already on UTF-8 is left as it is.
  CUtf8Console() : m_codePage(GetConsoleOutputCP()) {
    if (m_codePage != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  }
  // The code page belongs to the console and would outlast the process, so it is put back for the
  // shell. A start at 850 is set to UTF-8 and returned to 850; a start at UTF-8, or at 0, restores
  // nothing.
  ~CUtf8Console() {
    if (m_codePage != 0 && m_codePage != CP_UTF8) SetConsoleOutputCP(m_codePage);
  }
  // A copy would restore the code page a second time, perhaps while the host is still printing.
  CUtf8Console(const CUtf8Console&) = delete;
  CUtf8Console& operator=(const CUtf8Console&) = delete;

 private:
  UINT m_codePage;  // 0: no console
};
#endif

}  // namespace

#ifdef _WIN32
// The command line as the system holds it, in UTF-16, so that no character is
// lost to the ANSI code page; the host takes it on in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program's name.
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  // Lives until RunReportingFailures has returned, so failure messages are also printed under
  // UTF-8.
  CUtf8Console console;
  return RunReportingFailures(arguments);
}
#else
int main(int argc, char** argv) {
  // The arguments are passed on byte for byte, without the program's name.
  return RunReportingFailures(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
