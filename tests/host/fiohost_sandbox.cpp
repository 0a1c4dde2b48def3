/*
 * Gives each test a private folder tree under /tmp and runs fiohost inside it. SetUp builds the
 * tree and points FIO_WINDIR and TMP into it, and the programs started later inherit both. A test
 * either runs fiohost to its end through the shell and gets its status and output, or starts it as
 * a direct child and waits for it later. PIL, pngcheck and Python's zlib supply answers that do
 * not depend on fiohost. TearDown checks for leftover files before it unmounts and deletes
 * everything.
 */
#include "fiohost_sandbox.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A process ended by a signal gives 128 plus its number, so SIGKILL (9) reads as 137.
int StatusAsShellSays(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

int ShellStatus(const std::string& command) {
  return StatusAsShellSays(std::system(command.c_str()));
}

// The files that fiohost writes before it puts them in an output's place.
std::vector<std::string> TemporaryOutputs(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list and no exception.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start of the name.
    if (name.rfind(".fiohost-", 0) == 0) names.push_back(entry.path().string());
  }
  return names;
}

// In a child: the signals a test runner may have blocked or ignored are reset.
void RestoreSignals() {
  sigset_t none;
  sigemptyset(&none);
  // Both the signal mask and ignored signals survive exec, so without this a signal sent to
  // fiohost might have no effect.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped within single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void FiohostTest::SetUp() {
  // mkdtemp writes the chosen name over the Xs, so this must be a writable array.
  char pattern[] = "/tmp/fiohost-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_root = pattern;
  m_windir = m_root / "windir";
  m_tmp = m_root / "tmp";
  m_work = m_root / "work";
  for (const fs::path& dir : {m_windir, m_tmp, m_work}) fs::create_directory(dir);
  setenv("FIO_WINDIR", m_windir.c_str(), 1);
  setenv("TMP", m_tmp.c_str(), 1);
}

void FiohostTest::TearDown() {
  // The module's row store leaves nothing behind in TMP, nor fiohost beside its outputs.
  EXPECT_TRUE(fs::is_empty(m_tmp)) << "files left in TMP";
  for (const std::string& left : TemporaryOutputs(m_root)) ADD_FAILURE() << left << " left";
  // Mounts go before remove_all, which cannot delete a folder that is still a mount point.
  // Detaching works even while something has it open.
  for (const fs::path& mount : m_mounts) umount2(mount.c_str(), MNT_DETACH);
  unsetenv("FIO_WINDIR");
  unsetenv("TMP");
  fs::remove_all(m_root);
}

// The prefix stands directly before the program, so it can be a variable assignment, a wrapper
// command or shell statements ending in a semicolon. Output goes to files in the root, outside the
// work folder, and each run overwrites them.
ProcessResult FiohostTest::Run(const std::vector<std::string>& args,
                               const std::string& shellPrefix) {
  std::string command =
      "cd " + ShellQuote(m_work.string()) + " && " + shellPrefix + " " + ShellQuote(m_fiohost);
  for (const std::string& arg : args) command.append(" ").append(ShellQuote(arg));
  fs::path out = m_root / "stdout", err = m_root / "stderr";
  command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
  ProcessResult result;
  // The command is quoted a second time for an inner shell, where a trap or limit from the prefix
  // takes effect. That shell hands on fiohost's status.
  result.status = ShellStatus("sh -c " + ShellQuote(command));
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

// No shell stands between, so the returned pid is fiohost's own and signals reach it directly. The
// caller should pass it to Wait to collect the child.
pid_t FiohostTest::Start(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv = {FIOHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // These pointers refer into argv, which must not change from here on; execv needs the null that
  // follows.
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  std::string out = Work("OUT"), err = Work("ERR"), work = m_work.string();
  pid_t child = fork();
  if (child == 0) {
    RestoreSignals();
    int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and buffered output copied from the test process, which would
    // otherwise run or print twice.
    if (chdir(work.c_str()) != 0 || outFile < 0 || errFile < 0) _exit(127);
    if (!input.empty()) {
      // Opened after chdir, so a relative input is looked up in the work folder. With an empty
      // name the child keeps the test's standard input.
      int inFile = open(input.c_str(), O_RDONLY);
      if (inFile < 0) _exit(127);
      dup2(inFile, STDIN_FILENO);
    }
    dup2(outFile, STDOUT_FILENO);
    dup2(errFile, STDERR_FILENO);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return child;
}

int FiohostTest::Wait(pid_t run) {
  int raw = 0;
  if (waitpid(run, &raw, 0) != run) return -1;
  return StatusAsShellSays(raw);
}

// Mounting needs privileges; without them the result is empty and the caller must do without. Only
// successful mounts are recorded for TearDown.
std::optional<fs::path> FiohostTest::SmallFileSystem(size_t bytes) {
  fs::path folder = m_root / ("small" + std::to_string(m_mounts.size()));
  fs::create_directory(folder);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("fiohost-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return std::nullopt;
  }
  m_mounts.push_back(folder);
  return folder;
}

// Root passes file permission checks, so tests of refused access need another user. The result is
// a prefix for Run, empty when the test is not root. Call it before that Run and once per test,
// since copying over the existing programs would throw.
std::string FiohostTest::AsUnprivilegedUser() {
  if (geteuid() != 0) return "";
  // This is 0777 without 0022, or 0755. mkdtemp made the root private, so other users must first
  // be let in. They need no write access there, because the shell opens Run's output files before
  // setpriv changes the user.
  const fs::perms readOnly = fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write);
  fs::permissions(m_root, readOnly);
  for (const fs::path& dir : {m_windir, m_tmp, m_work}) fs::permissions(dir, fs::perms::all);
  // The build tree may lie where that user cannot go (a clone under /root, a
  // private folder): the case runs a copy of fiohost, the module and libfiowin.
  const fs::path programs = m_root / "programs";
  fs::create_directory(programs);
  fs::permissions(programs, readOnly);
  const fs::path built = fs::path(FIOHOST_PATH).parent_path();
  for (const char* name : {"fiohost", "PNG32.fio", "libfiowin.so"}) {
    fs::copy_file(built / name, programs / name);
    fs::permissions(programs / name, readOnly);
  }
  m_fiohost = (programs / "fiohost").string();
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

// A message on standard error fails the test even when the status is 0. The checks do not stop the
// test, and the output is returned either way.
std::string FiohostTest::RunOk(const std::vector<std::string>& args) {
  ProcessResult result = Run(args);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

std::string FiohostTest::Suite(const std::string& name) {
  return (fs::path(PNGSUITE_DIR) / name).string();
}

void FiohostTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(m_work / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty vector, not as an error.
std::vector<uint8_t> FiohostTest::ReadFile(const std::string& path) const {
  std::ifstream in(fs::path(path).is_absolute() ? fs::path(path) : m_work / path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FiohostTest::HavePil() {
  // Static, so Python is started for this check once per test process.
  static const bool available =
      ShellStatus("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  return available;
}

PnmImage FiohostTest::DecodeWithPil(const std::string& path) {
  PnmImage image;
  fs::path out = m_root / "pil";
  int status = ShellStatus("/usr/bin/python3 " + ShellQuote(DECODE_PNG_SCRIPT) + " " +
                           ShellQuote(path) + " >" + ShellQuote(out.string()));
  EXPECT_EQ(status, 0) << "PIL cannot decode " << path;
  std::istringstream text(ReadText(out));
  std::string kind, hex;
  text >> kind >> image.width >> image.height >> hex;
  for (ImageKind k : {ImageKind::kBlackAndWhite, ImageKind::kGrayscale, ImageKind::kGrayscaleAlpha,
                      ImageKind::kRgb, ImageKind::kRgbAlpha}) {
    if (kind == TupleTypeName(k)) image.kind = k;
  }
  // Two digits make one sample: ff80 gives 255 and 128.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    image.samples.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return image;
}

std::string FiohostTest::RunPython(const std::string& script,
                                   const std::vector<std::string>& args) {
  fs::path file = m_root / "script.py", out = m_root / "python";
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // Python opens it.
  std::ofstream(file) << script;
  std::string command = "/usr/bin/python3 " + ShellQuote(file.string());
  for (const std::string& arg : args) command.append(" ").append(ShellQuote(arg));
  EXPECT_EQ(ShellStatus(command + " >" + ShellQuote(out.string())), 0) << script;
  return ReadText(out);
}

bool FiohostTest::PassesPngcheck(const std::string& path) {
  return ShellStatus("pngcheck -q " + ShellQuote(path) + " >/dev/null 2>&1") == 0;
}

int FiohostTest::RowsHeldInFile(const std::string& path, size_t rowBytes) {
  // Joins the IDAT data from byte 8, after the signature, and stepping 12 + length covers length,
  // type and CRC. A decompressobj accepts a stream that breaks off, and a cut chunk gives what is
  // there. Each row has a filter byte, so 9100 bytes at 301 per row are 30 whole rows. This holds
  // only for images that are not interlaced.
  const std::string script =
      "import sys, zlib\n"
      "png, data, at = open(sys.argv[1], 'rb').read(), b'', 8\n"
      "while at + 8 <= len(png):\n"
      "    length = int.from_bytes(png[at:at + 4], 'big')\n"
      "    if png[at + 4:at + 8] == b'IDAT': data += png[at + 8:at + 8 + length]\n"
      "    at += 12 + length\n"
      "print(len(zlib.decompressobj().decompress(data)) // (int(sys.argv[2]) + 1))\n";
  return std::stoi(RunPython(script, {path, std::to_string(rowBytes)}));
}

std::string FiohostTest::PngcheckReport(const std::string& path) {
  fs::path out = m_root / "pngcheck";
  // The status is ignored, because the report is wanted for a faulty PNG too.
  ShellStatus("pngcheck -v " + ShellQuote(path) + " >" + ShellQuote(out.string()) + " 2>&1");
  return ReadText(out);
}
