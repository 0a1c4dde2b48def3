// Windows: creation and destruction, messages, window longs and subclassing,
// texts, states, relations and focus.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "window.h"

namespace fiowin {
namespace {

// Keeps the state of every window and carries messages between them. Creation puts an object in
// the handle table and links its handle into the parent's children or into topLevel; destruction
// unlinks it and tears down its subtree. SendMessageA calls the window's current procedure
// directly, so a handler may create, destroy or refocus windows before the call returns; loops
// here therefore walk copies and look handles up again. State changes only set the dirty flag, and
// PaintPendingWindows later turns it into WM_PAINT.
HWND focusWindow = nullptr;
// In creation order. A destroyed window's handle stays here until TopLevelWindows drops it, so
// read the list through that function.
std::vector<HWND> topLevel;

// Colour boxes share the button procedure, and a plain window gets DefWindowProcA itself.
WNDPROC ClassProcOf(WindowClass windowClass) {
  switch (windowClass) {
    case WindowClass::kDialog:
      return DialogClassProc;
    case WindowClass::kButton:
    case WindowClass::kSwatch:
      return ButtonProc;
    case WindowClass::kEdit:
      return EditProc;
    case WindowClass::kStatic:
      return StaticProc;
    case WindowClass::kPlain:
      break;
  }
  return DefWindowProcA;
}

}  // namespace

WindowClass ClassFromName(LPCSTR name) {
  // This test must come before the comparisons: a class given as an atom is a small integer in a
  // pointer's place and cannot be read as a string.
  if (name == nullptr || IS_INTRESOURCE(name)) return WindowClass::kPlain;
  if (strcasecmp(name, "Button") == 0) return WindowClass::kButton;
  if (strcasecmp(name, "Edit") == 0) return WindowClass::kEdit;
  if (strcasecmp(name, "Static") == 0) return WindowClass::kStatic;
  if (strcmp(name, "#32770") == 0) return WindowClass::kDialog;
  if (strcmp(name, kColorBoxClass) == 0) return WindowClass::kSwatch;
  return WindowClass::kPlain;
}

namespace {

// Sets the last error when the handle has no window. Queries for which a missing window is an
// ordinary answer, such as IsWindow and IsIconic, use FindWindowObject and leave the last error
// alone.
std::shared_ptr<Window> FindOrFail(HWND window) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return object;
}

// size counts the terminator, the result does not: "Hello" into a buffer of 4 stores "Hel" and
// returns 3.
int CopyText(const std::string& text, LPSTR buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t copied = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

// A window gets WM_DESTROY while its children still exist and WM_NCDESTROY once they are gone. Its
// handle is removed last, because SendMessageA needs it to deliver both messages.
void DestroyTree(HWND handle) {
  std::shared_ptr<Window> window = FindWindowObject(handle);
  if (window == nullptr || window->destroyed) return;
  // Set before the first message, so that a handler calling DestroyWindow on the same window does
  // not start a second teardown.
  window->destroyed = true;
  SendMessageA(handle, WM_DESTROY, 0, 0);
  // Walks a copy, since a handler that destroys a child erases it from window->children during the
  // loop.
  for (HWND child : std::vector<HWND>(window->children)) DestroyTree(child);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  if (focusWindow == handle) focusWindow = nullptr;
  RemoveHandle<Window>(handle);
}

}  // namespace

std::shared_ptr<Window> FindWindowObject(HWND window) { return FindHandle<Window>(window); }

// A child has no frame or caption here, whatever its style. A top-level window with WS_CAPTION
// gets a frame of 3 and a caption of 18, so a 200 by 100 window has a client area of 194 by 76.
NonClient NonClientOf(const Window& window) {
  NonClient nonClient;
  if (window.IsChild()) return nonClient;
  bool dialogFrame = (window.style & WS_DLGFRAME) != 0 ||
                     (window.exStyle & WS_EX_DLGMODALFRAME) != 0 ||
                     (window.dialog != nullptr && (window.style & DS_MODALFRAME) != 0);
  if (dialogFrame) {
    nonClient.frame = GetSystemMetrics(SM_CXDLGFRAME);
  } else if ((window.style & WS_BORDER) != 0) {
    nonClient.frame = 1;
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a border
  // alone must not yield a caption.
  if ((window.style & WS_CAPTION) == WS_CAPTION) nonClient.caption = GetSystemMetrics(SM_CYCAPTION);
  return nonClient;
}

int ClientWidth(const Window& window) {
  NonClient nonClient = NonClientOf(window);
  return std::max(0, static_cast<int>(window.rect.right - window.rect.left) - 2 * nonClient.frame);
}

int ClientHeight(const Window& window) {
  NonClient nonClient = NonClientOf(window);
  return std::max(0, static_cast<int>(window.rect.bottom - window.rect.top) - 2 * nonClient.frame -
                         nonClient.caption);
}

// Adds up the client origins of the parents. A captioned top-level window at (100, 50) has its
// client origin at (103, 71), so its child at (10, 20) starts at (113, 91).
POINT ClientOriginOnScreen(const Window& window) {
  NonClient nonClient = NonClientOf(window);
  POINT origin{window.rect.left + nonClient.frame,
               window.rect.top + nonClient.frame + nonClient.caption};
  if (window.IsChild()) {
    if (std::shared_ptr<Window> parent = FindWindowObject(window.parent)) {
      POINT parentOrigin = ClientOriginOnScreen(*parent);
      origin.x += parentOrigin.x;
      origin.y += parentOrigin.y;
    }
  }
  return origin;
}

HWND CreateWindowObject(WindowClass windowClass, const std::string& className, DWORD style,
                        DWORD exStyle, const std::string& text, RECT rect, HWND parentOrOwner,
                        int id, HINSTANCE instance) {
  auto window = std::make_shared<Window>();
  window->windowClass = windowClass;
  window->className = className;
  window->style = style;
  window->exStyle = exStyle;
  window->text = text;
  window->rect = rect;
  window->id = id;
  window->instance = instance;
  window->proc = ClassProcOf(windowClass);
  // A child needs a live parent and fails without one; a top-level window whose owner does not
  // exist is created unowned.
  std::shared_ptr<Window> parent = FindWindowObject(parentOrOwner);
  if (window->IsChild()) {
    if (parent == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window->parent = parentOrOwner;
  } else {
    window->owner = parent == nullptr ? nullptr : parentOrOwner;
  }
  // Only owner-drawn buttons get their surface at creation.
  if (windowClass == WindowClass::kButton && window->ButtonType() == BS_OWNERDRAW) {
    window->surface.Resize(rect.right - rect.left, rect.bottom - rect.top);
  }
  // The handle is obtained before linking, so a failure here leaves no entry in the parent's
  // children or in topLevel.
  HWND handle = static_cast<HWND>(AddHandle(window));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  window->handle = handle;
  if (window->IsChild()) {
    parent->children.push_back(handle);
  } else {
    topLevel.push_back(handle);
  }
  return handle;
}

// Drops dead handles first, then returns a copy that callers can walk while handlers create or
// destroy windows.
std::vector<HWND> TopLevelWindows() {
  std::erase_if(topLevel, [](HWND handle) { return FindWindowObject(handle) == nullptr; });
  return topLevel;
}

// Goes breadth first, so a parent is painted before its children. A hidden window is skipped with
// its whole subtree, whose dirty flags stay set until it is shown. The loop uses an index because
// the insertion can reallocate pending.
void PaintPendingWindows() {
  std::vector<HWND> pending = TopLevelWindows();
  for (size_t i = 0; i < pending.size(); ++i) {
    std::shared_ptr<Window> window = FindWindowObject(pending[i]);
    if (window == nullptr || !window->Visible()) continue;
    if (window->dirty) SendMessageA(pending[i], WM_PAINT, 0, 0);
    // Read after WM_PAINT, so children that the handler created are visited too.
    pending.insert(pending.end(), window->children.begin(), window->children.end());
  }
}

// The low word carries the control's id and the high word the code, so an id of -1 arrives as
// 0xFFFF. A top-level window has no parent, and nothing is sent.
void NotifyParent(const Window& control, WORD code) {
  if (control.parent == nullptr) return;
  SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
               reinterpret_cast<LPARAM>(control.handle));
}

// Discards the old pixels and starts with the button face colour. A negative side becomes 0, and
// 5000 becomes 4096.
void Surface::Resize(int newWidth, int newHeight) {
  width = std::clamp(newWidth, 0, kMaxSurfaceSide);
  height = std::clamp(newHeight, 0, kMaxSurfaceSide);
  pixels.assign(static_cast<size_t>(width) * height, GetSysColor(COLOR_BTNFACE));
}

// Right and bottom are exclusive. The area is clipped to the surface, which keeps At in range:
// columns -5 to 3 fill 0, 1 and 2, and an inverted area fills nothing.
void Surface::Fill(RECT area, COLORREF color) {
  int left = std::max<int>(0, area.left);
  int top = std::max<int>(0, area.top);
  int right = std::min<int>(width, area.right);
  int bottom = std::min<int>(height, area.bottom);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) At(x, y) = color;
  }
}

}  // namespace fiowin

using fiowin::FindOrFail;
using fiowin::FindWindowObject;
using fiowin::Window;

extern "C" {

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // Running out of memory becomes a NULL result, so that std::bad_alloc does not cross the C
  // interface.
  try {
    fiowin::WindowClass windowClass = fiowin::ClassFromName(className);
    std::string name =
        className == nullptr || IS_INTRESOURCE(className) ? std::string() : className;
    // For a child the menu argument carries the control id; a top-level window gets id 0.
    int id = (style & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<intptr_t>(menu)) : 0;
    RECT rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    HWND window = fiowin::CreateWindowObject(windowClass, name, style, exStyle,
                                             windowName == nullptr ? "" : windowName, rect, parent,
                                             id, instance);
    if (window == nullptr) return nullptr;
    // The window is already registered and linked when WM_CREATE arrives, so its handler can use
    // the handle. A result of -1 cancels the creation, and DestroyWindow must then undo both.
    // lParam is param as given.
    if (SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
      DestroyWindow(window);
      return nullptr;
    }
    return window;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Only the root of the tree is unlinked from its parent; the children's lists disappear along with
// their windows. A top-level handle is left for TopLevelWindows to drop.
BOOL DestroyWindow(HWND window) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return FALSE;
  if (std::shared_ptr<Window> parent = FindWindowObject(object->parent)) {
    std::erase(parent->children, window);
  }
  fiowin::DestroyTree(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowObject(window) != nullptr; }

// The local shared_ptr keeps the object alive even if the procedure destroys its own window. The
// procedure is read at each call, so subclassing takes effect from the next message.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return 0;
  return object->proc(window, message, wParam, lParam);
}

// There is no message queue: a posted message is delivered at once.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FindOrFail(window) == nullptr) return FALSE;
  SendMessageA(window, message, wParam, lParam);
  return TRUE;
}

// Calls the given procedure, not the window's current one, so a subclass procedure can pass a
// message on to the one it replaced without re-entering itself.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT:
      object->text = lParam == 0 ? "" : reinterpret_cast<LPCSTR>(lParam);
      object->dirty = true;
      return TRUE;
    case WM_GETTEXT:
      return fiowin::CopyText(object->text, reinterpret_cast<LPSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(object->text.size());
    case WM_PAINT:
      // Draws nothing, but clearing the flag is what stops PaintPendingWindows from sending
      // WM_PAINT again on each pass.
      object->dirty = false;
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system, so 0xF063 still counts as
      // SC_CLOSE (0xF060). WM_CLOSE goes through the window's own procedure, which may handle it
      // without destroying the window.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(object->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(object->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(object->IsChild() ? object->parent : object->owner);
    case GWLP_ID:
      return object->id;
    case GWL_STYLE:
      // Passing through the signed LONG makes a style with its top bit set, such as WS_POPUP, come
      // back negative.
      return static_cast<LONG>(object->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(object->exStyle);
    case GWLP_USERDATA:
      return object->userData;
  }
  // The DWLP_ indices exist only for windows with dialog state; on others they end in
  // ERROR_INVALID_INDEX.
  if (object->dialog != nullptr) {
    if (index == static_cast<int>(DWLP_MSGRESULT)) return object->dialog->msgResult;
    if (index == static_cast<int>(DWLP_DLGPROC)) {
      return reinterpret_cast<LONG_PTR>(object->dialog->proc);
    }
    if (index == static_cast<int>(DWLP_USER)) return object->dialog->user;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the previous value, so 0 can mean either failure or an old value of 0. The instance and
// the parent or owner can be read by index but not set.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return 0;
  LONG_PTR old = GetWindowLongPtrA(window, index);
  switch (index) {
    case GWLP_WNDPROC:
      // SendMessageA calls proc unchecked, so a null procedure must never be stored.
      if (value == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      object->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_ID:
      object->id = static_cast<int>(value);
      return old;
    case GWL_STYLE:
      object->style = static_cast<DWORD>(value);
      object->dirty = true;
      return old;
    case GWL_EXSTYLE:
      object->exStyle = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      object->userData = value;
      return old;
  }
  if (object->dialog != nullptr) {
    if (index == static_cast<int>(DWLP_MSGRESULT)) {
      object->dialog->msgResult = value;
      return old;
    }
    if (index == static_cast<int>(DWLP_DLGPROC)) {
      object->dialog->proc = reinterpret_cast<DLGPROC>(value);
      return old;
    }
    if (index == static_cast<int>(DWLP_USER)) {
      object->dialog->user = value;
      return old;
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// The value is narrowed to LONG; use GetWindowLongPtrA for procedures, handles and anything else
// of pointer size.
LONG GetWindowLongA(HWND window, int index) {
  return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (FindOrFail(window) == nullptr) return FALSE;
  // The text travels as a message, so a control or subclass procedure can react to it or refuse it
  // by returning 0.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Terminated up front, so the caller has an empty string even if the lookup fails or the
  // procedure ignores WM_GETTEXT.
  buffer[0] = '\0';
  if (FindOrFail(window) == nullptr) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                       reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
  if (FindOrFail(window) == nullptr) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return FALSE;
  BOOL wasDisabled = !object->Enabled();
  if (enable) {
    object->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    object->style |= WS_DISABLED;
    // A disabled window may not keep the focus. Its WM_KILLFOCUS comes before WM_ENABLE.
    if (fiowin::focusWindow == window) SetFocus(nullptr);
  }
  // No change, no message: enabling an enabled window has wasDisabled 0 and !enable 0, and stops
  // here.
  if (wasDisabled == !enable) return wasDisabled;
  object->dirty = true;
  SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  std::shared_ptr<Window> object = FindOrFail(window);
  return object != nullptr && object->Enabled();
}

// Returns the earlier visibility. Commands without a case of their own simply show the window, and
// a minimized window still counts as visible.
BOOL ShowWindow(HWND window, int command) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return FALSE;
  BOOL wasVisible = object->Visible();
  switch (command) {
    case SW_HIDE:
      object->style &= ~static_cast<DWORD>(WS_VISIBLE);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      object->style |= WS_VISIBLE | WS_MINIMIZE;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      object->style = (object->style | WS_VISIBLE) & ~static_cast<DWORD>(WS_MINIMIZE);
      break;
    default:
      object->style |= WS_VISIBLE;
      break;
  }
  // Sent only when visibility changes, so minimizing a visible window sends nothing.
  if (wasVisible != static_cast<BOOL>(object->Visible())) {
    SendMessageA(window, WM_SHOWWINDOW, object->Visible() ? TRUE : FALSE, 0);
  }
  object->dirty = true;
  // Showing or hiding a child alters what is seen of its parent, which is repainted as well.
  if (std::shared_ptr<Window> parent = FindWindowObject(object->parent)) parent->dirty = true;
  return wasVisible;
}

// Visible when it and every ancestor carry WS_VISIBLE.
BOOL IsWindowVisible(HWND window) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  while (object != nullptr) {
    if (!object->Visible()) return FALSE;
    if (!object->IsChild()) return TRUE;
    // A child whose parent no longer exists ends the loop and counts as invisible. Owners are not
    // consulted.
    object = FindWindowObject(object->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND window) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  return object != nullptr && (object->style & WS_MINIMIZE) != 0;
}

// A child's parent, or a top-level window's owner.
HWND GetParent(HWND window) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return nullptr;
  return object->IsChild() ? object->parent : object->owner;
}

// Siblings are ordered by creation, not by stacking. For children A, B and C, GW_HWNDPREV of C is
// B, while GW_HWNDNEXT of C is NULL with no error set.
HWND GetWindow(HWND window, UINT relation) {
  std::shared_ptr<Window> object = FindOrFail(window);
  if (object == nullptr) return nullptr;
  if (relation == GW_OWNER) return object->IsChild() ? nullptr : object->owner;
  if (relation == GW_CHILD) return object->children.empty() ? nullptr : object->children.front();
  std::vector<HWND> siblings;
  if (object->IsChild()) {
    if (std::shared_ptr<Window> parent = FindWindowObject(object->parent)) {
      siblings = parent->children;
    }
  } else {
    siblings = fiowin::TopLevelWindows();
  }
  auto it = std::find(siblings.begin(), siblings.end(), window);
  if (it == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == siblings.begin() ? nullptr : *(it - 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// No desktop window is modelled; NULL stands for the screen as on Windows' calls.
HWND GetDesktopWindow(void) { return nullptr; }

// NULL takes the focus away from every window. A missing or disabled window is refused with NULL,
// and the focus stays where it was.
HWND SetFocus(HWND window) {
  HWND old = fiowin::focusWindow;
  if (window != nullptr) {
    std::shared_ptr<Window> object = FindOrFail(window);
    if (object == nullptr || !object->Enabled()) return nullptr;
  }
  if (old == window) return old;
  // Changed before either message is sent, so that a handler calling GetFocus or SetFocus sees the
  // new state.
  fiowin::focusWindow = window;
  if (std::shared_ptr<Window> oldObject = FindWindowObject(old)) {
    oldObject->dirty = true;
    SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  }
  // Looked up again because the WM_KILLFOCUS handler may have destroyed the window.
  if (std::shared_ptr<Window> object = FindWindowObject(window)) {
    object->dirty = true;
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus(void) {
  if (FindWindowObject(fiowin::focusWindow) == nullptr) fiowin::focusWindow = nullptr;
  return fiowin::focusWindow;
}

// The newest visible, enabled top-level window.
HWND GetActiveWindow(void) {
  std::vector<HWND> windows = fiowin::TopLevelWindows();
  // The list runs from oldest to newest, so it is searched from the end.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (IsWindowVisible(*it) && IsWindowEnabled(*it)) return *it;
  }
  return nullptr;
}

}  // extern "C"
