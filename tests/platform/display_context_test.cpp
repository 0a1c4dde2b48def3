/*
 * Checks the display context whose resolution comes from the environment variable FIO_DISPLAY_DPI.
 * CreateICA returns a context if the setting is valid and the driver is the display, GetDeviceCaps
 * reads the resolution from it, and DeleteDC ends it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ScopedEnv;

struct DpiCase {
  const char* setting;  // nullptr: unset
  int x;                // 0: no context
  int y;
};

TEST(DisplayContext, PixelsPerInchFromTheEnvironment) {
  // One number serves both axes, and a lower-case x separates two. Each must be plain decimal
  // digits from 1 to 10000: leading zeros pass, so 00120 is 120, while signs, spaces and exponents
  // make the whole setting invalid.
  const DpiCase cases[] = {
      {"96", 96, 96},      {"96x120", 96, 120}, {"1", 1, 1},   {"10000x1", 10000, 1},
      {"00120", 120, 120}, {nullptr, 0, 0},     {"", 0, 0},    {"0", 0, 0},
      {"10001", 0, 0},     {"96x0", 0, 0},      {"-96", 0, 0}, {"+96", 0, 0},
      {" 96", 0, 0},       {"96 ", 0, 0},       {"96x", 0, 0}, {"x96", 0, 0},
      {"96x120x3", 0, 0},  {"96X120", 0, 0},    {"1e2", 0, 0}, {"99999999999", 0, 0},
  };
  for (const DpiCase& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
    ScopedEnv env("FIO_DISPLAY_DPI", c.setting);
    HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(dc != nullptr, c.x != 0);
    if (dc == nullptr) continue;
    // The handle must fit in 32 bits even where pointers are 64 bits wide.
    EXPECT_LE(reinterpret_cast<uintptr_t>(dc), UINT32_MAX);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.x);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.y);
    EXPECT_EQ(GetDeviceCaps(dc, 0), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
}

TEST(DisplayContext, OnlyTheDisplayDriver) {
  ScopedEnv env("FIO_DISPLAY_DPI", "96");
  EXPECT_EQ(CreateICA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateICA(nullptr, nullptr, nullptr, nullptr), nullptr);
  // The driver name is compared without regard to case.
  HDC dc = CreateICA("display", nullptr, nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(DisplayContext, BadContextsFailCleanly) {
  ScopedEnv env("FIO_DISPLAY_DPI", "96");
  HDC deleted = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(DeleteDC(deleted));
  HGLOBAL memory = GlobalAlloc(GHND, 4);
  for (HDC bad : {HDC{nullptr}, deleted, reinterpret_cast<HDC>(memory)}) {
    EXPECT_EQ(GetDeviceCaps(bad, LOGPIXELSX), 0);
    // A marker value, so that ERROR_INVALID_HANDLE must come from this DeleteDC call and not from
    // an earlier pass.
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(DeleteDC(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // GlobalFree returns null on success, which shows that the refused DeleteDC left the memory
  // block alone.
  EXPECT_EQ(GlobalFree(memory), nullptr);
}

}  // namespace
