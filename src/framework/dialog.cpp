/*
 * Runs modal dialogs and moves values between their controls and members. DoModal passes the
 * object to DialogProc, which binds it to the window at WM_INITDIALOG and sends messages through
 * HandleMessage to the virtual handlers. UpdateData makes one CDataExchange pass over
 * DoDataExchange, and the DDX and DDV functions take their direction from m_bSaveAndValidate. A
 * DDV check must follow the DDX call of its own control, because it relies on the
 * m_hWndLastControl that call left. A CException that leaves a handler is held until
 * DialogBoxParamA returns, then thrown from DoModal.
 */
#include "framework/dialog.h"

#include <new>

#include "framework/exceptions.h"
#include "framework/win_app.h"

HWND CDataExchange::PrepareCtrl(int id) {
  m_hWndLastControl = ::GetDlgItem(m_hDialog, id);
  return m_hWndLastControl;
}

void CDataExchange::Fail() {
  if (m_hWndLastControl != nullptr) {
    SetFocus(m_hWndLastControl);
    SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    return;
  }
  if (value < 0 || value > 2) value = 0;
  SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  HWND control = pDX->PrepareCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowTextA(control, value.c_str());
    return;
  }
  const int length = GetWindowTextLengthA(control);
  // One extra byte holds the terminator: a text of 5 characters gets a 6-byte buffer, and the
  // resize below cuts it back to the 5 copied.
  value.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = GetWindowTextA(control, value.data(), static_cast<int>(value.size()));
  value.resize(static_cast<size_t>(copied > 0 ? copied : 0));
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
  if (!pDX->m_bSaveAndValidate) {
    SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    return;
  }
  // EM_LIMITTEXT restrains typing but not text set by code, so the length is checked again here.
  if (value.size() > static_cast<size_t>(maxChars)) pDX->Fail();
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  HWND control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from id to the next control that starts a group; its radio
  // buttons count from 0.
  int index = 0;
  for (HWND button = control; button != nullptr; button = GetWindow(button, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    // The starting button may carry WS_GROUP itself, so only a later control with that style ends
    // the loop.
    if (button != control && (style & WS_GROUP) != 0) break;
    const LONG type = style & BS_TYPEMASK;
    // Skipped controls take no index: a radio button, a label and another radio button give
    // indexes 0 and 1.
    if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
    if (pDX->m_bSaveAndValidate) {
      if (value == -1 && SendMessageA(button, BM_GETCHECK, 0, 0) != BST_UNCHECKED) value = index;
    } else {
      SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

CDialog::~CDialog() {
  if (m_pendingFailure != nullptr) m_pendingFailure->Delete();
}

INT_PTR CDialog::DoModal() {
  const INT_PTR result =
      DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(static_cast<WORD>(m_nIDTemplate)),
                      m_hWndOwner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  Detach();
  if (m_pendingFailure != nullptr) {
    CException* failure = m_pendingFailure;
    // Cleared before the throw, or the destructor could delete the exception while it is still in
    // flight.
    m_pendingFailure = nullptr;
    throw failure;
  }
  return result;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(m_hWnd, saveAndValidate);
  // A failed validation is a CUserException; any other failure goes on.
  CTryFrame frame;
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (CException* exception) {
    if (dynamic_cast<CUserException*>(exception) == nullptr) throw;
    // The frame deletes the exception as this function returns.
    frame.Catch(exception);
    return FALSE;
  }
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // After a failed validation the dialog stays open, with the members possibly saved in part.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM, LPARAM) { return FALSE; }

void CDialog::OnClose() {}

// The first failure is kept and raised again once the dialog manager has
// returned, so that no exception crosses the system's frames.
void CDialog::KeepFailure(CException* exception) {
  if (m_pendingFailure == nullptr) {
    m_pendingFailure = exception;
  } else {
    exception->Delete();
  }
  ::EndDialog(m_hWnd, -1);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    // DoModal passed its this pointer as the creation parameter; messages arriving before this one
    // find no object and return FALSE.
    dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->Attach(window);
  } else {
    dialog = static_cast<CDialog*>(FromHandlePermanent(window));
  }
  if (dialog == nullptr) return FALSE;
  try {
    return dialog->HandleMessage(message, wParam, lParam);
  } catch (CException* exception) {
    dialog->KeepFailure(exception);
  } catch (const std::bad_alloc&) {
    try {
      // Throwing and catching at once turns the bad_alloc into a CException that KeepFailure can
      // hold.
      AfxThrowMemoryException();
    } catch (CException* exception) {
      dialog->KeepFailure(exception);
    }
  }
  return TRUE;
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
      }
      return OnCommand(wParam, lParam);
    case WM_CLOSE:
      OnClose();
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      CWnd* control = FromHandlePermanent(item->hwndItem);
      LRESULT result = 0;
      if (control == nullptr || !control->OnChildNotify(message, wParam, lParam, &result)) {
        return FALSE;
      }
      // For this message a dialog procedure's return value says only that it was handled; the
      // result itself goes through DWLP_MSGRESULT.
      SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
