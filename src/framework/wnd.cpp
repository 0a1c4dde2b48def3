/*
 * Binds window handles to CWnd objects and routes a subclassed control's messages to them. Attach
 * and Detach keep the shared map and m_hWnd in step. SubclassDlgItem also swaps in SubclassProc,
 * which looks the object up and calls its virtual WindowProc, whose default passes the message to
 * the saved procedure. Destroying either the object or its subclassed window undoes the binding.
 */
#include "framework/wnd.h"

#include <map>

namespace {

// Handles of windows that have an object, for the life of that binding.
std::map<HWND, CWnd*>& PermanentMap() {
  static std::map<HWND, CWnd*> map;
  return map;
}

}  // namespace

CWnd::~CWnd() {
  if (m_superProc != nullptr) {
    UnsubclassWindow();
  } else if (m_hWnd != nullptr) {
    Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto it = PermanentMap().find(window);
  return it == PermanentMap().end() ? nullptr : it->second;
}

void CWnd::Attach(HWND window) {
  m_hWnd = window;
  PermanentMap()[window] = this;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) PermanentMap().erase(window);
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassDlgItem(int id, HWND parent) {
  HWND control = ::GetDlgItem(parent, id);
  if (control == nullptr || m_hWnd != nullptr) return FALSE;
  // Bound first, because SubclassProc finds the object through the map as soon as the procedure is
  // swapped.
  Attach(control);
  m_superProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  // A null result means the procedure was not replaced, so the binding is undone.
  if (m_superProc == nullptr) {
    Detach();
    return FALSE;
  }
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_superProc != nullptr && m_hWnd != nullptr) {
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
  }
  m_superProc = nullptr;
  return Detach();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(m_superProc, m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CALLBACK CWnd::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = FromHandlePermanent(window);
  if (object == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window is going: its own procedure finishes, the object lets go of it.
    WNDPROC superProc = object->m_superProc;
    // This clears m_superProc, which is why the procedure was copied first; the last message is
    // then forwarded through that copy.
    object->UnsubclassWindow();
    return CallWindowProcA(superProc, window, message, wParam, lParam);
  }
  return object->WindowProc(message, wParam, lParam);
}

void CWnd::CenterWindow() {
  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  RECT around = work;
  HWND owner = GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);

  RECT self;
  GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  int x = (around.left + around.right) / 2 - width / 2;
  int y = (around.top + around.bottom) / 2 - height / 2;
  // The left edge is corrected last, so a window wider than the work area keeps it visible: 1200
  // wide in a work area from 0 to 1000 gets x = -200 here, then 0.
  if (x + width > work.right) x = work.right - width;
  if (x < work.left) x = work.left;
  if (y + height > work.bottom) y = work.bottom - height;
  if (y < work.top) y = work.top;
  // SWP_NOSIZE makes the system ignore the two -1 sizes.
  SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
