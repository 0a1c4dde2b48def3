// How a read of an interlaced image taller than the row store's slots can end
// when a user runs `fiohost rows`: to the last row, by a signal, by a reader
// that stops reading, by a file-size limit, on a full file system. The store's
// file has no name from the moment it is made, so that none of these endings
// leaves a "PNG$" file in TMP; each gives its own status and message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/png_builder.h"
#include "support/unnamed_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 2000;
constexpr uint32_t kHeight = 1200;  // above the store's 512 slots
// Rows of 6002 bytes: the store's file holds 7.2 MB.
constexpr rlim_t kFileSizeLimit = 1 << 20;
constexpr const char* kTmpfsSize = "1m";

struct Ending {
  int status = -1;  // as waitpid gives it
  std::string out;
  std::string err;
};

// A running child with its standard output and error on pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

std::string ReadAllFrom(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// Whether the signal ended the process, as its default action does: fiohost's
// own handlers clean up and then raise it again.
bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

std::string LastLine(const std::string& text) {
  const size_t end = text.empty() ? 0 : text.size() - 1;
  const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A tmpfs that root mounts in the test's own namespace, unmounted on every way out.
class MountedHere {
 public:
  MountedHere() = default;
  MountedHere(const MountedHere&) = delete;
  MountedHere& operator=(const MountedHere&) = delete;
  ~MountedHere() {
    if (!m_at.empty()) umount2(m_at.c_str(), MNT_DETACH);
  }
  bool Mount(const fs::path& at, const std::string& size) {
    const std::string options = "size=" + size;
    if (mount("fio", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return false;
    m_at = at;
    return true;
  }

 private:
  fs::path m_at;
};

class InterlacedReadEndingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fio-endings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_tmp = m_root / "tmp";
    m_windir = m_root / "windir";
    for (const fs::path& dir : {m_tmp, m_windir}) fs::create_directory(dir);
    m_image = (m_root / "tall.png").string();
    const PngBytes png =
        CPngBuilder()
            .Ihdr(kWidth, kHeight, 8, 2, true)
            .Idat(RawImageData(kWidth, kHeight, 8, 2, true,
                               [](int pass, uint32_t row, size_t index) {
                                 return static_cast<uint8_t>(pass * 40 + row * 7 + index * 3);
                               }))
            .Iend()
            .Bytes();
    std::ofstream(m_image, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Starts argv with TMP and the settings folder of the test's own, and
  // fileSizeLimit as the child's RLIMIT_FSIZE.
  Child Start(std::vector<std::string> argv, rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> environment = {"TMP=" + m_tmp.string(),
                                            "FIO_WINDIR=" + m_windir.string(), "PATH=/usr/bin:/bin",
                                            "LC_ALL=C"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
      rlimit limit = {fileSizeLimit, fileSizeLimit};
      if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    child.out = out[0];
    child.err = err[0];
    return child;
  }

  Child StartRows(rlim_t fileSizeLimit = RLIM_INFINITY) {
    return Start({FIOHOST_PATH, "rows", m_image}, fileSizeLimit);
  }

  // Reads what is left on both pipes and waits for the end.
  static Ending Finish(Child child, std::string out = {}) {
    Ending ending;
    ending.out = std::move(out);
    if (child.out >= 0) {
      ending.out += ReadAllFrom(child.out);
      close(child.out);
    }
    ending.err = ReadAllFrom(child.err);
    close(child.err);
    waitpid(child.pid, &ending.status, 0);
    return ending;
  }

  // Waits until the child reads the image with the store's file open, and is
  // held by a full standard output pipe: midway, at a known point.
  bool WaitUntilBlockedMidway(const Child& child) {
    const int capacity = fcntl(child.out, F_GETPIPE_SZ);
    for (int attempt = 0; attempt < 2000; ++attempt) {
      int pending = 0;
      ioctl(child.out, FIONREAD, &pending);
      if (pending >= capacity && !UnnamedFilesOf(child.pid, m_tmp, "PNG$").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // A line of standard error that names the image, the only one.
  std::string MessageAbout(const Ending& ending) const {
    const std::string head = "fiohost: " + m_image + ": ";
    if (LineCount(ending.err) != 1 || ending.err.rfind(head, 0) != 0) return "";
    return ending.err.substr(head.size(), ending.err.size() - head.size() - 1);
  }

  std::vector<std::string> LeftInTmp() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_tmp)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path m_root, m_tmp, m_windir;
  std::string m_image;
};

TEST_F(InterlacedReadEndingsTest, ToTheLastRow) {
  Ending ending = Finish(StartRows());
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0)
      << Describe(ending.status) << ": " << ending.err;
  EXPECT_EQ(ending.err, "");
  EXPECT_EQ(LineCount(ending.out), 7u * kHeight);
  EXPECT_EQ(LastLine(ending.out).rfind("1199 3 color ", 0), 0u) << LastLine(ending.out);
  EXPECT_TRUE(LeftInTmp().empty());
}

// Midway, with the store's file open: TMP holds no name for it, and whatever
// the signal, nothing is left once the process is gone.
TEST_F(InterlacedReadEndingsTest, BySignalsMidway) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    Child child = StartRows();
    ASSERT_TRUE(WaitUntilBlockedMidway(child));
    EXPECT_TRUE(LeftInTmp().empty());
    kill(child.pid, signal);
    Ending ending = Finish(child);
    EXPECT_TRUE(EndedBy(ending.status, signal)) << Describe(ending.status);
    EXPECT_LT(LineCount(ending.out), 7u * kHeight);
    EXPECT_TRUE(LeftInTmp().empty());
  }
}

// As in `fiohost rows tall.png | head -1`.
TEST_F(InterlacedReadEndingsTest, ByAReaderThatStops) {
  Child child = StartRows();
  std::string first;
  char c = 0;
  while (read(child.out, &c, 1) == 1 && c != '\n') first += c;
  EXPECT_EQ(first.rfind("0 5 color ", 0), 0u) << first;
  close(child.out);
  child.out = -1;
  Ending ending = Finish(child);
  EXPECT_TRUE(EndedBy(ending.status, SIGPIPE)) << Describe(ending.status);
  EXPECT_TRUE(LeftInTmp().empty());
}

// The store's file is sized for every row before the first delivery: under a
// smaller limit the module refuses at once, and no SIGXFSZ ends the host.
TEST_F(InterlacedReadEndingsTest, ByAFileSizeLimit) {
  Ending ending = Finish(StartRows(kFileSizeLimit));
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 1)
      << Describe(ending.status);
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(MessageAbout(ending), "the module's temporary file in " + m_tmp.string() +
                                      " could not grow: no space left on device or the file "
                                      "size limit of " +
                                      std::to_string(kFileSizeLimit) + " bytes reached")
      << ending.err;
  EXPECT_TRUE(LeftInTmp().empty());
}

// A file system that fills midway: the rows before arrive, the read stops
// short, and the full file system keeps nothing of the store. The tmpfs is
// mounted where it goes away by itself: in a mount namespace of the child's
// own (with a user namespace for a user who is not root). In a chroot, whose
// root is no mount point, unshare cannot make such a namespace's mounts
// private; there root mounts the tmpfs in place and unmounts it at the end.
// A machine that gives neither cannot run the case.
TEST_F(InterlacedReadEndingsTest, OnAFullFileSystem) {
  const fs::path full = m_root / "full";
  fs::create_directory(full);
  std::vector<std::string> unshare = {"/usr/bin/unshare", "--mount"};
  if (geteuid() != 0) unshare.push_back("--map-root-user");
  std::vector<std::string> probe = unshare;
  probe.insert(probe.end(), {"/bin/sh", "-c", "mount -t tmpfs -o size=64k fio \"$0\"", full});
  const Ending probed = Finish(Start(probe));
  std::string mountInside = std::string("mount -t tmpfs -o size=") + kTmpfsSize +
                            " fio \"$0\" || exit 99\n";
  MountedHere mountedHere;
  if (probed.status != 0) {
    if (geteuid() != 0 || !mountedHere.Mount(full, kTmpfsSize)) {
      GTEST_SKIP() << "this machine gives no private tmpfs: " << LastLine(probed.err);
    }
    unshare.clear();
    mountInside.clear();
  }
  // Read with TMP on the tmpfs, then list what is left there.
  std::vector<std::string> argv = unshare;
  const std::string script = mountInside +
                             "TMP=\"$0\" \"$1\" rows \"$2\"\n"
                             "status=$?\n"
                             "ls -A \"$0\" >\"$3\"\n"
                             "exit $status\n";
  const fs::path listing = m_root / "left-on-tmpfs";
  argv.insert(argv.end(), {"/bin/sh", "-c", script, full, FIOHOST_PATH, m_image, listing});
  Ending ending = Finish(Start(argv));
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 1)
      << Describe(ending.status) << ": " << ending.err;
  EXPECT_GT(LineCount(ending.out), 0u);
  EXPECT_LT(LineCount(ending.out), 7u * kHeight);
  EXPECT_EQ(ending.out.find(" 3 color "), std::string::npos);
  EXPECT_EQ(MessageAbout(ending), "the module's temporary file in " + full.string() +
                                      " could not grow: no space left on device")
      << ending.err;
  std::ifstream in(listing);
  ASSERT_TRUE(in.good());
  const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(left, "");
  EXPECT_TRUE(LeftInTmp().empty());
}

}  // namespace
