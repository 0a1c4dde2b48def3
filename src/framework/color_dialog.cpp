/*
 * Runs the system colour chooser with a hook that binds the chooser's window to this object:
 * DoModal waits in ChooseColorA, HookProc attaches at WM_INITDIALOG, and DoModal detaches
 * afterwards.
 */
#include "framework/color_dialog.h"

#include <cstring>

namespace {

COLORREF customColors[16] = {};

}  // namespace

CColorDialog::CColorDialog(COLORREF initialColor, DWORD flags, HWND parent) {
  std::memset(&m_cc, 0, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.hwndOwner = parent;
  m_cc.rgbResult = initialColor;
  m_cc.lpCustColors = customColors;
  m_cc.Flags = flags | CC_ENABLEHOOK | CC_RGBINIT;
  // The hook is static, so this pointer is its way back to the object.
  m_cc.lCustData = reinterpret_cast<LPARAM>(this);
  m_cc.lpfnHook = &CColorDialog::HookProc;
}

INT_PTR CColorDialog::DoModal() {
  const BOOL chosen = ChooseColorA(&m_cc);
  Detach();
  return chosen ? IDOK : IDCANCEL;
}

BOOL CColorDialog::OnInitDialog() { return TRUE; }

UINT_PTR CALLBACK CColorDialog::HookProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* chooser = reinterpret_cast<const CHOOSECOLORA*>(lParam);
  auto* dialog = reinterpret_cast<CColorDialog*>(chooser->lCustData);
  dialog->Attach(window);
  return dialog->OnInitDialog();
}
