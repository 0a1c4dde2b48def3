// A host process that already has the compiler's shared runtime loaded (another
// plug-in built with it, or the host itself): the module's start-up registers
// its unwind tables there, yet the module's exceptions must still be caught by
// the module, and never end the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/exports.h"
#include "platform/win32.h"
#include "support/host_file.h"
#include "support/temp_directory.h"

namespace {

TEST(SharedUnwinderTest, TheModuleCatchesItsOwnExceptionsBesideTheCompilersRuntimeDll) {
  HMODULE runtime = LoadLibraryA(FIO_SHARED_UNWINDER_PATH);
  ASSERT_NE(runtime, nullptr);
  ASSERT_NE(GetProcAddress(runtime, "__register_frame_info"), nullptr);

  const std::filesystem::path dir = fio_test::MakeTempDirectory();
  ASSERT_FALSE(dir.empty());
  // Ends inside its header: inspection fails by an exception inside the module.
  const std::string truncated = (dir / "truncated.png").string();
  std::ofstream(truncated, std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 20);
  const struct {
    std::string path;
    bool readable;
  } cases[] = {{truncated, false}, {FIO_PNGSUITE_DIR "/basn0g08.png", true}};
  // Twice: the second load registers again what the first unload gave back.
  for (int load = 0; load < 2; ++load) {
    HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto getFileData = reinterpret_cast<decltype(&tfDLLGetFileData)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "tfDLLGetFileData")));
    ASSERT_NE(getFileData, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      CHostFile file(c.path);
      ASSERT_TRUE(file.IsOpen());
      const int32_t record = getFileData(file.Get(), 0, 0, 0);
      EXPECT_EQ(record != 0, c.readable);
      if (record != 0) GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(record)));
    }
    EXPECT_TRUE(FreeLibrary(module));
  }
  FreeLibrary(runtime);
  std::filesystem::remove_all(dir);
}

}  // namespace
