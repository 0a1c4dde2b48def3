// A window object of the framework: the handle it stands for, the permanent
// map from handles to objects, subclassing of a dialog's control, and the
// centring that the dialogs use.
#pragma once

#include "platform/win32.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Invalidates the whole client area; erase repaints the background too.
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }

  // Centres the window over its owner when the owner is visible and not
  // minimised, otherwise over the work area, then moves it inside the work
  // area; the left and top edges win when the window is larger than the area.
  void CenterWindow();

  // Takes over control id of parent: the control's messages reach WindowProc
  // first, and the parent reflects its owner-draw requests to OnChildNotify.
  BOOL SubclassDlgItem(int id, HWND parent);
  // Gives the control its own procedure back and releases the handle.
  HWND UnsubclassWindow();

  // The object that stands for window, or nullptr.
  static CWnd* FromHandlePermanent(HWND window);

  // A notification that the parent reflects back to its control (WM_DRAWITEM);
  // TRUE when the control handled it, with the message's result in *result.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND m_hWnd = nullptr;

 protected:
  // A subclassed control's messages; the default passes them to its own procedure.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Binds the object to window in the permanent map, and undoes that.
  void Attach(HWND window);
  HWND Detach();

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_superProc = nullptr;
};
