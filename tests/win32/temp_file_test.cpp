// The row store's temporary file on the real system: the C runtime's name in
// the directory that TMP names, created exclusively, gone after the store.
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "read/row_store.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Windows' C runtime keeps the whole prefix; Wine's asks GetTempFileNameA for
// the name, which keeps only its first three characters.
bool RunsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

bool HasPrefix(const fs::path& name) {
  std::string file = name.filename().string();
  for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return file.rfind(RunsUnderWine() ? "PNG" : "PNG$", 0) == 0;
}

bool SameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

TEST(TempFileTest, NewFilesLieInTheTmpDirectoryAndAreOpenForReadingAndWriting) {
  CTempDirectory tmp;
  char first[MAX_PATH] = "sentinel";
  char second[MAX_PATH] = "sentinel";
  HANDLE a = FioCreateTempFile("PNG$", first, sizeof first);
  HANDLE b = FioCreateTempFile("PNG$", second, sizeof second);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_STRNE(first, second);
  for (const char* name : {first, second}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameDirectory(fs::path(name).parent_path(), tmp.Path()));
    EXPECT_TRUE(HasPrefix(name));
    EXPECT_TRUE(fs::is_regular_file(name));
  }
  DWORD done = 0;
  char byte = 'x';
  EXPECT_TRUE(WriteFile(a, &byte, 1, &done, nullptr));
  EXPECT_EQ(done, 1u);
  // Not shared: nobody else opens it while the store has it.
  EXPECT_EQ(CreateFileA(first, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Closing deletes: nothing is left for anyone to clean up.
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(TempFileTest, NameTooLongForTheBufferCreatesNothing) {
  CTempDirectory tmp;
  char name[4] = "abc";
  EXPECT_EQ(FioCreateTempFile("PNG$", name, sizeof name), INVALID_HANDLE_VALUE);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

TEST(TempFileTest, TallRowStoreSpillsIntoTmpAndLeavesNothingBehind) {
  CTempDirectory tmp;
  {
    CRowStore store;
    ASSERT_EQ(store.Init(600, 33), 1);
    EXPECT_TRUE(SameDirectory(fs::path(store.BackingFileName()).parent_path(), tmp.Path()));
    EXPECT_EQ(fs::file_size(store.BackingFileName()), 600u * 33u);
    for (int32_t row = 0; row < 600; ++row) {
      BYTE* buffer = store.GetRow(row, true);
      std::fill(buffer, buffer + 33, static_cast<BYTE>(row));
      store.ReleaseRow(row, true);
    }
    for (int32_t row = 0; row < 600; ++row) {
      EXPECT_EQ(store.GetRow(row, false)[32], static_cast<BYTE>(row)) << row;
      store.ReleaseRow(row, false);
    }
  }
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

}  // namespace
