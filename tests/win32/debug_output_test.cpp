// The line the module sends to the system's debug output when it writes a
// file, as a debugger sees it: the debug-print exception that
// OutputDebugStringA raises, caught here by a vectored handler.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "records/host_data_type.h"
#include "support/loaded_module.h"
#include "write_harness.h"

namespace {

std::vector<std::string>* debugLines = nullptr;

LONG CALLBACK CollectDebugOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2 ||
      debugLines == nullptr) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The parameters are the text's length with its terminator, and its address.
  const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  const size_t length = record->ExceptionInformation[0];
  debugLines->emplace_back(text, length > 0 ? length - 1 : 0);
  return EXCEPTION_CONTINUE_EXECUTION;
}

std::string SettingsFilePath() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  return std::string(windows) + "\\Tamso32.INI";
}

TEST(DebugOutputTest, WritingAFileSaysWhichCompressionItChose) {
  const struct {
    const char* speed;
    const char* line;
  } cases[] = {{"0", "****Space \n"}, {"1", "****Speed \n"}};
  PVOID handler = AddVectoredExceptionHandler(1, CollectDebugOutput);
  ASSERT_NE(handler, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    std::ofstream(SettingsFilePath()) << "[PNG]\nSpeed=" << c.speed << "\n";
    std::vector<std::string> lines;
    {
      CLoadedModule module;
      const HostImage image = MakeHostImage(HDT_GRAY8, 5, 4, false);
      CHostRecord record(image);
      CRowSupplier supplier(image);
      CWriteTarget target;
      HFILE file = _lcreat(target.Path().c_str(), 0);
      ASSERT_NE(file, HFILE_ERROR);
      debugLines = &lines;
      EXPECT_EQ(module.fileWrite(file, ValueFromGlobal(record.Handle()), supplier.Context(),
                                 CRowSupplier::Callback()),
                1);
      debugLines = nullptr;
      _lclose(file);
    }
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  RemoveVectoredExceptionHandler(handler);
  DeleteFileA(SettingsFilePath().c_str());
}

}  // namespace
