// PNG32.fio loaded the way the host loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "framework/exceptions.h"
#include "records/host_records.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// The names as GetProcAddress must find them, undecorated. The last one comes from a macro shared
// with the build of the exports.
const char* const kExportNames[] = {
    "tfDLLGetFileFmtNum",     "tfDLLGetFormatInfo",   "tfDLLGetFileData",
    "tfDLLShowDlgFormatInfo", "tfDLLShowDlgFileData", "tfDLLShowDlgOpenOption",
    "tfDLLShowDlgSaveOption", "tfDLLFileRead",        "tfDLLFileWrite",
    "tfDLLFileReadVector",    "tfDLLFileWriteVector", "tfDLLGetOffsetTable",
    "tfDLLGetPreviewImage",   FIO_ESCAPE_EXPORT_NAME,
};

class ModuleTest : public ::testing::Test {
 protected:
  // Has to run before Load: the module reads its settings while it is being attached, so the
  // directory and the environment must be ready by then.
  void SetUp() override {
    dir_ = fio_test::MakeTempDirectory();
    ASSERT_FALSE(dir_.empty());
#ifdef _WIN32
    // The system's own Windows directory, in the test run's throwaway prefix.
    char windows[MAX_PATH];
    ASSERT_NE(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    windowsDir_ = windows;
#else
    windowsDir_ = dir_ / "windows";
    fs::create_directory(windowsDir_);
    fio_test::SetEnvironment("FIO_WINDIR", windowsDir_.string().c_str());
    fio_test::UnsetEnvironment("FIO_DISPLAY_DPI");
#endif
    // A settings file left from an earlier run would spoil the test that expects the defaults.
    // Removing a file that does not exist is no error.
    fs::remove(windowsDir_ / "Tamso32.INI");
  }
  void TearDown() override {
    // Unloading comes first because the module writes Tamso32.INI when it is detached. Removing
    // the file before that would leave a new one behind.
    if (module_) FreeLibrary(module_);
    fs::remove(windowsDir_ / "Tamso32.INI");
#ifndef _WIN32
    fio_test::UnsetEnvironment("FIO_WINDIR");
#endif
    fs::remove_all(dir_);
  }

  void Load(const fs::path& path = FIO_MODULE_PATH) {
    module_ = LoadLibraryA(path.string().c_str());
    ASSERT_NE(module_, nullptr) << path;
  }
  void Unload() {
    ASSERT_TRUE(FreeLibrary(module_));
    // Keeps TearDown from freeing the same module again.
    module_ = nullptr;
  }
  // F is given as decltype(&tfDLL...), which ties the call to the declaration in exports.h. The
  // cast itself checks nothing, so name and type must belong together.
  template <class F>
  F Export(const char* name) {
    // Through the generic function type, as an export's own type is unknown to the loader.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  // A copy of the module in a directory of its own.
  fs::path CopyModule(const char* subdir) {
    // A directory for each copy lets a test decide which PNGRES.DLL, if any, lies beside the
    // module, without touching the built one.
    const fs::path target = dir_ / subdir;
    fs::create_directories(target);
    fs::copy_file(FIO_MODULE_PATH, target / "PNG32.fio");
    return target / "PNG32.fio";
  }

  std::string FormatName() {
    auto getFormatInfo = Export<decltype(&tfDLLGetFormatInfo)>("tfDLLGetFormatInfo");
    HGLOBAL block = GlobalFromValue(getFormatInfo());
    std::string name;
    {
      // The inner scope ends the lock before the block is freed below.
      CLockedBlock locked(block);
      char text[48];
      locked.View().GetText<FormatInfo::FormatName>(text, sizeof text);
      name = text;
    }
    GlobalFree(block);
    return name;
  }

  std::string SettingsValue(const char* key) {
    char buffer[300];
    // The default "<absent>" tells a missing key from one that is present with an empty value, as
    // Description is by default.
    GetPrivateProfileStringA("PNG", key, "<absent>", buffer, sizeof buffer, "Tamso32.INI");
    return buffer;
  }

  fs::path dir_;
  fs::path windowsDir_;
  HMODULE module_ = nullptr;
};

TEST_F(ModuleTest, ExportsAllFourteenEntries) {
  Load();
  for (const char* name : kExportNames) EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  // An internal function must not show up among the exports.
  EXPECT_EQ(GetProcAddress(module_, "GetPngFileData"), nullptr);
}

TEST_F(ModuleTest, UnsupportedOperationsGiveTheBaseAnswers) {
  Load();
  EXPECT_EQ(Export<decltype(&tfDLLGetFileFmtNum)>("tfDLLGetFileFmtNum")(), 1);
  // Asked a second time to show that the answer does not change between calls.
  EXPECT_EQ(Export<decltype(&tfDLLGetFileFmtNum)>("tfDLLGetFileFmtNum")(), 1);
  EXPECT_EQ(Export<decltype(&tfDLLShowDlgFormatInfo)>("tfDLLShowDlgFormatInfo")(1, 2, 3), 0);
  EXPECT_EQ(Export<decltype(&tfDLLShowDlgOpenOption)>("tfDLLShowDlgOpenOption")(1, 2, 3, 4, 5), -1);
  EXPECT_EQ(Export<decltype(&tfDLLFileReadVector)>("tfDLLFileReadVector")(1, 2, 3, 4, 5, 6, 7), 0);
  EXPECT_EQ(Export<decltype(&tfDLLFileWriteVector)>("tfDLLFileWriteVector")(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(Export<decltype(&tfDLLGetOffsetTable)>("tfDLLGetOffsetTable")(1, 2), 0);
  EXPECT_EQ(Export<decltype(&tfDLLGetPreviewImage)>("tfDLLGetPreviewImage")(1, 2), 0);
}

TEST_F(ModuleTest, FormatInfoBlocksAreNewEachTimeWithExactlyTheFormatsValues) {
  Load();
  auto getFormatInfo = Export<decltype(&tfDLLGetFormatInfo)>("tfDLLGetFormatInfo");
  HGLOBAL first = GlobalFromValue(getFormatInfo());
  // Taken while the first block is still allocated. Had that been freed, the system could hand out
  // the same handle again and the comparison below would mean nothing.
  HGLOBAL second = GlobalFromValue(getFormatInfo());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(GlobalSize(first), FormatInfo::kSize);
  EXPECT_EQ(GlobalFlags(first) & GMEM_LOCKCOUNT, 0u);

  // Starts out as zeros, so each byte not set below is required to be zero in the module's block
  // too.
  std::vector<BYTE> expected(FormatInfo::kSize, 0);
  CRecordView view(expected.data(), expected.size());
  view.Set<FormatInfo::InfoVersion>(303);
  view.Set<FormatInfo::InfoVersion2>(303);
  view.Set<FormatInfo::PresetLong4>(1);
  view.Set<FormatInfo::PresetLong8>(1);
  view.Set<FormatInfo::PresetLong16>(1);
  // Four bytes, so the terminating zero is included.
  std::memcpy(&expected[28], "PNG", 4);
  // The text has 25 characters and fills bytes 32 to 56; its terminator is the zero already in the
  // vector.
  std::memcpy(&expected[32], "Portable Network Graphics", 25);
  view.Set<FormatInfo::PresetLong80>(1);
  view.Set<FormatInfo::PresetWord92>(40);
  for (HGLOBAL block : {first, second}) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    for (SIZE_T i = 0; i < FormatInfo::kSize; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

TEST_F(ModuleTest, WithoutSettingsFileUnloadingWritesTheDefaults) {
  Load();
  // The defaults are written on unloading, so the values can be checked only after this.
  Unload();
  const struct {
    const char* key;
    const char* value;
  } expected[] = {{"Interlace", "0"}, {"Description", ""}, {"Speed", "0"},
                  {"BkgndRed", "0"},  {"BkgndGreen", "0"}, {"BkgndBlue", "0"}};
  for (const auto& e : expected) EXPECT_EQ(SettingsValue(e.key), e.value) << e.key;
}

TEST_F(ModuleTest, SettingsLoadedAtAttachAreSavedAtDetach) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // module loads.
  std::ofstream(windowsDir_ / "Tamso32.INI")
      << "[Other]\nKey=1\n[PNG]\nInterlace=1\nSpeed=-1\nBkgndRed=300\nDescription=Kept\n";
  Load();
  Unload();
  EXPECT_EQ(SettingsValue("Interlace"), "1");
  EXPECT_EQ(SettingsValue("Speed"), "-1");
  // Unchanged keys stay as written; the keys the file lacked get their defaults.
  EXPECT_EQ(SettingsValue("BkgndRed"), "300");
  EXPECT_EQ(SettingsValue("BkgndGreen"), "0");
  EXPECT_EQ(SettingsValue("Description"), "Kept");
  char other[8];
  // A section of another module must come through the save unharmed.
  GetPrivateProfileStringA("Other", "Key", "", other, sizeof other, "Tamso32.INI");
  EXPECT_STREQ(other, "1");
}

TEST_F(ModuleTest, AResourceModuleBesideTheModuleSuppliesItsTexts) {
  const fs::path module = CopyModule("with");
  // Must be in place before Load and FormatName, which then has to return the text of this
  // resource module instead of the built-in one.
  fs::copy_file(FIO_TEST_PNGRES, module.parent_path() / "PNGRES.DLL");
  Load(module);
  EXPECT_EQ(FormatName(), "Resource Module Format Name");
}

TEST_F(ModuleTest, AResourceModuleInTheCurrentDirectoryIsIgnored) {
  const fs::path module = CopyModule("without");
  fs::create_directory(dir_ / "cwd");
  fs::copy_file(FIO_TEST_PNGRES, dir_ / "cwd" / "PNGRES.DLL");
  const fs::path previous = fs::current_path();
  // The current directory stays changed during both the loading and the query, so a lookup at
  // either moment would be noticed.
  fs::current_path(dir_ / "cwd");
  Load(module);
  // Kept in a string so that the previous directory is restored before the comparison.
  const std::string name = FormatName();
  fs::current_path(previous);
  EXPECT_EQ(name, "Portable Network Graphics");
}

TEST_F(ModuleTest, AnUnreadableResourceModuleLeavesTheOwnResourcesInUse) {
  const fs::path module = CopyModule("broken");
  // Begins with the "MZ" of an executable but has no valid header after it, so a check of the
  // first two bytes alone would accept it.
  std::ofstream(module.parent_path() / "PNGRES.DLL") << "MZ not a resource file";
  Load(module);
  EXPECT_EQ(FormatName(), "Portable Network Graphics");
}

}  // namespace
