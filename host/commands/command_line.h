// The command line: the global options, the command, and each command's
// options and values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct Invocation {
  std::optional<std::string> modulePath;  // --module; unset: the module beside the host
  std::string command;                    // empty: none given
  std::vector<std::string> args;          // all the others, in their order
};

// The arguments after the program's name. The command is the first word that
// names one of commandNames (else the first word, which names no command);
// "--module PATH" and "--help" before it are the host's own, and every other
// option goes to the command wherever it stands. Throws a usage failure for a
// malformed --module.
Invocation ParseInvocation(const std::vector<std::string>& arguments,
                           std::span<const char* const> commandNames);

struct OptionSpec {
  const char* name;  // with its leading dashes
  bool takesValue;
};

struct CommandArgs {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> options;  // a flag maps to ""

  bool Has(const char* name) const { return options.count(name) != 0; }
  const std::string* Value(const char* name) const;
};

// Options may come anywhere among the positionals, as "--name value" or
// "--name=value"; "--" ends the options.
CommandArgs ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                             std::span<const OptionSpec> options, size_t minPositionals,
                             size_t maxPositionals);

// Value parsers; each throws a usage failure naming the option.
uint32_t ParseChannelMask(const std::string& option, const std::string& text);
struct RgbTriple {
  uint8_t red, green, blue;
};
RgbTriple ParseRgbHex(const std::string& option, const std::string& text);
struct Resolution {
  int32_t x, y;  // pixels per inch
};
Resolution ParseDpi(const std::string& option, const std::string& text);
