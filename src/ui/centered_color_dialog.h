// The colour chooser of the Save Options dialog, centred over that dialog.
#pragma once

#include "framework/color_dialog.h"

class CCenteredColorDialog : public CColorDialog {
 public:
  using CColorDialog::CColorDialog;

 protected:
  BOOL OnInitDialog() override;
};
