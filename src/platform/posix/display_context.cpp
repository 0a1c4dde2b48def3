// The display information context: its pixels per inch come from
// $FIO_DISPLAY_DPI, "96" for both directions or "96x120" for x and y. Unset or
// invalid, there is no display to ask and the context cannot be created.
#include <strings.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "../win32.h"
#include "handle_table.h"

namespace fiowin {
namespace {

constexpr int kMaxPixelsPerInch = 10000;

class DisplayContext : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kDeviceContext;

  DisplayContext(int x, int y) : pixelsPerInchX(x), pixelsPerInchY(y) {}

  const int pixelsPerInchX;
  const int pixelsPerInchY;
};

// A decimal number from 1 to kMaxPixelsPerInch, nothing else.
std::optional<int> ParsePixelsPerInch(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxPixelsPerInch) return std::nullopt;
  return value;
}

std::shared_ptr<DisplayContext> DisplayFromEnvironment() {
  const char* setting = std::getenv("FIO_DISPLAY_DPI");
  if (setting == nullptr) return nullptr;
  std::string_view text = setting;
  size_t separator = text.find('x');
  std::optional<int> x = ParsePixelsPerInch(text.substr(0, separator));
  std::optional<int> y =
      separator == std::string_view::npos ? x : ParsePixelsPerInch(text.substr(separator + 1));
  if (!x || !y) return nullptr;
  return std::make_shared<DisplayContext>(*x, *y);
}

}  // namespace
}  // namespace fiowin

using fiowin::DisplayContext;

extern "C" {

HDC CreateICA(LPCSTR driver, LPCSTR /*device*/, LPCSTR /*port*/, const void* /*devmode*/) {
  if (driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::shared_ptr<DisplayContext> display = fiowin::DisplayFromEnvironment();
    if (display == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HDC dc = static_cast<HDC>(fiowin::AddHandle(std::move(display)));
    if (dc == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return dc;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int GetDeviceCaps(HDC dc, int index) {
  std::shared_ptr<DisplayContext> display = fiowin::FindHandle<DisplayContext>(dc);
  if (display == nullptr) return 0;
  if (index == LOGPIXELSX) return display->pixelsPerInchX;
  if (index == LOGPIXELSY) return display->pixelsPerInchY;
  return 0;
}

BOOL DeleteDC(HDC dc) {
  if (fiowin::RemoveHandle<DisplayContext>(dc) != nullptr) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // extern "C"
