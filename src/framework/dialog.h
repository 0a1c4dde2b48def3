// A modal dialog from a template of the framework's resource module, with
// dialog data exchange between its controls and its members.
#pragma once

#include <string>

#include "framework/wnd.h"

class CException;

// One pass of data exchange: loading the controls from the members, or saving
// and validating them into the members.
class CDataExchange {
 public:
  CDataExchange(HWND dialog, BOOL saveAndValidate)
      : m_hDialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // The control that the following validation is about.
  HWND PrepareCtrl(int id);
  // Validation failed: the focus goes to the last prepared control and the
  // pass ends with a CUserException; no text is shown.
  [[noreturn]] void Fail();

  HWND m_hDialog;
  BOOL m_bSaveAndValidate;
  HWND m_hWndLastControl = nullptr;
};

// Check box id and value: loading resets a value outside 0 to 2 to 0 first.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The text of control id.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// The last control's text holds at most maxChars characters: loading limits
// its input, saving fails validation for a longer text.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);
// The radio group that starts at id: the index of the checked button, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);

class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, HWND owner) : m_nIDTemplate(templateId), m_hWndOwner(owner) {}
  ~CDialog() override;

  // Runs the dialog; its end code, IDOK or IDCANCEL, or -1 when it cannot be
  // created. A CException raised while it runs ends it and leaves DoModal.
  virtual INT_PTR DoModal();

  // FALSE when validation failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void EndDialog(int result);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Loads the controls; TRUE lets the first tab stop take the focus.
  virtual BOOL OnInitDialog();
  // Saves and validates the controls, and ends the dialog with IDOK when they are valid.
  virtual void OnOK();
  virtual void OnCancel();
  // Commands other than OK and Cancel; TRUE when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // The close box or system menu; after it the dialog manager turns the close
  // into Cancel.
  virtual void OnClose();

  UINT m_nIDTemplate;
  HWND m_hWndOwner;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void KeepFailure(CException* exception);

  CException* m_pendingFailure = nullptr;
};
