/*
 * Follows a command line through its stages of parsing. ParseInvocation takes out the module path
 * and the command name and hands on the remaining words, ParseCommandArgs sorts such words into
 * options and positional arguments by a table of OptionSpec, and the value parsers turn an
 * option's text into numbers. Each stage reports bad input by throwing a CHostFailure, which
 * UsageProblem turns into text that the tests can compare.
 */
#include "host/commands/command_line.h"

#include <gtest/gtest.h>

#include "host/host_failure.h"

namespace {

// The usage failure's text, or "" when parsing succeeds.
template <class Parse>
std::string UsageProblem(Parse&& parse) {
  try {
    parse();
    // The empty text makes a test that expects a message fail when the input was accepted.
    return "";
  } catch (const CHostFailure& failure) {
    // The status is checked for every refusal that passes through here, so the tables below need
    // not list it.
    EXPECT_EQ(failure.Status(), kExitUnusable);
    return failure.what();
  }
}

// The parser needs the known names to tell the command from an option's value that stands before
// it: in "--mask 7 --module=m rows a" the word 7 is no command, so rows is found.
constexpr const char* kCommandNames[] = {"help", "format", "info", "rows"};

Invocation Invoke(const std::vector<std::string>& args) {
  return ParseInvocation(args, kCommandNames);
}

TEST(ParseInvocation, TakesTheModuleBeforeTheCommandAndGivesItTheRest) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> module;
    std::string command;
    std::vector<std::string> rest;
  };
  // Words before the command move behind it in their order, so "--json info a.png" gives info the
  // words --json and a.png. When no word is a known command, the first one that is not an option
  // becomes the command and the rest is dropped.
  const Case cases[] = {
      {{}, std::nullopt, "", {}},
      {{"format"}, std::nullopt, "format", {}},
      {{"--module", "m.fio", "info", "a.png", "--json"}, "m.fio", "info", {"a.png", "--json"}},
      {{"--module=dir/m.fio", "rows", "x"}, "dir/m.fio", "rows", {"x"}},
      // After the command, --module is the command's to judge.
      {{"info", "--module", "x"}, std::nullopt, "info", {"--module", "x"}},
      {{"--help"}, std::nullopt, "help", {}},
      {{"--module", "m.fio", "--help", "info"}, "m.fio", "help", {}},
      // The command's options may come before it, in their order.
      {{"--json", "info", "a.png"}, std::nullopt, "info", {"--json", "a.png"}},
      {{"--mask", "7", "--module=m", "rows", "a", "--hex"},
       "m",
       "rows",
       {"--mask", "7", "a", "--hex"}},
      {{"--verbose", "format"}, std::nullopt, "format", {"--verbose"}},
      // A word that names no command is the command the user meant.
      {{"--json", "inof", "a.png"}, std::nullopt, "inof", {}},
      {{"--json"}, std::nullopt, "", {"--json"}},
  };
  for (const Case& c : cases) {
    Invocation invocation = Invoke(c.args);
    EXPECT_EQ(invocation.modulePath, c.module);
    EXPECT_EQ(invocation.command, c.command);
    EXPECT_EQ(invocation.args, c.rest);
  }
}

TEST(ParseInvocation, RefusesMalformedGlobalOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  };
  const Case cases[] = {
      {{"--module"}, "--module needs a path"},
      {{"--module="}, "--module needs a path"},
      {{"--module", "a", "--module", "b", "format"}, "--module given twice"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsageProblem([&] { Invoke(c.args); }), c.problem);
  }
}

// True marks an option that takes a value, false a plain flag.
constexpr OptionSpec kOptions[] = {{"--mask", true}, {"--hex", false}};

TEST(ParseCommandArgs, AcceptsOptionsAnywhere) {
  // The two 1s ask for exactly one positional argument. The value of --mask may follow an equals
  // sign, as here, or be the next word, as below.
  CommandArgs args = ParseCommandArgs("rows", {"--hex", "a.png", "--mask=0x7"}, kOptions, 1, 1);
  EXPECT_EQ(args.positionals, std::vector<std::string>{"a.png"});
  EXPECT_TRUE(args.Has("--hex"));
  // The check has to stop the test on null, because the next line dereferences the pointer.
  ASSERT_NE(args.Value("--mask"), nullptr);
  EXPECT_EQ(*args.Value("--mask"), "0x7");

  // After "--" each word is positional, so this --hex is an argument and the flag stays unset.
  CommandArgs separate = ParseCommandArgs("rows", {"--mask", "5", "--", "--hex"}, kOptions, 1, 1);
  EXPECT_EQ(separate.positionals, std::vector<std::string>{"--hex"});
  EXPECT_EQ(*separate.Value("--mask"), "5");
  EXPECT_FALSE(separate.Has("--hex"));

  // A lone "-" is an ordinary argument and not an option.
  CommandArgs dash = ParseCommandArgs("rows", {"-"}, kOptions, 1, 1);
  EXPECT_EQ(dash.positionals, std::vector<std::string>{"-"});
}

TEST(ParseCommandArgs, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  };
  const Case cases[] = {
      {{"a", "--all"}, "rows: unknown option '--all'"},
      {{"a", "--hex", "--hex"}, "rows: --hex given twice"},
      {{"a", "--mask"}, "rows: --mask needs a value"},
      {{"a", "--hex=1"}, "rows: --hex takes no value"},
      {{}, "rows: missing arguments (see 'fiohost rows --help')"},
      {{"a", "b"}, "rows: unexpected argument 'b'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsageProblem([&] { ParseCommandArgs("rows", c.args, kOptions, 1, 1); }), c.problem);
  }
}

TEST(ParseChannelMask, TakesDecimalAndHexInThirtyTwoBits) {
  struct Case {
    const char* text;
    std::optional<uint32_t> mask;
  };
  // 2147483655 is 2^31 + 7, or 0x80000007, so the top bit can be given in decimal too. 4294967296
  // is 2^32, one more than 32 bits hold, and must be refused, not wrapped to 0.
  const Case cases[] = {
      {"0", 0u},
      {"7", 7u},
      {"2147483655", 0x80000007u},
      {"0x80000000", 0x80000000u},
      {"0XfFfFfFfF", 0xFFFFFFFFu},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"12a", std::nullopt},
      {" 7", std::nullopt},
      {"+7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.mask) {
      EXPECT_EQ(ParseChannelMask("--mask", c.text), *c.mask);
    } else {
      // The message must name the option, so that the user knows which value to correct.
      EXPECT_NE(UsageProblem([&] { ParseChannelMask("--mask", c.text); }).find("--mask"),
                std::string::npos);
    }
  }
}

TEST(ParseRgbHex, TakesSixHexDigits) {
  RgbTriple c = ParseRgbHex("--transparent", "0a1B2c");
  EXPECT_EQ(c.red, 0x0a);
  EXPECT_EQ(c.green, 0x1b);
  EXPECT_EQ(c.blue, 0x2c);
  // "#12345" and "0x1234" are six characters long, so they are refused for their characters and
  // not for their length.
  for (const char* bad : {"", "12345", "1234567", "12345g", "#12345", "0x1234"}) {
    EXPECT_NE(UsageProblem([&] { ParseRgbHex("--transparent", bad); }), "") << bad;
  }
}

TEST(ParseDpi, TakesOneOrTwoValuesThatFitTheRecord) {
  // A single value counts for both axes.
  Resolution both = ParseDpi("--dpi", "96");
  EXPECT_EQ(both.x, 96);
  EXPECT_EQ(both.y, 96);
  Resolution pair = ParseDpi("--dpi", "300,72");
  EXPECT_EQ(pair.x, 300);
  EXPECT_EQ(pair.y, 72);
  // 214748 × 10000 is the largest resolution a signed 32-bit field holds.
  EXPECT_EQ(ParseDpi("--dpi", "214748").x, 214748);
  // 214748 × 10000 is 2147480000, below the limit of 2147483647, while 214749 × 10000 is
  // 2147490000 and passes it. A comma needs a number on both sides, and zero is no resolution.
  for (const char* bad : {"0", "214749", "72,", ",72", "72,72,72", "0x48", "7.5", "-72", ""}) {
    EXPECT_NE(UsageProblem([&] { ParseDpi("--dpi", bad); }), "") << bad;
  }
}

}  // namespace
