// fiohost's outputs under failure: an existing output is replaced only by a
// complete new file, and a failed or interrupted run leaves it byte for byte
// as it was, with no other file beside it (the sandbox checks at tear-down).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <regex>

#include "fiohost_sandbox.h"

namespace {

namespace fs = std::filesystem;

// Noise, so that the module takes a while to compress it and cannot make it small.
PnmImage Noise(uint32_t size) {
  PnmImage image;
  image.kind = ImageKind::kRgb;
  image.width = image.height = size;
  std::mt19937 random(11);
  for (size_t i = 0; i < image.PixelCount() * 3; ++i) image.samples.push_back(uint8_t(random()));
  return image;
}

class FiohostOutputsTest : public FiohostTest {
 protected:
  void SetUp() override {
    FiohostTest::SetUp();
    WriteFile("in.pam", FormatPam(Noise(kSize)));
    RunOk({"write", "in.pam", "in.png"});
    std::vector<uint8_t> png = ReadFile("in.png");
    WriteFile("truncated.png", {png.begin(), png.begin() + png.size() / 2});
    std::vector<uint8_t> pam = ReadFile("in.pam");
    WriteFile("truncated.pam", {pam.begin(), pam.begin() + pam.size() / 2});
    // The outputs that the runs are to replace: small, and not what they would write.
    WriteFile("old.pam", FormatPam(Noise(3)));
    RunOk({"write", "old.pam", "old.png"});
  }

  // Every output as it is before a run.
  void Remember() {
    for (const char* name : {"old.pam", "old.png"}) m_before[name] = ReadFile(name);
  }
  void Restore(const std::string& output) { WriteFile(output, m_before[output]); }
  void ExpectUnchanged(const std::string& output) {
    EXPECT_TRUE(ReadFile(output) == m_before[output]) << output << " changed";
  }

  static constexpr uint32_t kSize = 1500;

 private:
  std::map<std::string, std::vector<uint8_t>> m_before;
};

struct Failure {
  std::vector<std::string> args;  // the last one is the output
  std::string shellPrefix;
  int status;
  std::string line;
};

TEST_F(FiohostOutputsTest, AFailedRunLeavesTheOldOutputAsItWas) {
  const std::string fault = ": the file ends at byte " +
                            std::to_string(ReadFile("in.png").size() / 2) +
                            " inside chunk IDAT, holding " +
                            std::to_string(RowsHeldInFile(Work("truncated.png"), kSize * 3)) +
                            " of its " + std::to_string(kSize) + " rows";
  const std::string cut = "fiohost: truncated.png" + fault;
  const Failure cases[] = {
      {{"read", "truncated.png", "old.pam"}, "", 1, cut},
      {{"convert", "truncated.png", "old.png"}, "", 1, cut},
      // Standard input, held in a temporary file that is gone however the run ends.
      {{"read", "-", "old.pam"}, "cat truncated.png |", 1, "fiohost: standard input" + fault},
      {{"convert", "-", "old.png"}, "cat truncated.png |", 1, "fiohost: standard input" + fault},
      {{"read", "-", "old.pam"},
       "trap '' XFSZ; ulimit -f 1000; cat in.png |",
       2,
       "fiohost: standard input: the temporary file in " + std::string(std::getenv("TMP")) +
           " that holds it could not grow: the disk is full or the file too large"},
      {{"write", "truncated.pam", "old.png"},
       "",
       2,
       "fiohost: truncated.pam: truncated: the raster needs 6750000 bytes, the file has 3374967"},
      // A file-size limit: the new file cannot grow to its full size.
      {{"read", "in.png", "old.pam"},
       "trap '' XFSZ; ulimit -f 1000;",
       2,
       "fiohost: old.pam: cannot write: the disk is full or the file too large"},
      {{"convert", "in.png", "old.png"},
       "trap '' XFSZ; ulimit -f 1000;",
       2,
       "fiohost: old.png: cannot write: the disk is full or the file too large"},
      {{"write", "in.pam", "old.png"},
       "trap '' XFSZ; ulimit -f 1000;",
       2,
       "fiohost: old.png: cannot write: the disk is full or the file too large"},
      // A dialog's picture, stopped by the limit midway or not drawn at all.
      {{"props", "in.png", "--screenshot", "old.png"},
       "trap '' XFSZ; ulimit -f 4;",
       2,
       "fiohost: old.png: cannot write: the disk is full or the file too large"},
      {{"options", "--screenshot", "old.png"},
       "trap '' XFSZ; ulimit -f 4;",
       2,
       "fiohost: old.png: cannot write: the disk is full or the file too large"},
      {{"options", "--description", "Lost", "--screenshot", "old.png"},
       "FIO_FONT=/no/font.ttf",
       2,
       "fiohost: old.png: cannot write: the font /no/font.ttf named by FIO_FONT cannot be read: "
       "No such file or directory"},
      {{"props", "in.png", "--screenshot", "old.png"},
       "FIO_FONT=/no/font.ttf",
       2,
       "fiohost: old.png: cannot write: the font /no/font.ttf named by FIO_FONT cannot be read: "
       "No such file or directory"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.shellPrefix);
    Remember();
    ProcessResult result = Run(c.args, c.shellPrefix);
    EXPECT_EQ(result.status, c.status);
    // A failed command prints no result of its own.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.line + "\n");
    ExpectUnchanged(c.args.back());
  }
}

// A full disk: the outputs live on a file system too small for the new files.
TEST_F(FiohostOutputsTest, AFullDiskLeavesTheOldOutputAsItWas) {
  std::optional<fs::path> small = SmallFileSystem(512 * 1024);
  if (!small) GTEST_SKIP() << "only a privileged user can mount a small file system";
  for (const char* name : {"old.pam", "old.png"}) fs::copy_file(Work(name), *small / name);
  const std::string pam = (*small / "old.pam").string(), png = (*small / "old.png").string();
  const Failure cases[] = {
      {{"read", "in.png", pam}, "", 2, "fiohost: " + pam + ": cannot write: "},
      {{"convert", "in.png", png}, "", 2, "fiohost: " + png + ": cannot write: "},
      {{"write", "in.pam", png}, "", 2, "fiohost: " + png + ": cannot write: "},
      // Standard input held in a temporary file there.
      {{"read", "-", pam},
       "cat in.png | TMP=" + ShellQuote(small->string()),
       2,
       "fiohost: standard input: the temporary file in " + small->string() +
           " that holds it could not grow: the disk is full or the file too large"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<uint8_t> before = ReadFile(c.args.back());
    ProcessResult result = Run(c.args, c.shellPrefix);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << result.err;
    EXPECT_TRUE(ReadFile(c.args.back()) == before);
    EXPECT_EQ(std::distance(fs::directory_iterator(*small), fs::directory_iterator()), 2);
  }
}

// A run ended by a signal midway, once it has begun its new file (SIGPIPE: its
// progress or messages went to a reader that has gone).
TEST_F(FiohostOutputsTest, AnInterruptedRunLeavesTheOldOutputAsItWas) {
  const std::vector<std::string> commands[] = {{"read", "in.png", "old.pam"},
                                               {"convert", "in.png", "old.png"},
                                               {"write", "in.pam", "old.png"}};
  // A run may finish between the poll that sees its file begun and the
  // signal, on a loaded machine: such a run is no case, so the old output is
  // put back and the run tried again, a few times.
  constexpr int kTries = 5;
  Remember();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + " ended by signal " + std::to_string(signal));
      int status = 0;
      for (int tries = 0; tries < kTries && status != 128 + signal; ++tries) {
        Restore(args.back());
        pid_t run = Start(args);
        bool begun = false;
        for (int polls = 0; !begun && polls < 1000000; ++polls) {
          for (const fs::directory_entry& entry : fs::directory_iterator(Work(""))) {
            std::error_code error;
            begun = begun || (entry.path().filename().string().rfind(".fiohost-", 0) == 0 &&
                              fs::file_size(entry.path(), error) > 0);
          }
        }
        kill(run, signal);
        EXPECT_TRUE(begun) << "the run never began its file";
        status = Wait(run);
        if (status != 0) break;
      }
      EXPECT_EQ(status, 128 + signal) << "the run did not end by the signal";
      ExpectUnchanged(args.back());
    }
  }
}

// The replaced output keeps what the user gave it: its permissions, and the
// link through which it was named, which still names the new file.
TEST_F(FiohostOutputsTest, AReplacedOutputKeepsItsPermissionsAndItsLink) {
  fs::permissions(Work("old.png"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("old.png", Work("link.png"));
  RunOk({"convert", "in.png", "link.png"});
  EXPECT_TRUE(fs::is_symlink(Work("link.png")));
  RunOk({"read", "old.png", "again.pam"});
  EXPECT_TRUE(ReadFile("again.pam") == ReadFile("in.pam")) << "old.png is not the new image";
  EXPECT_EQ(fs::status(Work("old.png")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A file the user may not write is not replaced, though its folder would let it.
TEST_F(FiohostOutputsTest, AnOutputTheUserMayNotWriteIsLeftAsItWas) {
  const std::string user = AsUnprivilegedUser();
  fs::permissions(Work("old.png"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Remember();
  ProcessResult result = Run({"write", "in.pam", "old.png"}, user);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "fiohost: old.png: cannot write: permission denied\n");
  ExpectUnchanged("old.png");
}

// Standard output that takes nothing fails the command, in one line that names it.
TEST_F(FiohostOutputsTest, AnErrorWritingStandardOutputIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string cannotWrite =
      "fiohost: standard output: cannot write: the disk is full or the file too large\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string line;
  } cases[] = {
      {{"format"}, 2, cannotWrite},
      {{"info", "in.png"}, 2, cannotWrite},
      {{"rows", "in.png"}, 2, cannotWrite},
      {{"settings"}, 2, cannotWrite},
      {{"read", "in.png", "-"}, 2, cannotWrite},
      {{"convert", "in.png", "-"}, 2, cannotWrite},
      {{"write", "in.pam", "-"}, 2, cannotWrite},
      {{"props", "in.png", "--screenshot", "-"}, 2, cannotWrite},
      {{"options", "--screenshot", "-"}, 2, cannotWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string command = "cd " + ShellQuote(Work("")) + " && " + ShellQuote(FIOHOST_PATH);
    for (const std::string& arg : c.args) command.append(" ").append(ShellQuote(arg));
    int raw = std::system((command + " >/dev/full 2>ERR").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    std::vector<uint8_t> err = ReadFile("ERR");
    EXPECT_EQ(std::string(err.begin(), err.end()), c.line);
  }
}

}  // namespace

// An image is not written to a terminal, standard output or a terminal named as
// the output, nor read from one: the run ends before writing and says what to
// do instead. The prefix runs fiohost with its standard output (or input) on a
// new pseudo-terminal, the argument TTY replaced by the terminal's name, and
// drains what arrives there.
TEST_F(FiohostOutputsTest, AnImageIsNotWrittenToATerminalNorReadFromOne) {
  const auto onTerminal = [](const char* stream) {
    return "/usr/bin/python3 -c 'import os, subprocess, sys\n"
           "master, slave = os.openpty()\n"
           "args = [os.ttyname(slave) if a == \"TTY\" else a for a in sys.argv[1:]]\n"
           "run = subprocess.Popen(args, " +
           std::string(stream) +
           "=slave)\n"
           "os.close(slave)\n"
           "try:\n"
           "    while os.read(master, 65536): pass\n"
           "except OSError: pass\n"
           "sys.exit(run.wait())\n'";
  };
  const std::string toFile = ": an image is not written to a terminal; name a file or use a pipe\n";
  const std::string fromFile = ": is a terminal, which gives no image; name a file or use a pipe\n";
  const struct {
    std::vector<std::string> args;
    const char* stream;  // on the terminal
    std::string name;    // as the message begins
    const std::string& end;
  } cases[] = {
      {{"read", "in.png", "-"}, "stdout", "fiohost: standard output", toFile},
      {{"convert", "in.png", "-"}, "stdout", "fiohost: standard output", toFile},
      {{"write", "in.pam", "-"}, "stdout", "fiohost: standard output", toFile},
      {{"props", "in.png", "--screenshot", "-"}, "stdout", "fiohost: standard output", toFile},
      {{"options", "--screenshot", "-"}, "stdout", "fiohost: standard output", toFile},
      {{"read", "in.png", "TTY"}, "stdout", "fiohost: /dev/pts/", toFile},
      {{"write", "in.pam", "TTY"}, "stdout", "fiohost: /dev/pts/", toFile},
      {{"info", "-"}, "stdin", "fiohost: standard input", fromFile},
      {{"read", "-", "old.pam"}, "stdin", "fiohost: standard input", fromFile},
      {{"write", "-", "old.png"}, "stdin", "fiohost: standard input", fromFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    Remember();
    ProcessResult result = Run(c.args, onTerminal(c.stream));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(c.name, 0), 0u) << result.err;
    EXPECT_TRUE(result.err.size() > c.end.size() &&
                result.err.compare(result.err.size() - c.end.size(), c.end.size(), c.end) == 0)
        << result.err;
    ExpectUnchanged("old.pam");
    ExpectUnchanged("old.png");
  }
  // Text goes to a terminal as ever.
  EXPECT_EQ(Run({"info", "in.png"}, onTerminal("stdout")).status, 0);
}

// "-" is standard input for every command that reads a PNG, a pipe included:
// each prints and writes what it does with the file named, but for the path
// that standard input lacks (filePath and the dialog's file name are empty).
TEST_F(FiohostOutputsTest, EveryReadingCommandTakesStandardInput) {
  fs::copy_file(Suite("basi3p08.png"), Work("small.png"));
  const struct {
    std::vector<std::string> args;  // the input is the one "-" before the output
    std::string file;
    std::string pathField;  // a pattern of what shows the path, and its empty form
    std::string emptyField;
  } cases[] = {
      {{"info", "-"}, "small.png", "filePath: [^\n]*", "filePath:"},
      {{"info", "-", "--json"}, "small.png", "\"filePath\": \"[^\"]*\"", "\"filePath\": \"\""},
      {{"rows", "-", "--hex"}, "small.png", "", ""},
      {{"props", "-"}, "small.png", "1106: [^\n]*", "1106:"},
      // More than the copy's piece, through the interlaced read's temporary file.
      {{"read", "-", "-"}, "in.png", "", ""},
      {{"read", "-", "out.pam"}, "small.png", "", ""},
      {{"convert", "-", "out.png"}, "small.png", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> named = c.args;
    named[1] = c.file;
    const bool hasOutput = c.args.back().find('.') != std::string::npos;
    if (hasOutput) named.back() = "named-" + c.args.back();
    const ProcessResult fromFile = Run(named);
    const ProcessResult piped = Run(c.args, "cat " + c.file + " |");
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const std::string expected =
        c.pathField.empty()
            ? fromFile.out
            : std::regex_replace(fromFile.out, std::regex(c.pathField), c.emptyField);
    if (!c.pathField.empty()) {
      EXPECT_NE(expected, fromFile.out) << "the path shows nowhere";
    }
    EXPECT_TRUE(piped.out == expected) << piped.out.substr(0, 400);
    if (!hasOutput) continue;
    // A new PNG carries the time of its writing: its image is what must agree.
    std::string mine = c.args.back(), theirs = named.back();
    if (mine.size() > 4 && mine.substr(mine.size() - 4) == ".png") {
      RunOk({"read", mine, mine + ".pam"});
      RunOk({"read", theirs, theirs + ".pam"});
      mine += ".pam";
      theirs += ".pam";
    }
    EXPECT_TRUE(ReadFile(mine) == ReadFile(theirs)) << mine;
  }
}

// The file that holds standard input never has a name in TMP, not even while
// the input is still arriving, so that a run ended by any signal, SIGKILL too,
// leaves nothing there.
TEST_F(FiohostOutputsTest, StandardInputIsHeldInAFileWithoutAName) {
  const std::string fifo = Work("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string tmp = std::getenv("TMP");
  for (int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    pid_t run = Start({"info", "-"}, fifo);
    const int feed = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    std::vector<uint8_t> png = ReadFile("in.png");
    ASSERT_EQ(write(feed, png.data(), 4096), 4096);
    // The run holds a file in TMP open once it has begun to copy its input.
    const fs::path descriptors = "/proc/" + std::to_string(run) + "/fd";
    std::string held;
    for (int polls = 0; held.empty() && polls < 1000000; ++polls) {
      std::error_code error;
      for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind(tmp + "/fiohost-input-", 0) == 0) held = target;
      }
    }
    EXPECT_EQ(held.substr(held.size() - std::min<size_t>(held.size(), 10)), " (deleted)") << held;
    EXPECT_TRUE(fs::is_empty(tmp));
    kill(run, signal);
    close(feed);
    EXPECT_EQ(Wait(run), 128 + signal);
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}
