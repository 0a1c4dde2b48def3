// The screen, its work area and its one monitor, and the system's version.
// The screen is $FIO_SCREEN ("1024x768" by default); the work area is
// $FIO_WORK_AREA ("left,top,right,bottom"), by default the screen without a
// task bar of kTaskBarHeight pixels along its bottom. GetVersion reports
// $FIO_WINDOWS_VERSION ("major.minor", by default 6.2). A setting that does
// not parse, or a work area outside the screen, counts as unset.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "window.h"

namespace fiowin {
namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr int kTaskBarHeight = 30;
constexpr int kMaxScreenSize = 16384;
constexpr int kCaptionHeight = 18;
constexpr int kDialogFrame = 3;
constexpr DWORD kDefaultVersion = 6 | (2 << 8) | (9200u << 16);

// The one monitor's handle.
HMONITOR const kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));

// Decimal numbers of 1 to 5 digits separated by separator; nullopt otherwise.
std::optional<std::vector<int>> ParseNumbers(const char* setting, char separator, size_t count) {
  if (setting == nullptr) return std::nullopt;
  std::vector<int> numbers;
  std::string_view text = setting;
  for (;;) {
    size_t end = text.find(separator);
    std::string_view part = text.substr(0, end);
    if (part.empty() || part.size() > 5 || numbers.size() == count) return std::nullopt;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    numbers.push_back(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

struct ScreenSize {
  int width;
  int height;
};

ScreenSize Screen() {
  std::optional<std::vector<int>> size = ParseNumbers(std::getenv("FIO_SCREEN"), 'x', 2);
  if (size && (*size)[0] > 0 && (*size)[1] > 0 && (*size)[0] <= kMaxScreenSize &&
      (*size)[1] <= kMaxScreenSize) {
    return {(*size)[0], (*size)[1]};
  }
  return {kDefaultWidth, kDefaultHeight};
}

RECT WorkArea() {
  ScreenSize screen = Screen();
  std::optional<std::vector<int>> area = ParseNumbers(std::getenv("FIO_WORK_AREA"), ',', 4);
  if (area) {
    RECT rect{(*area)[0], (*area)[1], (*area)[2], (*area)[3]};
    if (rect.left < rect.right && rect.top < rect.bottom && rect.right <= screen.width &&
        rect.bottom <= screen.height) {
      return rect;
    }
  }
  return RECT{0, 0, screen.width, std::max(1, screen.height - kTaskBarHeight)};
}

}  // namespace
}  // namespace fiowin

extern "C" {

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return fiowin::Screen().width;
    case SM_CYSCREEN:
      return fiowin::Screen().height;
    case SM_CYCAPTION:
      return fiowin::kCaptionHeight;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return fiowin::kDialogFrame;
  }
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT /*uiParam*/, LPVOID pvParam, UINT /*winIni*/) {
  if (action != SPI_GETWORKAREA || pvParam == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(pvParam) = fiowin::WorkArea();
  return TRUE;
}

// Every window is on the one monitor; with MONITOR_DEFAULTTONULL a window that
// does not exist is on none.
HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONULL && !IsWindow(window)) return nullptr;
  return fiowin::kPrimaryMonitor;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != fiowin::kPrimaryMonitor || info == nullptr || info->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fiowin::ScreenSize screen = fiowin::Screen();
  info->rcMonitor = RECT{0, 0, screen.width, screen.height};
  info->rcWork = fiowin::WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

DWORD GetVersion(void) {
  std::optional<std::vector<int>> version =
      fiowin::ParseNumbers(std::getenv("FIO_WINDOWS_VERSION"), '.', 2);
  if (!version || (*version)[0] > 255 || (*version)[1] > 255) return fiowin::kDefaultVersion;
  return static_cast<DWORD>((*version)[0]) | (static_cast<DWORD>((*version)[1]) << 8);
}

}  // extern "C"
