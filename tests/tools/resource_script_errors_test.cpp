// fiorc on malformed scripts: one "file:line: what" line, status 1, no output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class ScriptErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fiorc-errors-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps the newlines as given, on which the expected line numbers depend. The
  // temporary stream closes here, so fiorc sees the whole text.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  struct Result {
    int status;
    std::string errors;
  };
  // Runs fiorc through the shell and returns its exit status with everything it wrote to standard
  // error. The paths are quoted here, but arguments goes in as it stands so that a caller can pass
  // several words; a path in it needs its own quotes, as in the depfile test.
  Result Compile(const std::string& name, const std::string& arguments = "") {
    fs::path errors = dir_ / "errors.txt";
    std::string command = std::string("'") + FIORC_PATH + "' '" + (dir_ / name).string() +
                          "' -o '" + Output().string() + "' " + arguments + " 2>'" +
                          errors.string() + "'";
    int status = std::system(command.c_str());
    std::ifstream in(errors);
    // A run that ended by a signal gives -1, so a crash is not mistaken for the orderly status 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string((std::istreambuf_iterator<char>(in)), {})};
  }
  // Nothing deletes this file between two runs of one test, so checks that it is absent must come
  // before a compile that succeeds.
  fs::path Output() const { return dir_ / "out.res"; }
  // The prefix of a located message, such as "<dir>/bad.rc:3: ", with lines counted from 1.
  std::string Where(const std::string& name, int line) const {
    return (dir_ / name).string() + ":" + std::to_string(line) + ": ";
  }

  fs::path dir_;
};

// A whole script, the line that must be blamed, and the message without its place or final
// newline.
struct ErrorCase {
  const char* script;
  int line;
  const char* message;
};

// The line is where the offending token stands. A missing END is reported on the last line with
// text, not the empty one after it, and an unterminated comment on the line that opens it.
// Duplicates are blamed on the second definition, and a DIALOG clashes with a DIALOGEX of the same
// id. 70000 is above the 16-bit limit of 65535, 40000 above the signed limit of 32767, and
// 0x100000000 is the first value that needs 33 bits.
const ErrorCase kErrorCases[] = {
    {"\n\nFOO BAR\n", 3, "unknown statement 'FOO'"},
    {"\"text\"\n", 1, "unknown statement string \"text\""},
    {"1 ICON \"app.ico\"\n", 1, "unsupported resource type 'ICON'"},
    {"1 2\n", 1, "expected a resource type but found number 2"},
    {"STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n", 3, "unterminated string"},
    {"STRINGTABLE\nBEGIN\n  1, \"a\"\n", 3, "missing END"},
    {"STRINGTABLE\n  1, \"a\"\nEND\n", 2, "expected BEGIN but found number 1"},
    {"STRINGTABLE\nBEGIN\n  IDS_MISSING, \"a\"\nEND\n", 3, "unknown name 'IDS_MISSING'"},
    {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", 4, "duplicate string id 1"},
    {"STRINGTABLE\nBEGIN\n  70000, \"a\"\nEND\n", 3, "string id 70000 out of range"},
    {"STRINGTABLE\nBEGIN\n  1, 2\nEND\n", 3, "expected a string but found number 2"},
    {"STRINGTABLE\nBEGIN\n  1, \"a\\qb\"\nEND\n", 3, "unknown escape sequence '\\q'"},
    {"STRINGTABLE\nBEGIN\n  0x, \"a\"\nEND\n", 3, "hexadecimal number without digits"},
    {"STRINGTABLE\nBEGIN\n  0x100000000, \"a\"\nEND\n", 3, "number too large"},
    {"STRINGTABLE\nBEGIN\n  1 @ \"a\"\nEND\n", 3, "unexpected character '@'"},
    {"#ifdef X\n#endif\n", 1, "unsupported directive '#ifdef'"},
    {"\n#include \"missing.h\"\n", 2, "cannot find include file 'missing.h'"},
    {"#include <stdio.h>\n", 1, "unknown system header <stdio.h>"},
    {"#define\n", 1, "#define expects a name"},
    {"/* open\n\ncomment\n", 1, "unterminated comment"},
    {"LANGUAGE 9\n", 1, "expected ',' but found end of file"},
    {"IDD_X DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n", 1,
     "resource name 'IDD_X' is not a defined number"},
    {"1 DIALOGEX 0, 0 10, 10\nBEGIN\nEND\n", 1, "expected ',' but found number 10"},
    {"1 DIALOGEX 0, 0, 40000, 10\nBEGIN\nEND\n", 1, "width 40000 out of range"},
    {"1 DIALOGEX 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", 2, "unsupported dialog option 'MENU'"},
    {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  COMBOBOX 5, 0, 0, 1, 1\nEND\n", 3,
     "unsupported control 'COMBOBOX'"},
    {"1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_CHILD | WS_BOGUS\nBEGIN\nEND\n", 2,
     "unknown name 'WS_BOGUS'"},
    {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", 4,
     "duplicate resource id 1"},
    {"1 VERSIONINFO\nBEGIN\n  STRING \"a\"\nEND\n", 3,
     "expected BLOCK or VALUE but found 'STRING'"},
};

TEST_F(ScriptErrors, EachMalformedScriptFailsWithItsPlace) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.script);
    Write("bad.rc", c.script);
    Result result = Compile("bad.rc");
    EXPECT_EQ(result.status, 1);
    // Compares all of standard error, so a second message following from the first would fail the
    // test.
    EXPECT_EQ(result.errors, Where("bad.rc", c.line) + c.message + "\n");
    EXPECT_FALSE(fs::exists(Output()));
  }
}

TEST_F(ScriptErrors, ErrorInsideAnIncludedHeaderNamesTheHeader) {
  Write("outer.h", "#pragma once\n#include \"inner.h\"\n");
  Write("inner.h", "#define A 1\n\n#bogus\n");
  Write("script.rc", "#include \"outer.h\"\n");
  Result result = Compile("script.rc");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, Where("inner.h", 3) + "unsupported directive '#bogus'\n");
}

TEST_F(ScriptErrors, IncludeCycleIsStopped) {
  Write("loop.h", "#include \"loop.h\"\n");
  Write("script.rc", "#include \"loop.h\"\n");
  Result result = Compile("script.rc");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, Where("loop.h", 1) + "#include nested too deeply\n");
}

TEST_F(ScriptErrors, MissingScript) {
  Result result = Compile("absent.rc");
  EXPECT_EQ(result.status, 1);
  // No line was read, so the message starts with the program's name instead of a place.
  EXPECT_EQ(result.errors, "fiorc: cannot open '" + (dir_ / "absent.rc").string() + "'\n");
}

TEST_F(ScriptErrors, UsageErrors) {
  // A valid script, so the failures below can come only from the arguments; the last compile
  // confirms it by succeeding without them.
  Write("good.rc", "STRINGTABLE\nBEGIN\n 1, \"a\"\nEND\n");
  // An unknown option, an option lacking its value, and a second script.
  for (const char* arguments : {"--unknown", "-I", "extra.rc"}) {
    SCOPED_TRACE(arguments);
    Result result = Compile("good.rc", arguments);
    EXPECT_EQ(result.status, 1);
    // rfind with position 0 tries a match at the start only, which makes this a prefix test; the
    // rest of the usage text is free to change.
    EXPECT_EQ(result.errors.rfind("fiorc: usage: fiorc ", 0), 0u) << result.errors;
  }
  EXPECT_EQ(Compile("good.rc").status, 0);
  EXPECT_TRUE(fs::exists(Output()));
}

TEST_F(ScriptErrors, DepfileListsEveryFileRead) {
  Write("ids.h", "#define ID 5\n");
  Write("good.rc", "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n ID, \"a\"\nEND\n");
  fs::path depfile = dir_ / "out.d";
  ASSERT_EQ(Compile("good.rc", "--depfile '" + depfile.string() + "'").status, 0);
  std::ifstream in(depfile);
  std::string rule((std::istreambuf_iterator<char>(in)), {});
  // A make rule with the output as target and one file per continued line, the script first and
  // then the header it includes.
  EXPECT_EQ(rule, Output().string() + ": \\\n  " + (dir_ / "good.rc").string() + " \\\n  " +
                      (dir_ / "ids.h").string() + "\n");
}

}  // namespace
