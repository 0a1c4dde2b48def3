/*
 * Checks the conversion between text as a user types it and the code page 1252 bytes of the
 * module, in both directions. ModuleTextFromTyped either converts the whole input or throws a
 * CInputProblem that names the offending byte or character. ShownModuleText refuses nothing and
 * writes an escape for a byte it cannot show.
 */
#include "host/text/code_page.h"

#include <gtest/gtest.h>

#include "host/host_failure.h"

namespace {

TEST(ModuleTextFromTyped, MapsEachEncodingIntoCodePage1252) {
  struct Case {
    const char* name;
    std::string typed;
    TypedEncoding encoding;
    std::string text;  // empty: refused with problem
    std::string problem;
  };
  // The bytes e2 82 ac are U+20AC, which 1252 keeps at 0x80, and c5 b8 is U+0178, kept at 0x9f.
  // The overlong c0 a9 would decode to U+0029, which has a form of one byte, so it is refused at
  // its first byte. Positions in the messages count from 1.
  const Case cases[] = {
      {"ascii", "plain", TypedEncoding::kUtf8, "plain", ""},
      {"Latin-1 letters", "\xc3\xa9\xc3\xbf", TypedEncoding::kUtf8, "\xe9\xff", ""},
      {"1252's own block", "\xe2\x82\xac\xc5\xb8", TypedEncoding::kUtf8, "\x80\x9f", ""},
      {"outside 1252", "a\xe2\x98\x83", TypedEncoding::kUtf8, "",
       "'\xe2\x98\x83' (U+2603) has no code"},
      {"a C1 control", "\xc2\x81", TypedEncoding::kUtf8, "", "(U+0081) has no code"},
      {"beyond the BMP", "\xf0\x9f\x98\x80", TypedEncoding::kUtf8, "", "(U+1F600) has no code"},
      {"a lone continuation", "a\x80", TypedEncoding::kUtf8, "",
       "byte 0x80 at position 2 is not UTF-8 text"},
      {"an overlong form", "\xc0\xa9", TypedEncoding::kUtf8, "", "byte 0xc0 at position 1"},
      {"a cut sequence", "\xe2\x82", TypedEncoding::kUtf8, "", "byte 0xe2 at position 1"},
      {"a surrogate", "\xed\xa0\x80", TypedEncoding::kUtf8, "", "byte 0xed at position 1"},
      {"1252 bytes pass", "\xe9\x80", TypedEncoding::kWindows1252, "\xe9\x80", ""},
      {"ascii only", "caf\xc3\xa9", TypedEncoding::kAscii, "", "byte 0xc3 is not ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty problem marks a row whose conversion must succeed.
    if (c.problem.empty()) {
      EXPECT_EQ(ModuleTextFromTyped(c.typed, c.encoding), c.text);
      continue;
    }
    try {
      ModuleTextFromTyped(c.typed, c.encoding);
      ADD_FAILURE() << "accepted";
    } catch (const CInputProblem& problem) {
      // The row holds only a part of the message, so it is searched for and not compared whole.
      EXPECT_NE(std::string(problem.what()).find(c.problem), std::string::npos) << problem.what();
    }
  }
}

TEST(ShownModuleText, ShowsEveryByteAsUtf8OrAnEscape) {
  EXPECT_EQ(ShownModuleText("caf\xe9 \x80\x99"), "caf\xc3\xa9 \xe2\x82\xac\xe2\x84\xa2");
  // Controls and the five bytes 1252 leaves unassigned.
  EXPECT_EQ(ShownModuleText("a\tb\x7f\x81\x8d\x8f\x90\x9d"),
            "a\\x09b\\x7f\\x81\\x8d\\x8f\\x90\\x9d");
  // A backslash is an ordinary character of a path.
  EXPECT_EQ(ShownModuleText("C:\\Bilder\\caf\xe9.png"), "C:\\Bilder\\caf\xc3\xa9.png");
  // From 0xA0 upwards a 1252 byte equals its code point, for example 0xE9 is U+00E9, so the
  // expected text can be computed without a table.
  for (int byte = 0xA0; byte <= 0xFF; ++byte) {
    std::string shown = ShownModuleText(std::string(1, static_cast<char>(byte)));
    std::string expected;
    AppendUtf8(expected, static_cast<char32_t>(byte));
    EXPECT_EQ(shown, expected) << byte;
  }
}

}  // namespace
