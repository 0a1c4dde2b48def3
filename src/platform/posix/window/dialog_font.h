// The font that stands for the dialogs' "MS Sans Serif": a TrueType file from
// Debian's font packages, read with FreeType, at the dialog font's character
// height for 96 pixels per inch. Its metrics give the dialog base units the way
// the dialog manager computes them; the renderer draws texts with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "window.h"

namespace fiowin {

class DialogFont {
 public:
  // The font at pointSize (bold for captions), loaded once from $FIO_FONT, else
  // Liberation Sans, else DejaVu Sans; nullptr when no font file can be read.
  static const DialogFont* Get(int pointSize, bool bold);

  ~DialogFont();
  DialogFont(const DialogFont&) = delete;
  DialogFont& operator=(const DialogFont&) = delete;

  int Ascent() const { return ascent_; }
  int Height() const { return ascent_ + descent_; }
  // The average width of the 52 letters, rounded: (extent / 26 + 1) / 2.
  int AverageWidth() const { return averageWidth_; }
  int TextWidth(std::string_view text) const;
  // Draws text with its baseline at y, blended onto target inside clip.
  void Draw(Surface& target, int x, int baseline, std::string_view text, COLORREF color,
            RECT clip) const;

 private:
  struct Face;
  DialogFont() = default;
  int Advance(unsigned char c) const;

  std::unique_ptr<Face> face_;
  int ascent_ = 0;
  int descent_ = 0;
  int averageWidth_ = 0;
};

// Why DialogFont::Get(pointSize, bold) gives no font, in words that name the
// file; empty when it gives one.
std::string DialogFontProblem(int pointSize, bool bold);

// The dialog base units of a template's font: the average character width and
// the character height in pixels. Without a font file the units are those of
// the reference font at 8 points: 6 by 13 (see dialog_font.cpp).
struct BaseUnits {
  int x;
  int y;
};
BaseUnits DialogBaseUnits(int pointSize);

// The character height in pixels of a font of pointSize at 96 pixels per inch.
int FontPixels(int pointSize);

}  // namespace fiowin
