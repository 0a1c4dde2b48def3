// Runs build/bin/fiohost as a subprocess in a fresh directory, with FIO_WINDIR
// and TMP set to fresh directories of their own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/images/pam_image.h"

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

class FiohostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs fiohost with args in the work directory; shellPrefix runs before it
  // in the same shell (limits, traps).
  ProcessResult Run(const std::vector<std::string>& args, const std::string& shellPrefix = "");
  // Starts fiohost with args in the work directory, standard output and error
  // to OUT and ERR there, every signal at its default action; standard input
  // from the file input when one is named (a FIFO opens once a writer does).
  pid_t Start(const std::vector<std::string>& args, const std::string& input = "");
  // Waits for a started run; its status as a shell reports it (128 + a signal).
  static int Wait(pid_t run);
  // A fresh folder on a file system of its own that holds only bytes bytes,
  // unmounted at tear-down; nothing where this user cannot mount one.
  std::optional<std::filesystem::path> SmallFileSystem(size_t bytes);
  // A shell prefix that runs fiohost as a user without privileges, so that
  // permissions bind it: empty for such a user, else setpriv to "nobody", with
  // the sandbox's folders opened to it and Run switched to a copy of the
  // programs that it can reach.
  std::string AsUnprivilegedUser();
  // Runs fiohost and expects success with nothing on standard error.
  std::string RunOk(const std::vector<std::string>& args);

  std::string Work(const std::string& name) const { return (m_work / name).string(); }
  const std::filesystem::path& WindowsDirectory() const { return m_windir; }
  static std::string Suite(const std::string& name);

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadFile(const std::string& path) const;

  // Whether python3 with PIL is there; tests that need it skip without it.
  static bool HavePil();
  // The image as PIL decodes it (see decode_png.py).
  PnmImage DecodeWithPil(const std::string& path);
  // Runs a python3 script with args and gives its standard output.
  std::string RunPython(const std::string& script, const std::vector<std::string>& args);
  // The rows whose filtered bytes (rowBytes and the filter byte) a PNG that is
  // not interlaced holds in the image data it has, inflated by Python's zlib.
  int RowsHeldInFile(const std::string& path, size_t rowBytes);
  // pngcheck's verdict on a file.
  bool PassesPngcheck(const std::string& path);
  // pngcheck's verbose report of a file's chunks and their values.
  std::string PngcheckReport(const std::string& path);

 private:
  std::filesystem::path m_root, m_windir, m_tmp, m_work;
  std::vector<std::filesystem::path> m_mounts;
  std::string m_fiohost = FIOHOST_PATH;
};

std::string ShellQuote(const std::string& text);
