/*
 * Runs the loading and saving of the PNG settings against a real Tamso32.INI in a temporary
 * directory of its own. Most tests write the file, call LoadSettings to fill the record behind
 * CurrentPngSettings, perhaps change that record, call SaveSettings and read single keys back
 * through the profile function. The record belongs to the whole process, so the fixture resets it
 * before each test. The order of load, change and save matters, because a save writes according to
 * what differs from the values last loaded.
 */
#include "frame/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and holds
    // the real path afterwards.
    char pattern[] = "/tmp/fio-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The settings code names the file without a directory; this variable makes that bare name
    // lead to the same file that WriteIni and ReadIni open through dir_.
    setenv("FIO_WINDIR", dir_.c_str(), 1);
    CurrentPngSettings() = PngSettings{};
  }
  void TearDown() override {
    unsetenv("FIO_WINDIR");
    fs::remove_all(dir_);
  }

  // Opening truncates, so each call replaces the whole file. The temporary stream is closed at the
  // end of the statement, which puts the text on disk before the next call reads it.
  void WriteIni(const std::string& text) { std::ofstream(dir_ / "Tamso32.INI") << text; }
  std::string ReadIni() {
    std::ifstream in(dir_ / "Tamso32.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Value(const char* key) {
    char buffer[512];
    // The default text tells a missing key from one that is stored with an empty value.
    GetPrivateProfileStringA("PNG", key, "<absent>", buffer, sizeof buffer, "Tamso32.INI");
    return buffer;
  }

  fs::path dir_;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndASaveWritesAllSixKeys) {
  // A value other than the default shows that the load itself puts the default back.
  CurrentPngSettings().interlace = 5;
  LoadSettings();
  const PngSettings& s = CurrentPngSettings();
  EXPECT_EQ(s.interlace, 0);
  EXPECT_STREQ(s.description, "");
  EXPECT_EQ(s.speed, 0);
  EXPECT_EQ(s.backgroundColor, 0u);

  SaveSettings();
  EXPECT_EQ(Value("Interlace"), "0");
  EXPECT_EQ(Value("Description"), "");
  EXPECT_EQ(Value("Speed"), "0");
  EXPECT_EQ(Value("BkgndRed"), "0");
  EXPECT_EQ(Value("BkgndGreen"), "0");
  EXPECT_EQ(Value("BkgndBlue"), "0");
}

TEST_F(SettingsTest, ColourComponentsKeepTheirLowByte) {
  WriteIni("[PNG]\nBkgndRed=300\nBkgndGreen=255\nBkgndBlue=-1\n");
  LoadSettings();
  // 300 is 0x12C, whose low byte 0x2C is 44; the low byte of -1 is 0xFF, or 255.
  EXPECT_EQ(CurrentPngSettings().backgroundColor, RGB(44, 255, 255));
  // Unchanged, they stay as the file has them.
  SaveSettings();
  EXPECT_EQ(Value("BkgndRed"), "300");
  EXPECT_EQ(Value("BkgndBlue"), "-1");
  // Only blue differs from what was loaded. Red is still the 44 that 300 was read as, so the save
  // leaves the text "300" alone.
  CurrentPngSettings().backgroundColor = RGB(44, 255, 0);
  SaveSettings();
  EXPECT_EQ(Value("BkgndRed"), "300");
  EXPECT_EQ(Value("BkgndGreen"), "255");
  EXPECT_EQ(Value("BkgndBlue"), "0");
}

TEST_F(SettingsTest, ADescriptionIsCutTo250Characters) {
  const std::string longText(300, 'd');
  WriteIni("[PNG]\nDescription=" + longText + "\n");
  LoadSettings();
  EXPECT_EQ(std::string(CurrentPngSettings().description), longText.substr(0, 250));
}

TEST_F(SettingsTest, IntegersAreReadAsWrittenAndSavedWithPercentD) {
  // Section and keys are spelt here in another case than the lookups below use, so the test also
  // needs names to match without regard to case.
  WriteIni("[png]\ninterlace=1\nSPEED=-1\nDescription=A picture\n");
  LoadSettings();
  EXPECT_EQ(CurrentPngSettings().interlace, 1);
  EXPECT_EQ(CurrentPngSettings().speed, -1);
  EXPECT_STREQ(CurrentPngSettings().description, "A picture");
  SaveSettings();
  EXPECT_EQ(Value("Speed"), "-1");
  EXPECT_EQ(Value("Interlace"), "1");
}

TEST_F(SettingsTest, OtherSectionsCommentsAndKeysSurviveASave) {
  WriteIni(
      "; shared by several modules\n"
      "[JPEG]\nQuality=75\n\n"
      "[PNG]\n; ours\nOther=kept\nSpeed=1\n\n"
      "[TIFF]\nCompression=LZW\n");
  LoadSettings();
  SaveSettings();
  const std::string text = ReadIni();
  for (const char* kept : {"; shared by several modules", "[JPEG]", "Quality=75", "; ours",
                           "Other=kept", "[TIFF]", "Compression=LZW"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from:\n" << text;
  }
  EXPECT_EQ(Value("Speed"), "1");
  EXPECT_EQ(Value("Interlace"), "0");
  char quality[8];
  GetPrivateProfileStringA("JPEG", "Quality", "", quality, sizeof quality, "Tamso32.INI");
  EXPECT_STREQ(quality, "75");
}

// What another process saves while this one has the module loaded: the keys
// this one changed are its own, every other key keeps the other's value, and a
// key the file lost is written again.
TEST_F(SettingsTest, ASaveKeepsWhatAnotherProcessSavedMeanwhile) {
  // These keys are the same in both versions of the file; Description and BkgndGreen vary between
  // the cases.
  const std::string rest = "Interlace=0\nSpeed=0\nBkgndRed=1\nBkgndBlue=3\n";
  struct Case {
    const char* name;
    void (*change)(PngSettings& s);
    std::string otherSave;  // the file as the other process left it
    const char* key;
    const char* expected;
  } cases[] = {
      {"nothing changed here", [](PngSettings&) {}, "Description=new\nBkgndGreen=2\n",
       "Description", "new"},
      {"another key changed here", [](PngSettings& s) { s.interlace = 1; },
       "Description=new\nBkgndGreen=2\n", "Description", "new"},
      {"the same key changed here", [](PngSettings& s) { strcpy(s.description, "mine"); },
       "Description=new\nBkgndGreen=2\n", "Description", "mine"},
      {"the key removed there", [](PngSettings&) {}, "BkgndGreen=2\n", "Description", "old"},
      {"a colour component changed there", [](PngSettings& s) { s.interlace = 1; },
       "Description=old\nBkgndGreen=9\n", "BkgndGreen", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni("[PNG]\n" + rest + "Description=old\nBkgndGreen=2\n");
    LoadSettings();
    c.change(CurrentPngSettings());
    // Replacing the file between the load and the save stands for the other process's save.
    WriteIni("[PNG]\n" + rest + c.otherSave);
    SaveSettings();
    EXPECT_EQ(Value(c.key), c.expected) << ReadIni();
    // A save leaves all six keys in the file, including the one the other process removed, which
    // comes back with the loaded value "old".
    for (const char* key :
         {"Interlace", "Description", "Speed", "BkgndRed", "BkgndGreen", "BkgndBlue"}) {
      EXPECT_NE(Value(key), "<absent>") << key;
    }
  }
}

// Threads caps the compressing threads: 0 to 8 as written, anything else 0;
// the module reads it and never writes it.
TEST_F(SettingsTest, ThreadsReadsZeroToEightAndOtherValuesAsZero) {
  // "4x" gives 4 because the digits before the first other character count. A number above 8 gives
  // 0 and is not lowered to 8.
  const struct {
    const char* stored;
    int32_t threads;
  } cases[] = {
      {nullptr, 0}, {"0", 0},   {"1", 1},   {"2", 2}, {"8", 8},  {"9", 0},
      {"-1", 0},    {"100", 0}, {"abc", 0}, {"", 0},  {"4x", 4}, {"12", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "(absent)");
    WriteIni(c.stored != nullptr ? std::string("[PNG]\nThreads=") + c.stored + "\n" : "");
    // 77 is outside the accepted range, so an expected value can only come from the load.
    CurrentPngSettings().threads = 77;
    LoadSettings();
    EXPECT_EQ(CurrentPngSettings().threads, c.threads);
    SaveSettings();
    // The stored text stays as it was, even where it was read as 0.
    EXPECT_EQ(Value("Threads"), c.stored != nullptr ? c.stored : "<absent>");
  }
}

}  // namespace
