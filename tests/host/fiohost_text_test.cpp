// fiohost's rules for text and arguments, command by command: what the user
// types reaches the module in its code page with the same refusals wherever it
// is typed, every command shows the module's text in UTF-8, and the command
// line is read as its rules say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fiohost_sandbox.h"

namespace {

class FiohostTextTest : public FiohostTest {
 protected:
  std::string StoredSettings() {
    std::vector<uint8_t> ini = ReadFile((WindowsDirectory() / "Tamso32.INI").string());
    return std::string(ini.begin(), ini.end());
  }
};

// A Description is taken alike by settings and by the Save Options dialog.
TEST_F(FiohostTextTest, DescriptionIsTakenAlikeBySettingsAndOptions) {
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;   // 1252; empty: refused
    std::string problem;  // the message's part after the key or option
  };
  const Case cases[] = {
      {"Latin-1", "caf\xc3\xa9", "caf\xe9", ""},
      {"1252's own block", "\xe2\x82\xac \xe2\x84\xa2", "\x80 \x99", ""},
      {"250 characters", std::string(249, 'a') + "\xc3\xa9", std::string(249, 'a') + "\xe9", ""},
      {"outside 1252", "\xe6\x97\xa5\xe6\x9c\xac", "",
       ": '\xe6\x97\xa5' (U+65E5) has no code in the module's code page, Windows-1252"},
      {"251 characters", std::string(250, 'a') + "\xc3\xa9", "", " takes at most 250 characters"},
      {"two lines", "one\ntwo", "", " takes a single line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult settings = Run({"settings", "Description=" + c.typed});
    const ProcessResult options = Run({"options", "--description", c.typed});
    if (c.stored.empty()) {
      EXPECT_EQ(settings.status, 2);
      EXPECT_EQ(settings.err, "fiohost: settings: Description" + c.problem + "\n");
      EXPECT_EQ(options.status, 2);
      EXPECT_EQ(options.err, "fiohost: options: --description" + c.problem + "\n");
      EXPECT_EQ(options.out, "");
      continue;
    }
    EXPECT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(options.out, "result: 1\n");
    EXPECT_NE(StoredSettings().find("Description=" + c.stored + "\n"), std::string::npos)
        << StoredSettings();
    EXPECT_NE(RunOk({"settings"}).find("\nDescription: " + c.typed + "\n"), std::string::npos);
  }
}

// A Description outside Latin-1 reaches another program's reader as it was
// typed, through iTXt, and comes back to the module's record in its code page.
TEST_F(FiohostTextTest, ADescriptionOutsideLatin1ReadsAsTypedElsewhereAndHere) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "sys.stdout.buffer.write(Image.open(sys.argv[1]).text['Description'].encode('utf-8'))\n";
  for (const std::string typed : {"Holiday \xe2\x80\x93 caf\xc3\xa9", "caf\xc3\xa9"}) {
    SCOPED_TRACE(typed);
    RunOk({"settings", "Description=" + typed});
    RunOk({"convert", Suite("basn2c08.png"), "out.png"});
    EXPECT_EQ(RunPython(script, {Work("out.png")}), typed);
    EXPECT_NE(RunOk({"info", "out.png"}).find("\ndescriptionText: " + typed + "\n"),
              std::string::npos);
  }
}

// Every command shows the module's texts in UTF-8, a path's backslash as it is.
TEST_F(FiohostTextTest, PathsAreShownInUtf8ByEveryCommand) {
  for (const char* name : {"caf\xc3\xa9.png", "back\\slash.png"}) {
    SCOPED_TRACE(name);
    WriteFile(name, ReadFile(Suite("basn0g01.png")));
    const std::string info = RunOk({"info", name});
    EXPECT_NE(info.find(std::string("/") + name + "\n"), std::string::npos) << info;
    const std::string props = RunOk({"props", name});
    EXPECT_NE(props.find("1106: /.../"), std::string::npos) << props;
    EXPECT_NE(props.find(std::string("/") + name + "\n"), std::string::npos) << props;
  }
}

// Characters that the code page lacks reach filePath as '?', as a Windows
// host's ANSI file names give them.
TEST_F(FiohostTextTest, APathOutsideTheCodePageReachesTheRecordMarked) {
  WriteFile("\xe6\x97\xa5.png", ReadFile(Suite("basn0g01.png")));
  const std::string info = RunOk({"info", "\xe6\x97\xa5.png"});
  EXPECT_NE(info.find("/?.png\n"), std::string::npos) << info;
}

TEST_F(FiohostTextTest, TheCommandLineFollowsItsRules) {
  // Options may stand before the command as well as after it.
  EXPECT_EQ(RunOk({"--json", "info", Suite("basn0g01.png")}),
            RunOk({"info", Suite("basn0g01.png"), "--json"}));
  EXPECT_EQ(RunOk({"--mask", "7", "rows", Suite("basn0g01.png")}),
            RunOk({"rows", Suite("basn0g01.png"), "--mask=7"}));
  // help's own --help is the list of commands, as plain help gives it.
  const std::string usage = RunOk({"help"});
  EXPECT_EQ(RunOk({"help", "--help"}), usage);
  EXPECT_EQ(RunOk({"help", "-h"}), usage);
  // An option before the command is the command's to judge.
  const ProcessResult unknown = Run({"--hex", "info", Suite("basn0g01.png")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "fiohost: info: unknown option '--hex'\n");
  const ProcessResult extra = Run({"help", "info", "rows"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err, "fiohost: help: unexpected argument 'rows'\n");
}

// A PAM file may leave out TUPLTYPE: the kind follows from DEPTH and MAXVAL.
TEST_F(FiohostTextTest, WriteTakesAPamWithoutTupleType) {
  const std::string file =
      "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n" + std::string("\xff\0\0\0\0\xff", 6);
  const std::vector<uint8_t> pam(file.begin(), file.end());
  WriteFile("in.pam", pam);
  RunOk({"write", "in.pam", "out.png"});
  RunOk({"read", "out.png", "back.pam"});
  const std::vector<uint8_t> back = ReadFile("back.pam");
  const std::string expected = "TUPLTYPE RGB\nENDHDR\n";
  const std::string text(back.begin(), back.end());
  ASSERT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(std::vector<uint8_t>(back.end() - 6, back.end()),
            (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
}

}  // namespace
