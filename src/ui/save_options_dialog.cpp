/*
 * Copies the module's PNG settings into a dialog object, runs it modally and copies the members
 * back only after IDOK. The check box, text and radio group move through DoDataExchange; the
 * colour has no such exchange and is kept in backgroundColor, with a second copy in colorButton
 * for drawing. The helpOpened flag ties the help window to the dialog: OK, Cancel and the close
 * box each go through CloseHelp.
 */
#include "ui/save_options_dialog.h"

#include <algorithm>
#include <cstring>

#include "resources/resource_ids.h"
#include "frame/settings.h"
#include "ui/centered_color_dialog.h"
#include "ui/help_file.h"

CSaveOptionsDialog::CSaveOptionsDialog(HWND owner) : CDialog(IDD_SAVE_OPTIONS, owner) {}

void CSaveOptionsDialog::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_INTERLACE, interlace);
  DDX_Text(pDX, IDC_DESCRIPTION, description);
  DDV_MaxChars(pDX, description, kDescriptionChars);
  DDX_Radio(pDX, IDC_COMPRESS_MORE, speed);
}

BOOL CSaveOptionsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  // The button must be attached to its control before OnColorClicked can repaint it through this
  // member.
  colorButton.SubclassDlgItem(IDC_BACKGROUND_COLOR, m_hWnd);
  colorButton.color = backgroundColor;
  helpOpened = 0;
  return TRUE;
}

void CSaveOptionsDialog::OnOK() {
  CDialog::OnOK();
  CloseHelp();
}

void CSaveOptionsDialog::OnCancel() {
  CDialog::OnCancel();
  CloseHelp();
}

BOOL CSaveOptionsDialog::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_BACKGROUND_COLOR:
      OnColorClicked();
      return TRUE;
    case IDHELP:
      OnHelpClicked();
      return TRUE;
    default:
      return FALSE;
  }
}

void CSaveOptionsDialog::OnClose() {
  CloseHelp();
  CDialog::OnClose();
}

void CSaveOptionsDialog::OnColorClicked() {
  CCenteredColorDialog chooser(backgroundColor, 0, m_hWnd);
  if (chooser.DoModal() != IDOK) return;
  backgroundColor = chooser.GetColor();
  // The button draws from its own copy, so both copies change together before the repaint.
  colorButton.color = backgroundColor;
  colorButton.Invalidate(TRUE);
}

void CSaveOptionsDialog::OnHelpClicked() {
  AskHelpEngine(m_hWnd, HELP_CONTEXT, kSaveOptionsHelpContext);
  helpOpened = 1;
}

void CSaveOptionsDialog::CloseHelp() {
  if (helpOpened != 0) AskHelpEngine(m_hWnd, HELP_QUIT, 0);
  // Cleared so that a second call on the way out does not send HELP_QUIT again.
  helpOpened = 0;
}

int32_t ShowSaveOptionsDialog(HWND owner) {
  PngSettings& settings = CurrentPngSettings();
  CSaveOptionsDialog dialog(owner);
  dialog.interlace = settings.interlace;
  dialog.description = settings.description;
  dialog.speed = settings.speed;
  dialog.backgroundColor = settings.backgroundColor;
  if (dialog.DoModal() != IDOK) return 0;

  settings.interlace = dialog.interlace;
  // The validation on OK keeps the text within the settings' 250 characters.
  const size_t length = std::min(dialog.description.size(), sizeof settings.description - 1);
  std::memcpy(settings.description, dialog.description.data(), length);
  settings.description[length] = '\0';
  settings.speed = dialog.speed;
  settings.backgroundColor = dialog.backgroundColor;
  return 1;
}
