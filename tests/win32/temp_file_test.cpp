// The row store's temporary file on the real system: "PNG$" and a decimal
// number, in the folder that TMP names, else in the root of the current
// drive; created exclusively, not shared, gone when the store closes it.
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/temp_file_name.h"
#include "read/image_reader.h"
#include "read/row_store.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/png_builder.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// TMP as the system sees it, restored when the object goes.
class CScopedTmp {
 public:
  CScopedTmp() {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TMP", value, MAX_PATH);
    m_had = length > 0 && length < MAX_PATH;
    if (m_had) m_previous = value;
  }
  ~CScopedTmp() { SetEnvironmentVariableW(L"TMP", m_had ? m_previous.c_str() : nullptr); }
  CScopedTmp(const CScopedTmp&) = delete;
  CScopedTmp& operator=(const CScopedTmp&) = delete;

  void Set(const fs::path& value) { SetEnvironmentVariableW(L"TMP", value.wstring().c_str()); }
  void Unset() { SetEnvironmentVariableW(L"TMP", nullptr); }

 private:
  bool m_had = false;
  std::wstring m_previous;
};

// The current directory, restored when the object goes.
class CScopedCurrentDirectory {
 public:
  explicit CScopedCurrentDirectory(const fs::path& path) : m_previous(fs::current_path()) {
    fs::current_path(path);
  }
  ~CScopedCurrentDirectory() { fs::current_path(m_previous); }
  CScopedCurrentDirectory(const CScopedCurrentDirectory&) = delete;
  CScopedCurrentDirectory& operator=(const CScopedCurrentDirectory&) = delete;

 private:
  fs::path m_previous;
};

bool IsStoreFileName(const std::wstring& name) {
  return name.size() > 4 && name.compare(0, 4, L"PNG$") == 0 &&
         name.find_first_not_of(L"0123456789", 4) == std::wstring::npos;
}

// Names in folder that begin with "PNG$", in the folder's own spelling.
std::vector<std::wstring> StoreFilesIn(const fs::path& folder) {
  std::vector<std::wstring> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.rfind(L"PNG$", 0) == 0) names.push_back(name);
  }
  return names;
}

// A folder's path as its own name, without the trailing separator that only a root keeps.
fs::path FolderPath(const fs::path& path) {
  return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(FolderPath(a), FolderPath(b), error);
}

std::string DirectoryOfTheModule() {
  char buffer[MAX_PATH];
  const DWORD length = FioGetTempDirectory(buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

class TempFileTest : public ::testing::Test {
 protected:
  CTempDirectory m_tmp;
  CScopedTmp m_tmpVariable;
};

TEST_F(TempFileTest, NewFilesLieInTheTmpFolderAndAreOpenForReadingAndWriting) {
  char first[MAX_PATH] = "sentinel";
  char second[MAX_PATH] = "sentinel";
  HANDLE a = FioCreateTempFile("PNG$", first, sizeof first);
  HANDLE b = FioCreateTempFile("PNG$", second, sizeof second);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  EXPECT_STRNE(first, second);
  for (const char* name : {first, second}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameFolder(fs::path(name).parent_path(), m_tmp.Path()));
    EXPECT_TRUE(IsStoreFileName(fs::path(name).filename().wstring()));
    EXPECT_TRUE(fs::is_regular_file(name));
  }
  EXPECT_TRUE(SameFolder(DirectoryOfTheModule(), m_tmp.Path())) << DirectoryOfTheModule();
  DWORD done = 0;
  char byte = 'x';
  EXPECT_TRUE(WriteFile(a, &byte, 1, &done, nullptr));
  EXPECT_EQ(done, 1u);
  // Not shared: nobody else opens it while the store has it.
  SetLastError(NO_ERROR);
  EXPECT_EQ(CreateFileA(first, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Closing deletes: nothing is left for anyone to clean up.
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

// The same file as an HFILE, for the HFILE calls: gone when it is closed.
TEST_F(TempFileTest, AnHfileOfTheSameFileIsGoneWhenClosed) {
  char name[MAX_PATH] = "sentinel";
  const HFILE file = FioCreateTempHfile("PNG$", name, sizeof name);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_TRUE(SameFolder(fs::path(name).parent_path(), m_tmp.Path()));
  EXPECT_TRUE(fs::is_regular_file(name));
  EXPECT_EQ(_lwrite(file, "rows", 4), 4u);
  EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  char back[4] = {};
  EXPECT_EQ(_lread(file, back, 4), 4u);
  EXPECT_EQ(std::string(back, 4), "rows");
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_FALSE(fs::exists(name));
}

// A name that exists, a file or a folder, is passed over for the next number.
TEST_F(TempFileTest, NeverReplacesWhatHasTheName) {
  std::ofstream(m_tmp.Path() / "PNG$700") << "someone's file";
  fs::create_directory(m_tmp.Path() / "PNG$701");
  FioSetNextTempFileNumber(700);
  char name[MAX_PATH];
  HANDLE file = FioCreateTempFile("PNG$", name, sizeof name);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fs::path(name).filename().string(), "PNG$702");
  CloseHandle(file);
  std::ifstream in(m_tmp.Path() / "PNG$700");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "someone's file");
  EXPECT_TRUE(fs::is_directory(m_tmp.Path() / "PNG$701"));
}

TEST_F(TempFileTest, NameTooLongForTheBufferCreatesNothing) {
  char name[4] = "abc";
  EXPECT_EQ(FioCreateTempFile("PNG$", name, sizeof name), INVALID_HANDLE_VALUE);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(fs::is_empty(m_tmp.Path()));
}

// An interlaced image taller than the store's slots reads wherever TMP
// points: into the folder it names, even outside the ANSI code page, and
// into the root of the current drive when it names no folder. While the
// image is read the folder holds one "PNG$" file; afterwards none.
TEST_F(TempFileTest, TallInterlacedImageReadsWhereverTmpPoints) {
  const fs::path work = m_tmp.Path() / "work";
  const fs::path plainFile = m_tmp.Path() / "plain";
  const fs::path outsideAnsi =
      m_tmp.Path() / L"T\u00e4ms\u00f6 \u0424\u0438\u043b\u044c\u0442\u0440";
  fs::create_directory(work);
  fs::create_directory(outsideAnsi);
  std::ofstream(plainFile) << "not a folder";
  // The current drive is the test's own; its root takes the file when TMP fails.
  CScopedCurrentDirectory current(work);
  const fs::path root = work.root_path();
  enum class Tmp { kFolder, kUnset, kMissing, kFile };
  struct Case {
    const char* name;
    Tmp tmp;
    fs::path value;
    fs::path expectedFolder;
  } cases[] = {
      {"a folder outside the ANSI code page", Tmp::kFolder, outsideAnsi, outsideAnsi},
      {"unset", Tmp::kUnset, {}, root},
      {"a missing folder", Tmp::kMissing, m_tmp.Path() / "missing", root},
      {"a file", Tmp::kFile, plainFile, root},
  };
  constexpr uint32_t kWidth = 3;
  constexpr uint32_t kHeight = 600;
  CTempPngFile png(CPngBuilder()
                       .Ihdr(kWidth, kHeight, 8, 0, true)
                       .Idat(RawImageData(kWidth, kHeight, 8, 0, true,
                                          [](int pass, uint32_t row, size_t index) {
                                            return static_cast<uint8_t>(pass + row * 3 + index);
                                          }))
                       .Iend()
                       .Bytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tmp == Tmp::kUnset) {
      m_tmpVariable.Unset();
    } else {
      m_tmpVariable.Set(c.value);
    }
    // The ANSI spelling of a folder outside the code page names no folder.
    if (c.tmp != Tmp::kFolder) {
      EXPECT_TRUE(SameFolder(DirectoryOfTheModule(), c.expectedFolder));
    }
    const std::vector<std::wstring> before = StoreFilesIn(c.expectedFolder);
    std::vector<std::wstring> during;
    CRowCollector collector(8, kHeight, ROWCH_COLOR);
    collector.SetResponder([&](const RowDelivery&, CRowCollector& rows) {
      if (rows.Deliveries().size() == 1) during = StoreFilesIn(c.expectedFolder);
      return 1;
    });
    int32_t result = 0;
    {
      CHostFile host(png.Path());
      CInspectedRecord record(host.Get());
      ASSERT_NE(record.Get(), nullptr);
      _llseek(host.Get(), 0, 0);
      result =
          ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback());
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(collector.Deliveries().size(), 7u * kHeight);
    EXPECT_TRUE(collector.Complete(ROWCH_COLOR));
    ASSERT_EQ(during.size(), before.size() + 1);
    for (const std::wstring& name : during) {
      if (std::find(before.begin(), before.end(), name) == before.end()) {
        EXPECT_TRUE(IsStoreFileName(name));
      }
    }
    EXPECT_EQ(StoreFilesIn(c.expectedFolder), before);
  }
}

}  // namespace
