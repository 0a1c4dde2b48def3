// The dialog font through FreeType.
//
// A template's "MS Sans Serif" at 8 points is, at 96 pixels per inch, a font
// whose characters are 11 pixels high (8 * 96 / 72, rounded). Liberation Sans
// Regular at 11 pixels per em has the ascent 10 and the descent 3 (its scaled
// ascender rounded up and descender rounded down), so a character cell 13
// pixels high, and its 52 letters are 334 pixels wide with hinted advances,
// which gives the average width (334 / 26 + 1) / 2 = 6: base units of 6 by 13,
// those of the bitmap font the templates were laid out for. (DejaVu Sans, the
// fallback, gives 7 by 14.) Whatever file is used, its own metrics count.
#include "dialog_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "../../code_page_1252.h"

namespace fiowin {
namespace {

constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;
constexpr BaseUnits kReferenceUnits = {6, 13};
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct FontFiles {
  const char* regular;
  const char* bold;
};
constexpr FontFiles kFontFiles[] = {
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

bool Readable(const char* path) { return path != nullptr && access(path, R_OK) == 0; }

const char* ChosenFontFile() {
  const char* chosen = std::getenv("FIO_FONT");
  return chosen != nullptr && *chosen != '\0' ? chosen : nullptr;
}

std::string FontFile(bool bold) {
  if (const char* chosen = ChosenFontFile()) return chosen;
  for (const FontFiles& files : kFontFiles) {
    if (Readable(files.regular)) return bold && Readable(files.bold) ? files.bold : files.regular;
  }
  return {};
}

// The module's texts are bytes of code page 1252; the font is indexed by
// Unicode. The five unassigned bytes stand for the controls of their own
// number, as Windows maps them, and so show the font's missing glyph.
FT_ULong CharacterCode(unsigned char byte) {
  const char32_t character = cp1252::CharacterOfByte(byte);
  return character != 0 ? character : byte;
}

class FontLibrary {
 public:
  ~FontLibrary() {
    fonts.clear();
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Library Library() {
    if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
    return library;
  }
  // By file and size, so that a change of FIO_FONT takes effect at the next text.
  std::map<std::pair<std::string, int>, std::unique_ptr<DialogFont>> fonts;

 private:
  FT_Library library = nullptr;
};

FontLibrary& Fonts() {
  static FontLibrary fonts;
  return fonts;
}

}  // namespace

struct DialogFont::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

DialogFont::~DialogFont() = default;

int FontPixels(int pointSize) {
  return (pointSize * kPixelsPerInch + kPointsPerInch / 2) / kPointsPerInch;
}

const DialogFont* DialogFont::Get(int pointSize, bool bold) {
  FontLibrary& fonts = Fonts();
  std::string file = FontFile(bold);
  auto key = std::make_pair(file, pointSize);
  auto it = fonts.fonts.find(key);
  if (it != fonts.fonts.end()) return it->second.get();
  std::unique_ptr<DialogFont> font(new DialogFont);
  font->face_ = std::make_unique<Face>();
  FT_Library library = fonts.Library();
  int pixels = FontPixels(std::max(1, pointSize));
  if (library == nullptr || file.empty() ||
      FT_New_Face(library, file.c_str(), 0, &font->face_->face) != 0 ||
      FT_Set_Pixel_Sizes(font->face_->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    fonts.fonts.emplace(key, nullptr);
    return nullptr;
  }
  FT_Face face = font->face_->face;
  // FreeType rounds the scaled ascender up and the descender down, so that
  // the cell holds every glyph, as a font's character height does.
  font->ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  font->descent_ = static_cast<int>(-face->size->metrics.descender >> 6);
  int extent = 0;
  for (char c : kLetters) extent += font->Advance(static_cast<unsigned char>(c));
  font->averageWidth_ = (extent / 26 + 1) / 2;
  const DialogFont* result = font.get();
  fonts.fonts.emplace(key, std::move(font));
  return result;
}

int DialogFont::Advance(unsigned char c) const {
  if (FT_Load_Char(face_->face, CharacterCode(c), FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>((face_->face->glyph->advance.x + 32) >> 6);
}

int DialogFont::TextWidth(std::string_view text) const {
  int width = 0;
  for (char c : text) width += Advance(static_cast<unsigned char>(c));
  return width;
}

void DialogFont::Draw(Surface& target, int x, int baseline, std::string_view text, COLORREF color,
                      RECT clip) const {
  clip.left = std::max<LONG>(clip.left, 0);
  clip.top = std::max<LONG>(clip.top, 0);
  clip.right = std::min<LONG>(clip.right, target.width);
  clip.bottom = std::min<LONG>(clip.bottom, target.height);
  for (char c : text) {
    if (FT_Load_Char(face_->face, CharacterCode(static_cast<unsigned char>(c)), FT_LOAD_RENDER) !=
        0) {
      continue;
    }
    FT_GlyphSlot glyph = face_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    int left = x + glyph->bitmap_left;
    int top = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      int py = top + static_cast<int>(row);
      if (py < clip.top || py >= clip.bottom) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        int px = left + static_cast<int>(column);
        if (px < clip.left || px >= clip.right) continue;
        unsigned coverage = bitmap.buffer[row * bitmap.pitch + column];
        if (coverage == 0) continue;
        COLORREF& pixel = target.At(px, py);
        auto blend = [&](int shift) {
          unsigned under = (pixel >> shift) & 0xFF;
          unsigned over = (color >> shift) & 0xFF;
          return ((over * coverage + under * (255 - coverage) + 127) / 255) << shift;
        };
        pixel = blend(0) | blend(8) | blend(16);
      }
    }
    x += static_cast<int>((glyph->advance.x + 32) >> 6);
  }
}

std::string DialogFontProblem(int pointSize, bool bold) {
  if (DialogFont::Get(pointSize, bold) != nullptr) return {};
  const std::string file = FontFile(bold);
  if (file.empty()) {
    return "no font for the dialogs' texts: neither Liberation Sans nor DejaVu Sans is "
           "installed, and FIO_FONT names none";
  }
  const std::string font =
      "the font " + file + (ChosenFontFile() != nullptr ? " named by FIO_FONT" : "");
  if (!Readable(file.c_str())) {
    const int error = errno;
    return font + " cannot be read: " + std::strerror(error);
  }
  return font + " is not a font file that FreeType can read";
}

BaseUnits DialogBaseUnits(int pointSize) {
  const DialogFont* font = DialogFont::Get(pointSize, false);
  if (font == nullptr) {
    return {kReferenceUnits.x * FontPixels(pointSize) / FontPixels(8),
            kReferenceUnits.y * FontPixels(pointSize) / FontPixels(8)};
  }
  return {font->AverageWidth(), font->Height()};
}

}  // namespace fiowin
