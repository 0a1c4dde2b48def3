// The screen, its work area, its monitor and the system's version, from the
// environment or their defaults.
#include <string>

#include "../scoped_environment.h"
#include "window_test_support.h"

namespace window_test {
namespace {

using fiowin_test::ScopedEnv;

// A setting is taken whole or not at all: "0x600" has a usable height, yet both sides fall back to
// 1024x768.
TEST(Screen, SizeComesFromFioScreenOrTheDefault) {
  struct Case {
    const char* setting;
    int width, height;
  };
  const Case cases[] = {
      {nullptr, 1024, 768}, {"800x600", 800, 600},    {"1x1", 1, 1},      {"0x600", 1024, 768},
      {"800", 1024, 768},   {"800x600x2", 1024, 768}, {"axb", 1024, 768}, {"99999x600", 1024, 768},
      {"", 1024, 768},      {"800x", 1024, 768},
  };
  for (const Case& c : cases) {
    // A null setting stands for an unset variable. The cases share one process, so the size has to
    // follow the environment at each call and cannot be remembered from the first.
    ScopedEnv screen("FIO_SCREEN", c.setting);
    std::string what = c.setting == nullptr ? "unset" : c.setting;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width) << what;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height) << what;
  }
}

// The area is given as left, top, right and bottom. By default it is the screen less 30 pixels at
// the bottom, so 600 gives 570 and 768 gives 738. A setting that is malformed, empty or larger
// than the screen is replaced by that default, not clipped.
TEST(Screen, WorkAreaComesFromFioWorkAreaWithinTheScreen) {
  struct Case {
    const char* screen;
    const char* area;
    RECT expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, {0, 0, 1024, 738}},
      {"800x600", nullptr, {0, 0, 800, 570}},
      {"800x600", "0,30,800,600", {0, 30, 800, 600}},
      {"800x600", "10,20,790,580", {10, 20, 790, 580}},
      {"800x600", "0,0,801,600", {0, 0, 800, 570}},    // beyond the screen
      {"800x600", "100,0,100,600", {0, 0, 800, 570}},  // empty
      {"800x600", "0,0,800", {0, 0, 800, 570}},
  };
  for (const Case& c : cases) {
    ScopedEnv screen("FIO_SCREEN", c.screen);
    ScopedEnv area("FIO_WORK_AREA", c.area);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    std::string what = c.area == nullptr ? "unset" : c.area;
    EXPECT_EQ(work.left, c.expected.left) << what;
    EXPECT_EQ(work.top, c.expected.top) << what;
    EXPECT_EQ(work.right, c.expected.right) << what;
    EXPECT_EQ(work.bottom, c.expected.bottom) << what;
  }
  // Without a rectangle to fill, or with an action that is not known, the call fails.
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, nullptr, 0));
}

// No window is on any monitor, so the flag decides: one asks for the primary monitor, the other
// accepts none.
TEST(Screen, TheOneMonitorHasTheScreenAndItsWorkArea) {
  ScopedEnv screen("FIO_SCREEN", "640x480");
  ScopedEnv area("FIO_WORK_AREA", "0,0,640,450");
  HMONITOR monitor = MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
  EXPECT_EQ(info.rcMonitor.right, 640);
  EXPECT_EQ(info.rcMonitor.bottom, 480);
  EXPECT_EQ(info.rcWork.bottom, 450);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  // The caller states the structure's size in cbSize, and a size too small for MONITORINFO is
  // refused.
  info.cbSize = 4;
  EXPECT_FALSE(GetMonitorInfoA(monitor, &info));
  EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
}

TEST(Version, ComesFromFioWindowsVersionOrTheDefault) {
  struct Case {
    const char* setting;
    int major, minor;
  };
  const Case cases[] = {
      {nullptr, 6, 2}, {"4.0", 4, 0}, {"3.51", 3, 51}, {"10.0", 10, 0},
      {"4", 6, 2},     {"x.y", 6, 2}, {"256.0", 6, 2}, {"", 6, 2},
  };
  for (const Case& c : cases) {
    ScopedEnv version("FIO_WINDOWS_VERSION", c.setting);
    DWORD value = GetVersion();
    std::string what = c.setting == nullptr ? "unset" : c.setting;
    EXPECT_EQ(LOBYTE(LOWORD(value)), c.major) << what;
    EXPECT_EQ(HIBYTE(LOWORD(value)), c.minor) << what;
  }
}

}  // namespace
}  // namespace window_test
