// The module in a folder whose name the ANSI code page cannot hold, loaded by a
// Unicode host: it still finds the PNGRES.DLL beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/exports.h"
#include "platform/win32.h"
#include "records/host_records.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Cyrillic and Devanagari: no ANSI code page has both, most have neither.
const wchar_t kFolderName[] =
    L"\u0424\u0438\u043B\u044C\u0442\u0440\u044B \u092B\u093C\u093F\u0932\u094D\u091F\u0930";

// WC_NO_BEST_FIT_CHARS keeps a lookalike letter from passing as a match, so each character without
// an exact equivalent sets usedDefault. A failed conversion returns length 0 and also counts as
// not held.
bool AnsiCodePageHolds(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  char converted[256];
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, converted,
                                         sizeof converted, nullptr, &usedDefault);
  return length > 0 && !usedDefault;
}

// Asks the loaded module for its format record and returns the name in it. Failures come back as
// bracketed markers, so the caller's comparison shows which step went wrong.
std::string FormatNameOf(HMODULE module) {
  auto getFormatInfo = reinterpret_cast<decltype(&tfDLLGetFormatInfo)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "tfDLLGetFormatInfo")));
  if (getFormatInfo == nullptr) return "<no export>";
  HGLOBAL block = GlobalFromValue(getFormatInfo());
  std::string name = "<no record>";
  {
    // The inner scope ends the life of locked before GlobalFree releases the block, which this
    // function has to free.
    CLockedBlock locked(block);
    char text[48];
    if (locked.IsLocked()) {
      locked.View().GetText<FormatInfo::FormatName>(text, sizeof text);
      name = text;
    }
  }
  GlobalFree(block);
  return name;
}

TEST(ResourceModulePathTest, TheModuleInAFolderOutsideTheCodePageFindsItsResourceModule) {
  // If the code page could hold the name, the test would pass without proving anything.
  ASSERT_FALSE(AnsiCodePageHolds(kFolderName)) << "the folder name does not show the case";
  const fs::path base = fio_test::MakeTempDirectory();
  ASSERT_FALSE(base.empty());
  // The second case shows the name given without PNGRES.DLL, so the first name can only come from
  // the copied file.
  const struct {
    const wchar_t* subfolder;
    bool withResourceModule;
    const char* formatName;
  } cases[] = {{L"with", true, "Resource Module Format Name"},
               {L"without", false, "Portable Network Graphics"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formatName);
    const fs::path folder = base / kFolderName / c.subfolder;
    fs::create_directories(folder);
    fs::copy_file(FIO_MODULE_PATH, folder / L"PNG32.fio");
    if (c.withResourceModule) fs::copy_file(FIO_TEST_PNGRES, folder / L"PNGRES.DLL");
    HMODULE module = LoadLibraryW((folder / L"PNG32.fio").c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FormatNameOf(module), c.formatName);
    // Unloading must come before remove_all, as Windows does not delete a DLL that is still
    // loaded.
    EXPECT_TRUE(FreeLibrary(module));
  }
  fs::remove_all(base);
}

}  // namespace
