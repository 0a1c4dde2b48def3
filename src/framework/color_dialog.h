// The system colour chooser as a framework dialog. The custom colours are the
// module's: kept from one chooser to the next while the module is loaded.
#pragma once

#include "framework/wnd.h"

class CColorDialog : public CWnd {
 public:
  CColorDialog(COLORREF initialColor, DWORD flags, HWND parent);

  // IDOK when the user chose a colour, IDCANCEL when the chooser was cancelled
  // or could not be opened.
  virtual INT_PTR DoModal();
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLORA m_cc;

 protected:
  // Runs once the chooser's window exists; TRUE lets the dialog manager set the focus.
  virtual BOOL OnInitDialog();

 private:
  static UINT_PTR CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
