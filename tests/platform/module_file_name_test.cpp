// GetModuleFileNameA and GetCurrentDirectoryA with Win32's buffer rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/posix/resources.h"
#include "platform/win32.h"

namespace {

// Fills buffers before a call, so that a byte still holding it afterwards is known not to have
// been written.
constexpr char kSentinel = 0x7F;

TEST(ModuleFileName, MainProgram) {
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
  EXPECT_EQ(length, std::strlen(TEST_PROGRAM_PATH));
  EXPECT_STREQ(name, TEST_PROGRAM_PATH);
}

TEST(ModuleFileName, BufferSizes) {
  HMODULE module = LoadLibraryExA(TEST_DATA_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const std::string path = TEST_DATA_PATH;
  const DWORD length = static_cast<DWORD>(path.size());
  struct Case {
    DWORD size;
    DWORD result;
    size_t copied;  // characters before the terminator
    bool insufficient;
  };
  // For a path of n characters, size n + 1 just fits. Size n copies n - 1 characters and a
  // terminator, and returns n: the buffer size, not the size needed.
  const Case cases[] = {
      {length + 10, length, length, false},
      {length + 1, length, length, false},
      {length, length, length - 1, true},
      {2, 2, 1, true},
      {1, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[MAX_PATH + 16];
    std::memset(buffer, kSentinel, sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module, buffer, c.size), c.result);
    EXPECT_EQ(std::string(buffer), path.substr(0, c.copied));
    // The terminator sits at c.copied. For size 2 that is byte 1, so byte 2 must still be
    // untouched.
    EXPECT_EQ(buffer[c.copied + 1], kSentinel);
    EXPECT_EQ(GetLastError(), c.insufficient ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u);
  }
  // Size 0 leaves no room even for a terminator, so nothing may be written.
  char untouched = kSentinel;
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(module, &untouched, 0), 0u);
  EXPECT_EQ(untouched, kSentinel);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  FreeLibrary(module);
}

TEST(ModuleFileName, UnknownModule) {
  char buffer[16] = "x";
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x7654320), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The current directory belongs to the whole process, so each test gets a fresh one and the old
// one is put back.
class CurrentDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "fio-cwd-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The system reports the current directory with symbolic links resolved, so the expected path
    // must be resolved too, or a linked temporary directory would not match.
    dir_ = std::filesystem::canonical(pattern);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before deleting it, or the process would be left in one that no longer
    // exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

TEST_F(CurrentDirectory, BufferSizes) {
  const std::string path = dir_.string();
  const DWORD length = static_cast<DWORD>(path.size());
  struct Case {
    DWORD size;
    DWORD result;
    bool copied;
  };
  // Unlike GetModuleFileNameA, a path that does not fit is not cut but left out, and the result
  // then counts the terminator. With 20 characters, size 21 returns 20 and size 20 returns 21.
  const Case cases[] = {
      {length + 10, length, true},
      {length + 1, length, true},
      {length, length + 1, false},  // the terminator does not fit: the size needed
      {1, length + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[MAX_PATH + 16];
    std::memset(buffer, kSentinel, sizeof buffer);
    EXPECT_EQ(GetCurrentDirectoryA(c.size, buffer), c.result);
    if (c.copied) {
      EXPECT_STREQ(buffer, path.c_str());
      EXPECT_EQ(buffer[length + 1], kSentinel);
    } else {
      EXPECT_EQ(buffer[0], kSentinel);
    }
  }
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);
}

}  // namespace
