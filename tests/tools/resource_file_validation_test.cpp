// Hostile compiled resource files: LoadLibraryExA refuses them cleanly, and
// damaged dialog records do not decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/resource_format.h"
#include "platform/posix/resources.h"
#include "platform/posix/resources_dialog.h"
#include "platform/win32.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Reads the whole file unchanged. A file that cannot be opened gives an empty vector, which SetUp
// turns into a failure through its size check.
Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Overwrites four bytes in little-endian order, whatever the host's own order: 0x12345678 becomes
// 78 56 34 12. The bytes must exist already, because nothing is appended.
void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

class ResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and pattern holds the real
    // directory name afterwards.
    std::string pattern = (fs::temp_directory_path() / "fio-res-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    valid_ = ReadFile(PNG32_RES_PATH);
    // The tests patch header fields by offset, which needs at least a full header to be there.
    ASSERT_GT(valid_.size(), fio::res::kHeaderSize);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Uses one file name for all calls and truncates it, so a shorter file keeps no tail of the
  // previous one. The stream is a temporary that closes at the end of the statement, so the bytes
  // are written out before the path is returned.
  std::string Write(const Bytes& bytes) {
    std::string path = (dir_ / "module.res").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Loads bytes as a data module; true when it loaded (and frees it again).
  bool Loads(const Bytes& bytes) {
    std::string path = Write(bytes);
    // Clears the error left by an earlier load; otherwise a refusal that set no code could pass on
    // the old one.
    SetLastError(0);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
      return false;
    }
    EXPECT_TRUE(FreeLibrary(module));
    return true;
  }

  // Position in the file of a field of the given entry: the header, then the entries before it,
  // then the field's own offset.
  size_t EntryField(size_t entry, size_t field) const {
    return fio::res::kHeaderSize + entry * fio::res::kEntrySize + field;
  }

  fs::path dir_;
  Bytes valid_;
};

TEST_F(ResourceFiles, ValidFileLoads) { EXPECT_TRUE(Loads(valid_)); }

// Cuts the file at each length from 0 to one byte short of the whole, so headers, entries and data
// are all split somewhere.
TEST_F(ResourceFiles, EveryTruncationIsRefused) {
  for (size_t size = 0; size < valid_.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(Loads(Bytes(valid_.begin(), valid_.begin() + static_cast<long>(size))));
  }
}

TEST_F(ResourceFiles, DamagedHeadersAndEntries) {
  const uint32_t fileSize = static_cast<uint32_t>(valid_.size());
  struct Edit {
    size_t at;
    uint32_t value;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    bool loads;
  };
  const size_t offset0 = EntryField(0, fio::res::kEntryOffset);
  const size_t size0 = EntryField(0, fio::res::kEntryDataSize);
  // For the count case, (fileSize - 12) / 16 entries still fit, so with 108 bytes 6 fit and 7 are
  // refused. Offset fileSize - 1 with size 2 ends one byte too far although the offset itself is
  // inside. The 0xFFFFFFFF values must be refused even though adding offset and size in 32 bits
  // could wrap to a small number. An empty entry exactly at the end loads, as it covers no bytes.
  const Case cases[] = {
      {"magic", {{0, 0x524F4946 ^ 1}}, false},
      {"version", {{fio::res::kHeaderVersion, 2}}, false},
      {"huge count", {{fio::res::kHeaderEntryCount, 0xFFFFFFFF}}, false},
      {"count past the end", {{fio::res::kHeaderEntryCount, (fileSize - 12) / 16 + 1}}, false},
      {"offset past the end", {{offset0, fileSize + 1}}, false},
      {"largest offset", {{offset0, 0xFFFFFFFF}}, false},
      {"largest size", {{size0, 0xFFFFFFFF}}, false},
      {"offset and size past the end", {{offset0, fileSize - 1}, {size0, 2}}, false},
      {"empty entry at the very end", {{offset0, fileSize}, {size0, 0}}, true},
      {"no entries", {{fio::res::kHeaderEntryCount, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the valid file each time, so the edits of one case do not carry into the next.
    Bytes bytes = valid_;
    for (const Edit& edit : c.edits) PutU32(bytes, edit.at, edit.value);
    EXPECT_EQ(Loads(bytes), c.loads);
  }
}

TEST_F(ResourceFiles, SizeLimit) {
  const uint32_t limit = 16 * 1024 * 1024;
  // The limit is inclusive: 16777216 bytes load and 16777217 do not. Both files are otherwise well
  // formed, with the entry's size fitted to the file, so the length alone decides.
  for (uint32_t size : {limit, limit + 1}) {
    SCOPED_TRACE(size);
    // One string entry whose data fills the rest of the file.
    Bytes header(fio::res::kHeaderSize + fio::res::kEntrySize, 0);
    std::memcpy(header.data(), fio::res::kMagic, 4);
    header[fio::res::kHeaderVersion] = fio::res::kFormatVersion;
    PutU32(header, fio::res::kHeaderEntryCount, 1);
    header[fio::res::kHeaderSize + fio::res::kEntryType] = fio::res::RES_STRING;
    header[fio::res::kHeaderSize + fio::res::kEntryId] = 7;
    PutU32(header, EntryField(0, fio::res::kEntryOffset), static_cast<uint32_t>(header.size()));
    PutU32(header, EntryField(0, fio::res::kEntryDataSize),
           size - static_cast<uint32_t>(header.size()));
    std::string path = Write(header);
    // Extends the file with zero bytes on disk, so the data need not be built in memory.
    fs::resize_file(path, size);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(module != nullptr, size == limit);
    if (module != nullptr) FreeLibrary(module);
  }
}

// Tells two failures apart: a path that exists but is a directory counts as a bad format, a path
// that does not exist as a module not found.
TEST_F(ResourceFiles, NotAFile) {
  EXPECT_EQ(LoadLibraryExA(dir_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  std::string missing = (dir_ / "missing.res").string();
  EXPECT_EQ(LoadLibraryExA(missing.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(DialogRecords, DamagedRecordsDoNotDecode) {
  HMODULE module = LoadLibraryExA(FEATURES_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  SIZE_T size = 0;
  const auto* record = static_cast<const unsigned char*>(FioFindDialogTemplate(module, 200, &size));
  ASSERT_NE(record, nullptr);
  // Copies the record while the module is loaded, since the pointer leads into the module's memory
  // and must not be used after FreeLibrary.
  Bytes bytes(record, record + size);
  FreeLibrary(module);

  ASSERT_TRUE(fio::res::DecodeDialogTemplate(bytes.data(), bytes.size()).has_value());
  // The complete record decoded just above, so a prefix that fails does so because of its missing
  // bytes.
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
    EXPECT_FALSE(fio::res::DecodeDialogTemplate(prefix.data(), prefix.size()).has_value());
  }
  Bytes longer = bytes;
  // The record has to be used up exactly: a single byte left over is refused too.
  longer.push_back(0);
  EXPECT_FALSE(fio::res::DecodeDialogTemplate(longer.data(), longer.size()).has_value());
  EXPECT_FALSE(fio::res::DecodeDialogTemplate(nullptr, 0).has_value());
}

}  // namespace
