// WinHelpA: every request is recorded; asking for help from a file that does
// not exist says so in one line on standard error, quitting never does.
#include <string>

#include "../scoped_environment.h"
#include "window_test_support.h"

namespace window_test {
namespace {

using fiowin_test::ScopedTempDir;

// Works from an empty temporary directory, so that a bare help file name resolves to a place whose
// contents the test controls.
class HelpTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    char current[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof current, current), 0u);
    // Saved before the change, as TearDown needs it to go back. The current directory belongs to
    // the whole process, and later tests must not inherit a temporary one.
    saved_ = current;
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved_.c_str());
    WindowTest::TearDown();
  }
  ScopedTempDir dir_;
  std::string saved_;
};

// The part from ">" on names a help window, not the file: the record keeps the name as it was
// passed, while the path and the message leave that part out.
TEST_F(HelpTest, RequestsAreRecordedAndAMissingFileIsNamedOnce) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(WinHelpA(window, "FIO.HLP>d", HELP_CONTEXT, 1213));
  EXPECT_TRUE(WinHelpA(window, "FIO.HLP>d", HELP_QUIT, 0));
  std::string errors = testing::internal::GetCapturedStderr();
  std::string path = dir_ / "FIO.HLP";
  // Comparing the whole output also proves that HELP_QUIT printed nothing, although it named the
  // same missing file.
  EXPECT_EQ(errors, "help: cannot open the help file " + path + " (context 1213 was asked for)\n");

  ASSERT_EQ(FioHelpRequestCount(), 2);
  FioHelpRequest shown{};
  FioHelpRequest quit{};
  ASSERT_TRUE(FioGetHelpRequest(0, &shown));
  ASSERT_TRUE(FioGetHelpRequest(1, &quit));
  // Requests count from 0, so with two recorded, 2 is the first index past the end.
  EXPECT_FALSE(FioGetHelpRequest(2, &quit));
  EXPECT_FALSE(FioGetHelpRequest(-1, &quit));
  EXPECT_EQ(shown.window, window);
  EXPECT_STREQ(shown.file, "FIO.HLP>d");
  EXPECT_EQ(shown.path, path);
  EXPECT_EQ(shown.command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(shown.data, 1213u);
  EXPECT_FALSE(shown.fileFound);
  EXPECT_EQ(quit.command, static_cast<UINT>(HELP_QUIT));
  EXPECT_EQ(quit.data, 0u);
  FioClearHelpRequests();
  EXPECT_EQ(FioHelpRequestCount(), 0);
}

// Only the file's existence matters here, as its contents are not a real help file.
TEST_F(HelpTest, AnExistingFileIsFoundQuietly) {
  fiowin_test::WriteAll(dir_ / "FIO.HLP", "help");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(WinHelpA(nullptr, "FIO.HLP", HELP_CONTEXT, 7));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  FioHelpRequest request{};
  ASSERT_TRUE(FioGetHelpRequest(0, &request));
  EXPECT_TRUE(request.fileFound);
}

// A null file name fails for a request that has to show something, but quitting needs no file.
TEST_F(HelpTest, ShowingHelpNeedsAFile) {
  EXPECT_FALSE(WinHelpA(nullptr, nullptr, HELP_CONTEXT, 1));
  EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
}

}  // namespace
}  // namespace window_test
