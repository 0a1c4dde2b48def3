/*
 * Turns the program's arguments into a command and its checked values in two stages.
 * ParseInvocation separates the module path and the command from the rest, passing options it does
 * not know through in order. ParseCommandArgs then matches that rest against one command's option
 * table and positional limits. The value parsers turn single option texts into numbers or colours.
 * Malformed input ends in a usage failure, and nothing is remembered between calls.
 */
#include "host/commands/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/host_failure.h"

namespace {

// A lone "-" counts as a word. "--" counts as an option, so ParseCommandArgs has to treat it
// separately.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Splits "--name=value"; name alone when there is no '='.
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& arg) {
  // Only the first equals sign splits, so a value may contain more of them. "--name=" yields an
  // empty value, which callers tell apart from no value at all.
  size_t equals = arg.find('=');
  if (equals == std::string::npos) return {arg, std::nullopt};
  return {arg.substr(0, equals), arg.substr(equals + 1)};
}

const OptionSpec* FindOption(std::span<const OptionSpec> options, const std::string& name) {
  auto it = std::find_if(options.begin(), options.end(),
                         [&](const OptionSpec& o) { return name == o.name; });
  return it == options.end() ? nullptr : &*it;
}

// Parses all of text as an unsigned number in base 10, or 16 after "0x" when allowed.
std::optional<uint64_t> ParseUnsigned(const std::string& text, bool allowHex) {
  int base = 10;
  size_t start = 0;
  // Needs at least one character after the prefix. "0x1F" gives 31, while "0x" alone is read in
  // base 10 and refused at the x.
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data() + start, end, value, base);
  // Refuses empty text, trailing characters, a minus sign and numbers beyond 64 bits.
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

int32_t ParseDpiValue(const std::string& option, const std::string& text) {
  // Records hold pixels per inch times 10000 in a signed 32-bit field.
  constexpr uint64_t kMaxDpi = INT32_MAX / 10000;
  std::optional<uint64_t> value = ParseUnsigned(text, false);
  // The largest value is 214748: times 10000 it is 2147480000, which still fits, while 214749
  // would pass INT32_MAX.
  if (!value || *value == 0 || *value > kMaxDpi) {
    ThrowUsage(option + ": expected pixels per inch from 1 to " + std::to_string(kMaxDpi) +
               ", not '" + text + "'");
  }
  return static_cast<int32_t>(*value);
}

}  // namespace

Invocation ParseInvocation(const std::vector<std::string>& arguments,
                           std::span<const char* const> commandNames) {
  auto namesCommand = [&](const std::string& word) {
    return std::find(commandNames.begin(), commandNames.end(), word) != commandNames.end();
  };
  Invocation invocation;
  // Once commandAt is set, all later arguments are passed on untouched, even "--help" and
  // "--module".
  std::optional<size_t> commandAt, firstWordAt;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (commandAt) {
      invocation.args.push_back(arg);
      continue;
    }
    if (!IsOption(arg)) {
      if (!firstWordAt) firstWordAt = i;
      if (namesCommand(arg)) {
        commandAt = i;
        invocation.command = arg;
      } else {
        // A word ahead of the command is kept as one of its arguments, so "a.png info" runs info
        // on a.png.
        invocation.args.push_back(arg);
      }
      continue;
    }
    auto [name, value] = SplitOption(arg);
    // Help wins at once, whatever follows it, and drops the arguments gathered so far.
    if (name == "--help" || name == "-h") {
      invocation.command = "help";
      invocation.args.clear();
      return invocation;
    }
    if (name != "--module") {
      invocation.args.push_back(arg);
      continue;
    }
    if (invocation.modulePath) ThrowUsage("--module given twice");
    if (!value) {
      if (i + 1 >= arguments.size()) ThrowUsage("--module needs a path");
      // Advancing i consumes the path, so it cannot be mistaken for the command.
      value = arguments[++i];
    }
    if (value->empty()) ThrowUsage("--module needs a path");
    invocation.modulePath = *value;
  }
  // Without any word at all, the command stays empty instead.
  if (!commandAt && firstWordAt) {
    // No word names a command: the first is the unknown one.
    invocation.command = arguments[*firstWordAt];
    invocation.args.clear();
  }
  return invocation;
}

const std::string* CommandArgs::Value(const char* name) const {
  auto it = options.find(name);
  return it == options.end() ? nullptr : &it->second;
}

CommandArgs ParseCommandArgs(const std::string& command, const std::vector<std::string>& args,
                             std::span<const OptionSpec> options, size_t minPositionals,
                             size_t maxPositionals) {
  CommandArgs parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || !IsOption(arg)) {
      parsed.positionals.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped; a later one is taken as a positional by the test above.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    auto [name, value] = SplitOption(arg);
    const OptionSpec* spec = FindOption(options, name);
    if (spec == nullptr) ThrowUsage(command + ": unknown option '" + name + "'");
    if (parsed.Has(spec->name)) ThrowUsage(command + ": " + name + " given twice");
    if (spec->takesValue && !value) {
      if (i + 1 >= args.size()) ThrowUsage(command + ": " + name + " needs a value");
      // The next argument is the value whatever it looks like, even if it starts with a dash.
      value = args[++i];
    }
    if (!spec->takesValue && value) ThrowUsage(command + ": " + name + " takes no value");
    // A flag is stored with an empty text, so Has finds it.
    parsed.options[spec->name] = value.value_or("");
  }
  if (parsed.positionals.size() < minPositionals) {
    ThrowUsage(command + ": missing arguments (see 'fiohost " + command + " --help')");
  }
  if (parsed.positionals.size() > maxPositionals) {
    // With the maximum exceeded, this index exists and is the first surplus argument.
    ThrowUsage(command + ": unexpected argument '" + parsed.positionals[maxPositionals] + "'");
  }
  return parsed;
}

uint32_t ParseChannelMask(const std::string& option, const std::string& text) {
  std::optional<uint64_t> value = ParseUnsigned(text, true);
  // The range test comes before the cast below, which would otherwise drop the high bits.
  if (!value || *value > UINT32_MAX) {
    ThrowUsage(option + ": expected a 32-bit mask in decimal or 0x hex, not '" + text + "'");
  }
  return static_cast<uint32_t>(*value);
}

RgbTriple ParseRgbHex(const std::string& option, const std::string& text) {
  // Exactly six hex digits are required, so std::stoul below reads all of them and the result fits
  // in 24 bits.
  bool valid = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                 return std::isxdigit(static_cast<unsigned char>(c)) != 0;
               });
  if (!valid) ThrowUsage(option + ": expected a colour as RRGGBB in hex, not '" + text + "'");
  uint32_t value = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  // Each cast keeps the low byte: for FF8000 the shifts leave FF, FF80 and FF8000, which give 255,
  // 128 and 0.
  return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

Resolution ParseDpi(const std::string& option, const std::string& text) {
  // "300" sets both axes and "300,150" sets x to 300 and y to 150. "300," fails on its empty
  // second part, and a second comma fails as part of y.
  size_t comma = text.find(',');
  if (comma == std::string::npos) {
    int32_t both = ParseDpiValue(option, text);
    return {both, both};
  }
  return {ParseDpiValue(option, text.substr(0, comma)),
          ParseDpiValue(option, text.substr(comma + 1))};
}
