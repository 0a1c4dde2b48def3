// The screenshot: a dialog drawn as a person sees it, in the classic 3-D look
// of the system colours (frame, caption bar with its title and close box,
// every visible control with its text, state, focus and default marks, and
// owner-drawn controls as their owner painted them), encoded as a PNG for a
// file or for the caller's own output.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../fio_dialog_script.h"
#include "dialog_font.h"
#include "window.h"

namespace fiowin {
namespace {

// Draws a stack of dialogs into one in-memory canvas and streams it as a PNG through a callback.
// FioSaveScreenshot wraps FioDrawScreenshot with a sink that writes to a file. DrawAndEncode
// collects the owner chain, checks the fonts, has owner-drawn controls repainted, then draws the
// dialogs bottom first and passes the canvas to EncodePng. Shapes reach the canvas through Pixel
// and FillClipped, which take a clip rectangle; right and bottom edges are exclusive throughout.
// Failures travel back as a reason string, except a refusal by the sink, which is kept as a flag
// in PngTarget.
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
constexpr int kCheckTextGap = 4;
constexpr int kCloseBoxWidth = 16;
constexpr int kCloseBoxHeight = 14;

// The classic check mark, 7 by 7.
constexpr const char* kCheckMark[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

COLORREF Sys(int index) { return GetSysColor(index); }

RECT Shrunk(RECT rect, int by) {
  InflateRect(&rect, -by, -by);
  return rect;
}

// Disjoint inputs give an inverted rectangle, not a zero one: spans 0 to 10 and 20 to 30 give left
// 20, right 10. PtInRect finds no point in such a rectangle.
RECT Intersect(RECT a, RECT b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// The clip alone is not enough, since a caller's rectangle may reach past the canvas; Contains is
// asked before At is used as a write target.
void Pixel(Surface& canvas, int x, int y, COLORREF color, RECT clip) {
  POINT point{x, y};
  if (PtInRect(&clip, point) && canvas.Contains(x, y)) canvas.At(x, y) = color;
}

void FillClipped(Surface& canvas, RECT rect, COLORREF color, RECT clip) {
  canvas.Fill(Intersect(rect, clip), color);
}

// Top and left edges in topLeft, right and bottom edges in bottomRight.
void Frame3D(Surface& canvas, RECT r, COLORREF topLeft, COLORREF bottomRight, RECT clip) {
  // The top and left edges stop one pixel short, so the top right and bottom left corners take the
  // bottomRight colour. In a 10 by 10 frame the top edge covers x 0 to 8, and the right edge owns
  // x 9 from y 0 to 9.
  FillClipped(canvas, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft, clip);
  FillClipped(canvas, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft, clip);
  FillClipped(canvas, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight, clip);
  FillClipped(canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight, clip);
}

// Both loops start on a corner and step by two. With a width of 6 the top edge sets offsets 0, 2
// and 4, and the right edge adds offset 5 in the same row.
void DottedFrame(Surface& canvas, RECT r, COLORREF color, RECT clip) {
  for (LONG x = r.left; x < r.right; x += 2) {
    Pixel(canvas, x, r.top, color, clip);
    Pixel(canvas, x, r.bottom - 1, color, clip);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    Pixel(canvas, r.left, y, color, clip);
    Pixel(canvas, r.right - 1, y, color, clip);
  }
}

// A text without its mnemonic ampersands, and the position of the underlined
// character (npos for none); "&&" stands for one ampersand.
struct ShownText {
  std::string text;
  size_t underline = std::string::npos;
};

// The underline index counts in the stripped text, not in the input: "Save && E&xit" becomes "Save
// & Exit" with underline 8, the x. Only the first mnemonic is recorded, though later single
// ampersands are removed too. With prefix false the text passes through unchanged.
ShownText WithoutMnemonics(const std::string& text, bool prefix) {
  ShownText shown;
  if (!prefix) {
    shown.text = text;
    return shown;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // An ampersand that ends the text has nothing to mark, so it fails this test and is shown as
    // it is.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && shown.underline == std::string::npos)
        shown.underline = shown.text.size();
    }
    shown.text += text[i];
  }
  return shown;
}

enum class Align { kLeft, kCenter, kRight };

struct TextLayout {
  Align align = Align::kLeft;
  bool verticalCenter = false;
  bool wrap = false;
  bool prefix = true;
  bool disabled = false;
  // Used only while disabled is false; DrawText substitutes the system grey otherwise.
  COLORREF color = 0;
};

// Greedy wrapping at spaces; a word wider than the box stays whole (and is clipped).
std::vector<std::string> WrapLines(const DialogFont& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t position = 0;
  while (position <= text.size()) {
    size_t end = text.find(' ', position);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(position, end - position);
    std::string candidate = line.empty() ? word : line + " " + word;
    // The test for an empty line lets the first word in whatever its width, so an overlong word
    // does not push an empty line ahead of itself.
    if (!line.empty() && font.TextWidth(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    // Steps over the space. After the last word this makes position exceed the size, which ends
    // the loop.
    position = end + 1;
  }
  lines.push_back(line);
  return lines;
}

void DrawLine(Surface& canvas, const DialogFont& font, RECT box, int top, const ShownText& shown,
              const TextLayout& layout, COLORREF color, RECT clip) {
  int width = font.TextWidth(shown.text);
  int x = box.left;
  // Text wider than the box gives an x left of the box, so a centred line loses both ends to the
  // clip and a right-aligned one loses its start.
  if (layout.align == Align::kCenter) x = (box.left + box.right - width) / 2;
  if (layout.align == Align::kRight) x = box.right - width;
  int baseline = top + font.Ascent();
  font.Draw(canvas, x, baseline, shown.text, color, clip);
  if (shown.underline != std::string::npos && shown.underline < shown.text.size()) {
    // The mark is placed by measuring the text before the marked character, then that character
    // alone; it is one pixel high, just under the baseline.
    int start = x + font.TextWidth(std::string_view(shown.text).substr(0, shown.underline));
    int length = font.TextWidth(std::string_view(shown.text).substr(shown.underline, 1));
    FillClipped(canvas, RECT{start, baseline + 1, start + length, baseline + 2}, color, clip);
  }
}

// Draws text in box; returns the rectangle the text covers.
RECT DrawText(Surface& canvas, RECT box, const std::string& text, const TextLayout& layout,
              RECT clip) {
  const DialogFont* font = DialogFont::Get(8, false);
  // The zero-width result tells DrawCheckOrRadio that there is no text to put a focus frame
  // around.
  if (font == nullptr || text.empty()) return RECT{box.left, box.top, box.left, box.top};
  ShownText shown = WithoutMnemonics(text, layout.prefix);
  std::vector<std::string> lines = {shown.text};
  if (layout.wrap) lines = WrapLines(*font, shown.text, box.right - box.left);
  int height = font->Height() * static_cast<int>(lines.size());
  int top = layout.verticalCenter ? (box.top + box.bottom - height) / 2 : box.top;
  // Starts inside out, with left at the box's right edge and right at its left edge, so that the
  // min and max below shrink it onto the widest line.
  RECT covered{box.right, top, box.left, top + height};
  RECT textClip = Intersect(box, clip);
  size_t offset = 0;
  for (const std::string& lineText : lines) {
    ShownText line{lineText};
    // Finds the line that holds the mnemonic. If "Use E&xact color" breaks after "Use", underline
    // is 5 and the second line starts at offset 4, so its own underline is 1. The npos value
    // passes the first comparison but fails the second.
    if (shown.underline >= offset && shown.underline < offset + lineText.size()) {
      line.underline = shown.underline - offset;
    }
    // The extra one stands for the space that was dropped at the line break.
    offset += lineText.size() + 1;
    if (layout.disabled) {
      // Disabled text looks engraved: a highlight copy goes one pixel right and down, then the
      // grey text over it. In the other order the highlight would cover the grey.
      DrawLine(canvas, *font, RECT{box.left + 1, box.top, box.right + 1, box.bottom}, top + 1, line,
               layout, Sys(COLOR_BTNHIGHLIGHT), textClip);
    }
    DrawLine(canvas, *font, box, top, line, layout,
             layout.disabled ? Sys(COLOR_GRAYTEXT) : layout.color, textClip);
    int width = font->TextWidth(line.text);
    // Repeats the alignment arithmetic of DrawLine, so the two must change together or focus
    // frames will no longer fit the text.
    int x = layout.align == Align::kLeft     ? box.left
            : layout.align == Align::kCenter ? (box.left + box.right - width) / 2
                                             : box.right - width;
    covered.left = std::min<LONG>(covered.left, x);
    covered.right = std::max<LONG>(covered.right, x + width);
    top += font->Height();
  }
  return covered;
}

int FontHeight() {
  const DialogFont* font = DialogFont::Get(8, false);
  return font == nullptr ? 13 : font->Height();
}

void DrawStatic(Surface& canvas, const Window& control, RECT r, RECT clip) {
  DWORD type = control.style & SS_TYPEMASK;
  // Static types outside this list draw nothing at all. The two numeric types end up left-aligned
  // and, unlike the three named ones, are not wrapped.
  if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != 0x0B && type != 0x0C) {
    return;
  }
  TextLayout layout;
  layout.align = type == SS_CENTER  ? Align::kCenter
                 : type == SS_RIGHT ? Align::kRight
                                    : Align::kLeft;
  layout.wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  layout.prefix = (control.style & SS_NOPREFIX) == 0;
  layout.disabled = !control.Enabled();
  layout.color = Sys(COLOR_WINDOWTEXT);
  DrawText(canvas, r, control.text, layout, clip);
}

// The default button's outer frame takes one pixel from the face, and everything else is measured
// from what remains. For a default button of 75 by 23 at 0,0 the face is {1,1,74,22}, the text box
// {3,3,72,20} and the focus frame {4,4,71,19}. A pushed button gets a flat shadow edge instead of
// the raised one, and its text moves one pixel right and down.
void DrawPushButton(Surface& canvas, const Window& control, RECT r, bool isDefault, bool focused,
                    RECT clip) {
  FillClipped(canvas, r, Sys(COLOR_BTNFACE), clip);
  RECT face = r;
  if (isDefault) {
    Frame3D(canvas, face, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME), clip);
    face = Shrunk(face, 1);
  }
  if (control.pushed) {
    Frame3D(canvas, face, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW), clip);
  } else {
    Frame3D(canvas, face, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW), clip);
    Frame3D(canvas, Shrunk(face, 1), Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW), clip);
  }
  TextLayout layout;
  layout.align = Align::kCenter;
  layout.verticalCenter = true;
  layout.disabled = !control.Enabled();
  layout.color = Sys(COLOR_BTNTEXT);
  RECT textBox = Shrunk(face, 2);
  if (control.pushed) OffsetRect(&textBox, 1, 1);
  DrawText(canvas, textBox, control.text, layout, clip);
  if (focused) DottedFrame(canvas, Shrunk(face, 3), Sys(COLOR_WINDOWFRAME), clip);
}

void DrawCheckMark(Surface& canvas, int left, int top, COLORREF color, RECT clip) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      if (kCheckMark[y][x] == '#') Pixel(canvas, left + x, top + y, color, clip);
    }
  }
}

void DrawCheckBox(Surface& canvas, const Window& control, RECT r, RECT clip) {
  int top = (r.top + r.bottom - kCheckBoxSize) / 2;
  RECT box{r.left, top, r.left + kCheckBoxSize, top + kCheckBoxSize};
  Frame3D(canvas, box, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), clip);
  Frame3D(canvas, Shrunk(box, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), clip);
  FillClipped(canvas, Shrunk(box, 2), control.Enabled() ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE),
              clip);
  COLORREF mark = control.Enabled() ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT);
  // Any state but BST_UNCHECKED gets the same mark, the indeterminate one included. The offset of
  // 3 centres it: 3 + 7 + 3 is the box size of 13.
  if (control.check != BST_UNCHECKED) DrawCheckMark(canvas, box.left + 3, box.top + 3, mark, clip);
}

// Picks each pixel's colour by its squared distance from the centre, which is 5.5 because the 12
// pixels run from 0 to 11. Pixel (0,5) has 30.25 + 0.25 = 30.5 and falls in the outer ring; pixel
// (5,5) has 0.5 and belongs to the dot.
void DrawRadio(Surface& canvas, const Window& control, RECT r, RECT clip) {
  int top = (r.top + r.bottom - kRadioSize) / 2;
  for (int y = 0; y < kRadioSize; ++y) {
    for (int x = 0; x < kRadioSize; ++x) {
      double dx = x - 5.5;
      double dy = y - 5.5;
      double distance2 = dx * dx + dy * dy;
      // Splits the rings along the diagonal for the sunken look; pixels exactly on it, where x + y
      // is 11, count as lower right.
      bool upperLeft = x + y < kRadioSize - 1;
      COLORREF color;
      // The square's corners are left alone, so the dialog's face shows around the circle; (0,0)
      // has a distance of 60.5.
      if (distance2 > 36.0) continue;
      if (distance2 > 25.0) {
        color = upperLeft ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_BTNHIGHLIGHT);
      } else if (distance2 > 16.0) {
        color = upperLeft ? Sys(COLOR_3DDKSHADOW) : Sys(COLOR_3DLIGHT);
      } else if (control.check != BST_UNCHECKED && distance2 <= 4.0) {
        color = control.Enabled() ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT);
      } else {
        color = control.Enabled() ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE);
      }
      Pixel(canvas, r.left + x, top + y, color, clip);
    }
  }
}

void DrawCheckOrRadio(Surface& canvas, const Window& control, RECT r, bool radio, bool focused,
                      RECT clip) {
  if (radio) {
    DrawRadio(canvas, control, r, clip);
  } else {
    DrawCheckBox(canvas, control, r, clip);
  }
  int boxSize = radio ? kRadioSize : kCheckBoxSize;
  // The label starts at offset 17 for a check box and 16 for a radio button, and keeps the
  // control's full height so that it centres on the same line as the box.
  RECT textBox{r.left + boxSize + kCheckTextGap, r.top, r.right, r.bottom};
  TextLayout layout;
  layout.verticalCenter = true;
  layout.wrap = true;
  layout.disabled = !control.Enabled();
  layout.color = Sys(COLOR_BTNTEXT);
  RECT covered = DrawText(canvas, textBox, control.text, layout, clip);
  if (focused && covered.right > covered.left) {
    RECT mark{covered.left - 1, covered.top - 1, covered.right + 1, covered.bottom + 1};
    // The focus frame hugs the text rather than the control, and is cut to the text box so that it
    // cannot run into the check box or radio circle.
    DottedFrame(canvas, Intersect(mark, textBox), Sys(COLOR_WINDOWFRAME), clip);
  }
}

void DrawGroupBox(Surface& canvas, const Window& control, RECT r, RECT clip) {
  int half = FontHeight() / 2;
  // Lowered by half a text line so that the top edge runs through the middle of the caption.
  RECT frame{r.left, r.top + half, r.right - 1, r.bottom - 1};
  Frame3D(canvas, frame, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW), clip);
  OffsetRect(&frame, 1, 1);
  Frame3D(canvas, frame, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNHIGHLIGHT), clip);
  Frame3D(canvas, RECT{r.left + 1, r.top + half + 1, r.right - 2, r.bottom - 2},
          Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW), clip);
  const DialogFont* font = DialogFont::Get(8, false);
  if (font == nullptr || control.text.empty()) return;
  // Stripped here only for measuring, so that the gap in the frame fits the text as shown;
  // DrawText gets the raw text and strips it again.
  ShownText shown = WithoutMnemonics(control.text, true);
  int width = font->TextWidth(shown.text);
  int left = r.left + 8;
  // Wipes the frame behind the caption with two pixels to spare on each side. It has to come after
  // the frames and before the text.
  FillClipped(canvas, RECT{left - 2, r.top, left + width + 2, r.top + font->Height()},
              Sys(COLOR_BTNFACE), clip);
  TextLayout layout;
  layout.disabled = !control.Enabled();
  layout.color = Sys(COLOR_BTNTEXT);
  DrawText(canvas, RECT{left, r.top, r.right - 8, r.top + font->Height()}, control.text, layout,
           clip);
}

void DrawEdit(Surface& canvas, const Window& control, RECT r, bool focused, RECT clip) {
  bool readOnly = (control.style & ES_READONLY) != 0;
  bool bordered = (control.style & WS_BORDER) != 0 || (control.exStyle & WS_EX_CLIENTEDGE) != 0;
  RECT inside = r;
  if (bordered) {
    Frame3D(canvas, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), clip);
    Frame3D(canvas, Shrunk(r, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), clip);
    inside = Shrunk(r, 2);
  }
  bool grey = readOnly || !control.Enabled();
  FillClipped(canvas, inside, grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW), clip);
  const DialogFont* font = DialogFont::Get(8, false);
  if (font == nullptr) return;
  RECT textClip =
      Intersect(RECT{inside.left + 2, inside.top, inside.right - 1, inside.bottom}, clip);
  int available = std::max(0, static_cast<int>(textClip.right - textClip.left));
  // The caret sits at selEnd, limited to the text's length because substr throws when its start
  // lies past the end.
  size_t caret = std::min(control.selEnd, control.text.size());
  int caretX = font->TextWidth(std::string_view(control.text).substr(0, caret));
  // Scrolls just far enough to put the caret in the last visible column: with 50 pixels available
  // and the caret at 60, the scroll is 11 and the caret shows at 49. An edit without focus shows
  // its text from the start.
  int scroll = focused && caretX > available - 1 ? caretX - available + 1 : 0;
  int x = inside.left + 2 - scroll;
  int top = bordered ? (inside.top + inside.bottom - font->Height()) / 2 : inside.top;
  int baseline = top + font->Ascent();
  COLORREF color = control.Enabled() ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT);
  // The selection may have been made backwards, so its ends are put in order. Only selEnd is
  // limited to the text; selStart is used as an index only once it is known to be smaller.
  size_t selStart = std::min(control.selStart, control.selEnd);
  size_t selEnd = std::min(std::max(control.selStart, control.selEnd), control.text.size());
  // Draws three runs, before, inside and after the selection, with the highlight filled before its
  // text goes on top. This path returns without a caret; an edit without focus shows neither
  // selection nor caret.
  if (focused && selStart < selEnd) {
    std::string_view text = control.text;
    int before = font->TextWidth(text.substr(0, selStart));
    int selected = font->TextWidth(text.substr(selStart, selEnd - selStart));
    font->Draw(canvas, x, baseline, text.substr(0, selStart), color, textClip);
    FillClipped(canvas, RECT{x + before, top, x + before + selected, top + font->Height()},
                Sys(COLOR_HIGHLIGHT), textClip);
    font->Draw(canvas, x + before, baseline, text.substr(selStart, selEnd - selStart),
               Sys(COLOR_HIGHLIGHTTEXT), textClip);
    font->Draw(canvas, x + before + selected, baseline, text.substr(selEnd), color, textClip);
    return;
  }
  font->Draw(canvas, x, baseline, control.text, color, textClip);
  if (focused && !readOnly) {
    FillClipped(canvas, RECT{x + caretX, top, x + caretX + 1, top + font->Height()},
                Sys(COLOR_WINDOWTEXT), textClip);
  }
}

// Copies what the owner last painted into the control's surface, whose pixels lie row after row
// with a stride of its width. RepaintOwnerDrawn must have run first for this to be current.
void DrawOwnerDrawn(Surface& canvas, const Window& control, RECT r, RECT clip) {
  const Surface& surface = control.surface;
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < surface.width; ++x) {
      Pixel(canvas, r.left + x, r.top + y,
            surface.pixels[static_cast<size_t>(y) * surface.width + x], clip);
    }
  }
}

// The selection mark and focus frame lie outside r: for r {10,10,30,25} the mark reaches
// {8,8,32,27} and the focus frame {7,7,33,28}. The clip passed in therefore has to be wider than
// the control.
void DrawColorBox(Surface& canvas, const Window& control, RECT r, bool focused, RECT clip) {
  if (control.check != BST_UNCHECKED) {
    RECT mark = r;
    InflateRect(&mark, 2, 2);
    Frame3D(canvas, mark, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME), clip);
    Frame3D(canvas, Shrunk(mark, 1), Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME), clip);
  }
  Frame3D(canvas, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), clip);
  Frame3D(canvas, Shrunk(r, 1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), clip);
  FillClipped(canvas, Shrunk(r, 2), control.color, clip);
  if (focused) {
    RECT mark = r;
    InflateRect(&mark, 3, 3);
    DottedFrame(canvas, mark, Sys(COLOR_WINDOWFRAME), clip);
  }
}

void DrawControl(Surface& canvas, const Window& control, POINT origin, RECT clip) {
  RECT r = control.rect;
  // The control's rectangle is relative to the client area; origin is that area's top left corner
  // on the canvas.
  OffsetRect(&r, origin.x, origin.y);
  RECT controlClip = Intersect(r, clip);
  bool focused = GetFocus() == control.handle;
  switch (control.windowClass) {
    case WindowClass::kStatic:
      DrawStatic(canvas, control, r, controlClip);
      break;
    case WindowClass::kEdit:
      DrawEdit(canvas, control, r, focused, controlClip);
      break;
    case WindowClass::kSwatch:
      // Gets the whole client area as its clip, unlike the other classes, because its marks are
      // drawn outside the control.
      DrawColorBox(canvas, control, r, focused, clip);
      break;
    case WindowClass::kButton:
      switch (control.ButtonType()) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
          DrawPushButton(canvas, control, r, control.ButtonType() == BS_DEFPUSHBUTTON, focused,
                         controlClip);
          break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
          DrawCheckOrRadio(canvas, control, r, false, focused, controlClip);
          break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          DrawCheckOrRadio(canvas, control, r, true, focused, controlClip);
          break;
        case BS_GROUPBOX:
          DrawGroupBox(canvas, control, r, controlClip);
          break;
        case BS_OWNERDRAW:
          DrawOwnerDrawn(canvas, control, r, controlClip);
          break;
      }
      break;
    case WindowClass::kPlain:
    case WindowClass::kDialog:
      break;
  }
}

void DrawCloseBox(Surface& canvas, RECT box, RECT clip) {
  FillClipped(canvas, box, Sys(COLOR_BTNFACE), clip);
  Frame3D(canvas, box, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW), clip);
  Frame3D(canvas, Shrunk(box, 1), Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW), clip);
  // Centres the cross in a box of 16 by 14: it is 8 wide, 7 plus the second pixel of thickness,
  // with 4 on each side, and 7 high with 3 above and 4 below. A change of the box's size needs new
  // offsets here.
  int left = box.left + 4;
  int top = box.top + 3;
  for (int i = 0; i < 7; ++i) {
    for (int thick = 0; thick < 2; ++thick) {
      Pixel(canvas, left + i + thick, top + i, Sys(COLOR_BTNTEXT), clip);
      Pixel(canvas, left + 6 - i + thick, top + i, Sys(COLOR_BTNTEXT), clip);
    }
  }
}

void DrawDialog(Surface& canvas, const Window& dialog, POINT canvasOrigin, bool active) {
  RECT whole{0, 0, canvas.width, canvas.height};
  RECT r = dialog.rect;
  // Turns the dialog's position into canvas coordinates; canvasOrigin is the top left corner of
  // the area that all the dialogs cover.
  OffsetRect(&r, -canvasOrigin.x, -canvasOrigin.y);
  FillClipped(canvas, r, Sys(COLOR_BTNFACE), whole);
  NonClient nonClient = NonClientOf(dialog);
  if (nonClient.frame >= 2) {
    Frame3D(canvas, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), whole);
    Frame3D(canvas, Shrunk(r, 1), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW), whole);
  } else if (nonClient.frame == 1) {
    Frame3D(canvas, r, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME), whole);
  }
  if (nonClient.caption > 0) {
    // The bar is one pixel shorter than the caption's height, which leaves a row of face colour
    // between it and the client area.
    RECT bar{r.left + nonClient.frame, r.top + nonClient.frame, r.right - nonClient.frame,
             r.top + nonClient.frame + nonClient.caption - 1};
    FillClipped(canvas, bar, active ? Sys(COLOR_ACTIVECAPTION) : Sys(COLOR_INACTIVECAPTION), whole);
    RECT closeBox{bar.right - 2 - kCloseBoxWidth, bar.top + 2, bar.right - 2,
                  bar.top + 2 + kCloseBoxHeight};
    bool closeBoxShown = (dialog.style & WS_SYSMENU) != 0;
    if (closeBoxShown) DrawCloseBox(canvas, closeBox, whole);
    if (const DialogFont* bold = DialogFont::Get(8, true)) {
      // Ends the title two pixels before the close box, or before the bar's end without one, so a
      // long title is cut off instead of running under the button.
      RECT titleClip{bar.left + 2, bar.top, closeBoxShown ? closeBox.left - 2 : bar.right - 2,
                     bar.bottom};
      int baseline = (bar.top + bar.bottom - bold->Height()) / 2 + bold->Ascent();
      bold->Draw(canvas, bar.left + 3, baseline, dialog.text,
                 active ? Sys(COLOR_CAPTIONTEXT) : Sys(COLOR_INACTIVECAPTIONTEXT), titleClip);
    }
  }
  POINT origin{r.left + nonClient.frame, r.top + nonClient.frame + nonClient.caption};
  RECT client{origin.x, origin.y, origin.x + ClientWidth(dialog), origin.y + ClientHeight(dialog)};
  for (HWND child : dialog.children) {
    // A handle in the list may no longer have a window object; such children are skipped, as
    // hidden ones are.
    std::shared_ptr<Window> control = FindWindowObject(child);
    if (control != nullptr && control->Visible()) {
      DrawControl(canvas, *control, origin, client);
    }
  }
}

// window and the dialogs it sits on, bottom first.
std::vector<std::shared_ptr<Window>> ModalStack(HWND window) {
  std::vector<std::shared_ptr<Window>> stack;
  std::shared_ptr<Window> object = FindWindowObject(window);
  // Climbs from the given window to its owners, putting each in front of the last, and stops at an
  // owner that is gone, hidden or not a dialog. An unknown handle or a child window leaves the
  // stack empty, which DrawAndEncode reports.
  while (object != nullptr && !object->IsChild()) {
    stack.insert(stack.begin(), object);
    std::shared_ptr<Window> owner = FindWindowObject(object->owner);
    if (owner == nullptr || owner->dialog == nullptr || !owner->Visible()) break;
    object = owner;
  }
  return stack;
}

// Repaints the owner-drawn controls, so that the picture shows what their owner draws now.
void RepaintOwnerDrawn(const std::vector<std::shared_ptr<Window>>& stack) {
  for (const std::shared_ptr<Window>& dialog : stack) {
    for (HWND child : dialog->children) {
      std::shared_ptr<Window> control = FindWindowObject(child);
      if (control != nullptr && control->windowClass == WindowClass::kButton &&
          control->ButtonType() == BS_OWNERDRAW) {
        control->dirty = true;
      }
    }
  }
  // Runs once, after the controls of every dialog in the stack have been marked, and before any
  // surface is copied.
  PaintPendingWindows();
}

// Where the encoder's bytes go, and whether the sink refused them.
struct PngTarget {
  FioScreenshotSink sink;
  void* context;
  // Set before the encoding is aborted, so that EncodePng can tell a refusal from a failure of
  // libpng itself.
  bool refused = false;
};

// png_error does not return: it calls EndEncoding, which jumps back to the setjmp in WritePngRows.
// Destructors on the way are not run, so no object that needs one may live in this function.
void WriteToSink(png_structp png, png_bytep data, size_t size) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  if (!target->sink(target->context, data, size)) {
    target->refused = true;
    png_error(png, "the screenshot's bytes were refused");
  }
}

// The sink has nothing to flush, but a function must be given: with a null pointer libpng falls
// back to its own flush, which takes the I/O pointer for a FILE.
void FlushNothing(png_structp) {}

// Failures end the encoding through the jump buffer, without a line of their own.
void EndEncoding(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// The one frame that calls libpng; rows are prepared by the caller.
bool WritePngRows(PngTarget& target, int width, int height, png_bytep* rows) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, EndEncoding, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Errors from the calls below land here a second time with a nonzero value. Both png and info
  // were set before this point and are not changed after it, so they still hold valid values for
  // the clean-up. Keep locals with destructors out of this function.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &target, WriteToSink, FlushNothing);
  // Eight bits per channel and no alpha, which must match the three bytes per pixel that EncodePng
  // lays out.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The picture as a PNG into target; the reason when it cannot be, empty when
// the sink refused its bytes.
std::string EncodePng(const Surface& image, PngTarget& target) {
  // Rows are packed without padding, and rows holds pointers into this buffer, so it must not be
  // resized afterwards. In a picture 200 wide, row 2 starts at byte 1200 and its pixel 5 at byte
  // 1215.
  std::vector<png_byte> bytes(static_cast<size_t>(image.width) * image.height * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    png_bytep row = bytes.data() + static_cast<size_t>(y) * image.width * 3;
    rows[static_cast<size_t>(y)] = row;
    for (int x = 0; x < image.width; ++x) {
      COLORREF pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      // COLORREF keeps red in its lowest byte, so the channels are taken out one by one in the
      // order PNG wants: 0x000000FF gives 255, 0, 0.
      row[3 * x] = GetRValue(pixel);
      row[3 * x + 1] = GetGValue(pixel);
      row[3 * x + 2] = GetBValue(pixel);
    }
  }
  // An empty result covers both success and a refusal; FioDrawScreenshot tells them apart by
  // target.refused.
  if (WritePngRows(target, image.width, image.height, rows.data()) || target.refused) return {};
  return "not enough memory to encode the picture";
}

// The dialog and the modal windows under it as a PNG into target; the reason
// when it cannot be drawn, empty when it was or when the sink refused.
std::string DrawAndEncode(HWND window, PngTarget& target) {
  std::vector<std::shared_ptr<Window>> stack = ModalStack(window);
  if (stack.empty()) return "no dialog to draw";
  // A picture without its texts would pass for the dialog as it looks.
  for (bool bold : {false, true}) {
    // Both faces are checked up front because control texts use the regular one and titles the
    // bold one, and the drawing code silently leaves out text whose font is missing.
    const std::string problem = DialogFontProblem(8, bold);
    if (!problem.empty()) return problem;
  }
  RepaintOwnerDrawn(stack);
  RECT bounds = stack.front()->rect;
  for (const std::shared_ptr<Window>& dialog : stack) {
    // Grows to cover every dialog: {100,100,300,250} and {250,200,500,400} give {100,100,500,400},
    // a canvas of 400 by 300. Parts that no dialog covers keep the desktop colour.
    bounds = RECT{std::min(bounds.left, dialog->rect.left), std::min(bounds.top, dialog->rect.top),
                  std::max(bounds.right, dialog->rect.right),
                  std::max(bounds.bottom, dialog->rect.bottom)};
  }
  Surface canvas;
  canvas.Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
  canvas.Fill(RECT{0, 0, canvas.width, canvas.height}, GetSysColor(COLOR_BACKGROUND));
  for (size_t i = 0; i < stack.size(); ++i) {
    // Later dialogs paint over earlier ones, and only the last, topmost one gets the active
    // caption colours.
    DrawDialog(canvas, *stack[i], POINT{bounds.left, bounds.top}, i + 1 == stack.size());
  }
  return EncodePng(canvas, target);
}

// A file named by the caller, opened when the first bytes come, so that a
// picture that cannot be drawn leaves no file.
struct ScreenshotFile {
  const char* path;
  std::FILE* file = nullptr;
  int error = 0;
};

BOOL WriteToFile(void* context, const void* bytes, size_t size) {
  auto* shot = static_cast<ScreenshotFile*>(context);
  if (shot->file == nullptr) shot->file = std::fopen(shot->path, "wb");
  if (shot->file != nullptr && std::fwrite(bytes, 1, size, shot->file) == size) return TRUE;
  // Saved at once, before another call can overwrite errno; it covers a failed open as well as a
  // short write. Returning FALSE then ends the encoding.
  shot->error = errno;
  return FALSE;
}

}  // namespace
}  // namespace fiowin

extern "C" {

// Returns TRUE only when the picture was drawn and the sink took every byte. When problem is
// given, it is written in every case, cut to problemSize: empty after success and also after a
// refusal, so a FALSE with an empty problem means that the sink refused.
BOOL FioDrawScreenshot(HWND window, FioScreenshotSink sink, void* context, char* problem,
                       int problemSize) {
  std::string reason;
  fiowin::PngTarget target{sink, context};
  try {
    reason = fiowin::DrawAndEncode(window, target);
  } catch (const std::bad_alloc&) {
    reason = "not enough memory to draw the dialog";
  }
  if (problem != nullptr && problemSize > 0) {
    std::snprintf(problem, static_cast<size_t>(problemSize), "%s", reason.c_str());
  }
  return reason.empty() && !target.refused;
}

BOOL FioSaveScreenshot(HWND window, const char* path) {
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "screenshot: no file name given\n");
    return FALSE;
  }
  fiowin::ScreenshotFile shot{path};
  char problem[512];
  BOOL drawn = FioDrawScreenshot(window, fiowin::WriteToFile, &shot, problem, sizeof problem);
  // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed save
  // even though the drawing succeeded.
  bool closed = shot.file == nullptr || std::fclose(shot.file) == 0;
  if (!closed && shot.error == 0) shot.error = errno;
  if (drawn && closed) return TRUE;
  // Removes the incomplete file, but only if this call opened it; when the open failed, whatever
  // stands at path is left alone.
  if (shot.file != nullptr) unlink(path);
  if (*problem != '\0') {
    std::fprintf(stderr, "screenshot: cannot draw %s: %s\n", path, problem);
  } else {
    // An empty problem means that the writing failed; EIO stands in when no error number was
    // recorded.
    std::fprintf(stderr, "screenshot: cannot write %s: %s\n", path,
                 std::strerror(shot.error != 0 ? shot.error : EIO));
  }
  return FALSE;
}

}  // extern "C"
