// Windows of the headless window layer: one object per HWND in the handle
// table, with its class, styles, text, rectangle, relations, procedures, the
// state of the control it is, and the pixel surface it paints on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../win32.h"
#include "../handle_table.h"

namespace fiowin {

enum class WindowClass {
  kPlain,   // any other class name: a window with DefWindowProcA
  kDialog,  // the dialog class ("#32770")
  kButton,  // "Button"
  kEdit,    // "Edit"
  kStatic,  // "Static"
  kSwatch,  // the colour chooser's colour boxes
};

// An RGB pixel buffer: 0x00BBGGRR per pixel, as COLORREF. A side is at most
// kMaxSurfaceSide pixels, so that a template from a resource module cannot make
// one take more than 64 MiB; what lies beyond is cut off.
inline constexpr int kMaxSurfaceSide = 4096;
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  void Resize(int newWidth, int newHeight);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  COLORREF& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void Fill(RECT rect, COLORREF color);
};

// What a dialog window adds: its procedure, results and the dialog units.
struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  INT_PTR result = 0;
  bool ended = false;
  int defId = 0;  // DM_GETDEFID's id: the first default-style button, or DM_SETDEFID's
  int baseUnitX = 0;
  int baseUnitY = 0;
  int fontPoints = 8;  // the dialog font's size
};

struct Window : HandleObject {
  static constexpr HandleKind kKind = HandleKind::kWindow;

  HWND handle = nullptr;
  WindowClass windowClass = WindowClass::kPlain;
  std::string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::string text;
  RECT rect{};  // in the parent's client coordinates, or the screen's for a top-level window
  HWND parent = nullptr;       // a child's parent; NULL for a top-level window
  HWND owner = nullptr;        // a top-level window's owner
  std::vector<HWND> children;  // in creation (tab) order
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  bool dirty = true;
  bool destroyed = false;
  std::unique_ptr<DialogState> dialog;

  // Button state.
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  // Edit state.
  size_t limit = 30000;
  size_t selStart = 0;
  size_t selEnd = 0;
  // A colour box's colour.
  COLORREF color = 0;

  Surface surface;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
  DWORD ButtonType() const { return style & BS_TYPEMASK; }
};

std::shared_ptr<Window> FindWindowObject(HWND window);

// The frame and caption around a top-level window's client area.
struct NonClient {
  int frame = 0;
  int caption = 0;
};
NonClient NonClientOf(const Window& window);
int ClientWidth(const Window& window);
int ClientHeight(const Window& window);
// The top-left of window's client area in screen coordinates.
POINT ClientOriginOnScreen(const Window& window);

// The class of a class name: "Button", "Edit", "Static" and "#32770" as on
// Windows, kColorBoxClass for the colour chooser's boxes, anything else plain.
inline constexpr const char* kColorBoxClass = "FioColorBox";
WindowClass ClassFromName(LPCSTR name);

// Creates a window of a known class; the class procedure is set, no message is sent.
HWND CreateWindowObject(WindowClass windowClass, const std::string& className, DWORD style,
                        DWORD exStyle, const std::string& text, RECT rect, HWND parentOrOwner,
                        int id, HINSTANCE instance);

// Every live top-level window, oldest first.
std::vector<HWND> TopLevelWindows();

// Sends WM_PAINT to every visible window that waits for painting.
void PaintPendingWindows();

// Sends a notification as WM_COMMAND from control to its parent.
void NotifyParent(const Window& control, WORD code);

// The class procedures.
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace fiowin
