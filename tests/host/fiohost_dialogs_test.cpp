// fiohost props and options: the module's dialogs run by the scripted user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fiohost_sandbox.h"

namespace {

// Adds access to the settings file that the options dialog saves. Each run of fiohost is a process
// of its own that has ended before the test goes on, so what one run leaves for the next is what
// stands in this file.
class FiohostDialogsTest : public FiohostTest {
 protected:
  std::string Settings() {
    // Without a file the stream does not open and the result is an empty string, so a search in it
    // finds nothing.
    std::ifstream in(WindowsDirectory() / "Tamso32.INI");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(FiohostDialogsTest, PropsPrintsEveryValueFieldAndTheResult) {
  // The image has 32 by 32 pixels of 3 bytes, which makes the 3,072 bytes expected in field 1105.
  const std::string out = RunOk({"props", Suite("basn2c08.png")});
  EXPECT_NE(out.find("1101: RGB True Color (24-bit)\n"), std::string::npos) << out;
  // Searching for two lines as one text also checks that they follow each other in this order.
  EXPECT_NE(out.find("1102: 32 Pixels\n1103: 32 Pixels\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1105: 3,072 Bytes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1106: /.../"), std::string::npos) << out;
  EXPECT_NE(out.find("1110: 145 Bytes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1008: None\n1009: No\nresult: 1\n"), std::string::npos) << out;
}

// Grey of every depth, with alpha or without, is one data type; 1-bit grey is
// black and white.
TEST_F(FiohostDialogsTest, PropsNamesTheDataTypeOfEveryGreyImage) {
  // In a PngSuite name the digit after the first four letters is the colour type and the last two
  // digits are the bit depth, so basn4a08 is 8-bit grey with alpha. The i in basi0g04 marks an
  // interlaced image.
  const struct {
    const char* name;
    const char* dataType;
  } cases[] = {
      {"basn0g01.png", "Black & White (1-bit)"}, {"basn0g02.png", "Grayscale (8-bit)"},
      {"basn0g04.png", "Grayscale (8-bit)"},     {"basn0g08.png", "Grayscale (8-bit)"},
      {"basn0g16.png", "Grayscale (8-bit)"},     {"basn4a08.png", "Grayscale (8-bit)"},
      {"basn4a16.png", "Grayscale (8-bit)"},     {"basi0g04.png", "Grayscale (8-bit)"},
  };
  for (const auto& c : cases) {
    const std::string out = RunOk({"props", Suite(c.name)});
    // The line break at the end makes the whole text match, so a longer type name would fail.
    EXPECT_NE(out.find("1101: " + std::string(c.dataType) + "\n"), std::string::npos)
        << c.name << ":\n"
        << out;
  }
}

// A field's text is printed without the blanks it may end with.
TEST_F(FiohostDialogsTest, PropsLinesEndWithTheirText) {
  for (const char* name : {"tbrn2c08.png", "basn2c08.png", "tp1n3p08.png"}) {
    const std::string out = RunOk({"props", Suite(name)});
    // One search covers the whole output: a blank before a line break in any field fails the test.
    EXPECT_EQ(out.find(" \n"), std::string::npos) << name << ":\n" << out;
    if (std::string(name) == "tbrn2c08.png") {
      // The line breaks on both sides pin down the entire line.
      EXPECT_NE(out.find("\n1008: R:255 G:255 B:255\n"), std::string::npos) << out;
    }
  }
}

TEST_F(FiohostDialogsTest, PropsPressesTheButtonAsked) {
  // The result number tells how the dialog ended: 1 for OK, Enter, Escape or the close box, 2 for
  // Prev and 3 for Next. With no flags at all the script ends the dialog with 1 as well.
  const struct {
    std::vector<std::string> flags;
    const char* result;
  } cases[] = {
      {{}, "result: 1\n"},
      // Enter presses OK, the dialog's default, although the focus is on Prev.
      {{"--prev", "--next", "--press", "enter"}, "result: 1\n"},
      {{"--press", "escape"}, "result: 1\n"},
      {{"--press", "close"}, "result: 1\n"},
      {{"--prev", "--next", "--press", "prev"}, "result: 2\n"},
      {{"--next", "--press", "next"}, "result: 3\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"props", Suite("basn0g01.png")};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const std::string out = RunOk(args);
    EXPECT_NE(out.find(c.result), std::string::npos) << out;
  }
}

TEST_F(FiohostDialogsTest, OptionsSetsTheControlsAndTheSettingsAreSavedOnOk) {
  // The colour is given in hex and saved as three decimal keys: 33 is 51, 66 is 102 and CC is 204.
  const std::string out = RunOk({"options", "--interlace", "on", "--description", "Holiday",
                                 "--compress", "faster", "--background", "3366CC"});
  EXPECT_EQ(out, "result: 1\n");
  const std::string settings = Settings();
  for (const char* line : {"Interlace=1", "Description=Holiday", "Speed=1", "BkgndRed=51",
                           "BkgndGreen=102", "BkgndBlue=204"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
  }
  // The next run shows these; turning interlacing off takes one click.
  EXPECT_EQ(RunOk({"options", "--interlace", "off"}), "result: 1\n");
  EXPECT_NE(Settings().find("Interlace=0"), std::string::npos);
  EXPECT_NE(Settings().find("Description=Holiday"), std::string::npos);
}

TEST_F(FiohostDialogsTest, OptionsCancelledKeepsTheSettings) {
  // The first run sets the state to compare with: a known description and, as no background is
  // given, a red component of 0.
  RunOk({"options", "--description", "Kept"});
  for (const char* press : {"cancel", "close"}) {
    // The script changes the controls before it leaves the dialog, so a cancel that saved anything
    // would show "Lost" or a red of 255.
    EXPECT_EQ(
        RunOk({"options", "--description", "Lost", "--background", "FFFFFF", "--press", press}),
        "result: 0\n");
    EXPECT_NE(Settings().find("Description=Kept"), std::string::npos) << press;
    EXPECT_NE(Settings().find("BkgndRed=0"), std::string::npos) << press;
  }
}

TEST_F(FiohostDialogsTest, ScreenshotsAreWrittenAsPngFiles) {
  RunOk({"props", Suite("basn2c08.png"), "--screenshot", Work("props.png")});
  RunOk({"options", "--screenshot", Work("options.png")});
  for (const char* name : {"props.png", "options.png"}) {
    const std::vector<uint8_t> bytes = ReadFile(Work(name));
    // The test must stop here on a shorter file, because the next line reads bytes 1 to 3 without
    // a check of its own.
    ASSERT_GT(bytes.size(), 8u) << name;
    // A PNG file starts with the byte 0x89, followed by the letters PNG.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << name;
    EXPECT_TRUE(PassesPngcheck(Work(name))) << name;
  }
}

// "-" names standard output, which then carries the picture alone; a file
// named takes the new picture in place of what it held.
TEST_F(FiohostDialogsTest, ScreenshotsGoToStandardOutputOrReplaceAFile) {
  // The old content shows that a file already there is replaced, neither refused nor added to.
  WriteFile("props.png", {'o', 'l', 'd'});
  RunOk({"props", Suite("basn2c08.png"), "--screenshot", "props.png"});
  const std::vector<uint8_t> file = ReadFile(Work("props.png"));
  // The captured output is a string that may hold zero bytes, so it is compared by its full length
  // and not as a C string.
  const std::string piped = RunOk({"props", Suite("basn2c08.png"), "--screenshot", "-"});
  // Comparing inside EXPECT_TRUE keeps a failure short: it reports the two sizes and does not
  // print every byte of the pictures.
  EXPECT_TRUE(std::vector<uint8_t>(piped.begin(), piped.end()) == file)
      << piped.size() << " bytes on standard output, " << file.size() << " in the file";
  EXPECT_TRUE(PassesPngcheck(Work("props.png")));
  const std::string options = RunOk({"options", "--screenshot", "-"});
  EXPECT_EQ(options.substr(1, 3), "PNG");
  // A result line would end up inside the picture's data, so it is left out when the picture goes
  // to standard output.
  EXPECT_EQ(options.find("result:"), std::string::npos);
}

// A picture that cannot be drawn ends the dialog as its close box would:
// the options the script went on to set are not saved.
TEST_F(FiohostDialogsTest, AFailedScreenshotKeepsTheSettings) {
  RunOk({"options", "--description", "Kept"});
  // The second argument sets an environment variable for this run. It names a font that does not
  // exist, which makes the drawing fail.
  const ProcessResult result = Run({"options", "--description", "Lost", "--screenshot", "shot.png"},
                                   "FIO_FONT=/no/font.ttf");
  EXPECT_EQ(result.status, 2);
  // There is no result line either, so a caller cannot take the run for a dialog that ended
  // normally.
  EXPECT_EQ(result.out, "");
  EXPECT_NE(Settings().find("Description=Kept"), std::string::npos) << Settings();
  // The failure must not leave an empty or partial picture behind.
  EXPECT_FALSE(std::filesystem::exists(Work("shot.png")));
}

TEST_F(FiohostDialogsTest, UsageErrorsNameTheOption) {
  // Each message is only the part of the error output that must appear. Escape is a valid press
  // for props but not for options, so its row shows that the two commands accept different words.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"props"}, "props"},
      {{"props", Suite("basn2c08.png"), "--press", "later"}, "--press"},
      {{"options", "--interlace", "maybe"}, "--interlace"},
      {{"options", "--compress", "best"}, "--compress"},
      {{"options", "--background", "red"}, "--background"},
      {{"options", "--press", "escape"}, "--press"},
      // A button left hidden or disabled takes no press: the user is told. With
      // neither flag both are hidden; with one both show, the other disabled.
      {{"props", Suite("basn2c08.png"), "--prev", "--press", "next"},
       "props: --press next: the Next button is disabled without --next"},
      {{"props", Suite("basn2c08.png"), "--next", "--press", "prev"},
       "props: --press prev: the Prev button is disabled without --prev"},
      {{"props", Suite("basn2c08.png"), "--press", "prev"},
       "props: --press prev: the Prev and Next buttons are hidden without --prev or --next"},
      {{"props", Suite("basn2c08.png"), "--press", "next"},
       "props: --press next: the Prev and Next buttons are hidden without --prev or --next"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Run(c.args);
    // Misuse ends with status 2 and prints nothing on standard output, so the explanation goes to
    // standard error alone.
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << c.message;
  }
}

}  // namespace
