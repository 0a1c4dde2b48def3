// The owner-drawn button of the Save Options dialog that shows the background
// colour: a 3-D button face around a swatch of the colour, never its caption.
#pragma once

#include "framework/button.h"

class CColorSwatchButton : public CButton {
 public:
  ~CColorSwatchButton() override = default;

  void DrawItem(LPDRAWITEMSTRUCT item) override;

  COLORREF color = 0;  // 0x00BBGGRR
};
