// A button control object: owner drawing through the parent's reflected
// WM_DRAWITEM, once the object has subclassed its control.
#pragma once

#include "framework/wnd.h"

class CButton : public CWnd {
 public:
  ~CButton() override = default;

  // Paints an owner-drawn button; the default paints nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
