/*
 * Lets the base class build the colour chooser before centring it.
 */
#include "ui/centered_color_dialog.h"

BOOL CCenteredColorDialog::OnInitDialog() {
  const BOOL result = CColorDialog::OnInitDialog();
  CenterWindow();
  return result;
}
