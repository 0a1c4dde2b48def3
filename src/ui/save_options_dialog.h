// The PNG Save Options dialog (template 102): the four save options, edited as
// a copy and given back only when the user confirms with OK.
#pragma once

#include <cstdint>
#include <string>

#include "framework/dialog.h"
#include "ui/color_swatch_button.h"

class CSaveOptionsDialog : public CDialog {
 public:
  explicit CSaveOptionsDialog(HWND owner);
  ~CSaveOptionsDialog() override = default;

  int32_t interlace = 0;         // check box 1000
  std::string description;       // edit 1002, at most 250 characters
  int32_t speed = 0;             // radio group 1003: 0 compress more, 1 faster, -1 none
  COLORREF backgroundColor = 0;  // 0x00BBGGRR, shown by the swatch
  int32_t helpOpened = 0;        // this dialog asked for help and has not yet quit it
  CColorSwatchButton colorButton;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;

 private:
  void OnColorClicked();
  void OnHelpClicked();
  // Tells the help engine to quit when this dialog opened it.
  void CloseHelp();
};

// Runs the dialog over the module's PngSettings and gives them back on OK:
// 1 for OK, 0 for Cancel, the close box, or a dialog that cannot be created.
int32_t ShowSaveOptionsDialog(HWND owner);
