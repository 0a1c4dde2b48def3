// Screenshots: the PNG has the dialog's size (or the size of a dialog and the
// chooser over it), shows owner-drawn controls as their owner painted them,
// and a file that cannot be written is reported and counted.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../scoped_environment.h"
#include "window_test_support.h"

namespace window_test {
namespace {

using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Pixels lie row by row from the top, three bytes each and no padding between rows. The vector is
// empty until ReadPicture succeeds, so At has nothing to index before that.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<png_byte> rgb;
  COLORREF At(int x, int y) const {
    // In a picture 100 wide, the pixel (2, 1) starts at byte (1 * 100 + 2) * 3 = 306. The index is
    // not checked: a point must lie inside the picture, so screen coordinates have to be made
    // relative to the window first.
    const png_byte* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// Reads in libpng's two steps: the first parses the header and gives the size, the second converts
// the pixels. False from the first step leaves picture as it was; false from the second leaves it
// sized but without usable pixels.
bool ReadPicture(const std::string& path, Picture& picture) {
  png_image image{};
  // libpng compares this field with its own version and refuses the image if it is not set.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before PNG_IMAGE_SIZE is used, since that macro counts the bytes from the format: three
  // for each pixel here. The second step converts to this format whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is what the index in Picture::At assumes.
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The pixels of rect (screen coordinates) in a picture of the window at origin.
std::vector<COLORREF> Area(const Picture& picture, RECT rect, POINT origin) {
  std::vector<COLORREF> pixels;
  // The right and bottom edges are exclusive, as usual for a RECT: 10 by 4 gives 40 pixels. The
  // fixed row order makes two results for the same rect equal only when each pixel agrees.
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    for (LONG x = rect.left; x < rect.right; ++x)
      pixels.push_back(picture.At(x - origin.x, y - origin.y));
  }
  return pixels;
}

// Googletest builds a new fixture for each test, so each has its own dir_. The base class clears
// the script before a test and expects no action left in it afterwards.
class ScreenshotTest : public WindowTest {
 protected:
  ScopedTempDir dir_;
};

// The steps are queued first and run only once RunDialog opens the dialog. The queued code may
// refer to locals of the test because RunDialog returns before they go out of scope.
TEST_F(ScreenshotTest, ShowsTheDialogAtItsSizeWithTheOwnerDrawnSwatch) {
  std::string path = dir_ / "controls.png";
  RECT window{};
  RECT swatch{};
  // RecordingDialogProc fills the control with this colour on WM_DRAWITEM, so it is set before the
  // dialog opens. Its three channels differ, so swapped red and blue would be noticed.
  log_.swatchColor = RGB(12, 200, 34);
  WhileOpen([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_NAME, "typed text");
    SetDlgItemTextA(dialog, IDC_READ_ONLY, "read-only text");
    CheckDlgButton(dialog, IDC_CHECK, BST_CHECKED);
    CheckDlgButton(dialog, IDC_FAST, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, IDHELP), FALSE);
    // The rectangles are taken while the dialog is open, as its windows are gone once RunDialog
    // returns.
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDC_SWATCH), &swatch);
  });
  FioScriptScreenshot(path.c_str());
  FioScriptPressKey(FIO_KEY_ESCAPE);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_EQ(FioScriptFailures(), 0);

  Picture picture;
  ASSERT_TRUE(ReadPicture(path, picture));
  EXPECT_EQ(picture.width, window.right - window.left);
  EXPECT_EQ(picture.height, window.bottom - window.top);
  // The swatch's centre in screen coordinates, made relative to the window: a swatch from 110 to
  // 130 in a window starting at 100 gives 120 - 100 = 20.
  int x = (swatch.left + swatch.right) / 2 - window.left;
  int y = (swatch.top + swatch.bottom) / 2 - window.top;
  EXPECT_EQ(picture.At(x, y), RGB(12, 200, 34));
}

// Points of the picture, relative to a control's rectangle on the screen.
TEST_F(ScreenshotTest, DrawsFrameCaptionAndControlsInTheSystemColours) {
  std::string path = dir_ / "colours.png";
  RECT window{};
  RECT swatch{};
  RECT name{};
  RECT readOnly{};
  WhileOpen([&](HWND dialog) {
    // Hiding keeps the control's rectangle, so its centre can still be sampled and must show the
    // dialog's face.
    ShowWindow(GetDlgItem(dialog, IDC_SWATCH), SW_HIDE);
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDC_SWATCH), &swatch);
    GetWindowRect(GetDlgItem(dialog, IDC_NAME), &name);
    GetWindowRect(GetDlgItem(dialog, IDC_READ_ONLY), &readOnly);
    // The focus goes to a control of which no point is sampled below.
    SetFocus(GetDlgItem(dialog, IDC_CHECK));
  });
  FioScriptScreenshot(path.c_str());
  RunDialog(IDD_CONTROLS);
  Picture picture;
  ASSERT_TRUE(ReadPicture(path, picture));
  struct Point {
    const char* what;
    LONG x, y;
    COLORREF color;
  };
  // The last frame pixel is at right - 1 and bottom - 1, the edges being exclusive. The edits are
  // sampled 4 pixels in from there, past their sunken edge: a right edge of 200 gives x = 196.
  const Point points[] = {
      {"frame, outer top-left", window.left, window.top, GetSysColor(COLOR_3DLIGHT)},
      {"frame, outer bottom-right", window.right - 1, window.bottom - 1,
       GetSysColor(COLOR_3DDKSHADOW)},
      {"caption bar", window.left + 60, window.top + 5, GetSysColor(COLOR_ACTIVECAPTION)},
      {"a hidden control is not drawn", (swatch.left + swatch.right) / 2,
       (swatch.top + swatch.bottom) / 2, GetSysColor(COLOR_BTNFACE)},
      {"an edit's sunken edge", name.left, name.top, GetSysColor(COLOR_BTNSHADOW)},
      {"an edit's background", name.right - 4, name.bottom - 4, GetSysColor(COLOR_WINDOW)},
      {"a read-only edit's background", readOnly.right - 4, readOnly.bottom - 4,
       GetSysColor(COLOR_BTNFACE)},
  };
  for (const Point& p : points) {
    EXPECT_EQ(picture.At(p.x - window.left, p.y - window.top), p.color) << p.what;
  }
}

// ChooseColorA is modal, so the first queued call does not return until the chooser closes. The
// steps queued after it therefore run with the chooser on top, up to the cancel; Escape is then
// left for the owner dialog.
TEST_F(ScreenshotTest, ShowsTheChooserOverItsOwner) {
  std::string path = dir_ / "chooser.png";
  RECT owner{};
  RECT chooser{};
  static COLORREF custom[16];
  // The array is static and outlives the test, so it is filled anew on each run.
  std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
  WhileOpen([&](HWND dialog) {
    GetWindowRect(dialog, &owner);
    CHOOSECOLORA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpCustColors = custom;
    request.rgbResult = RGB(255, 0, 0);
    request.Flags = CC_RGBINIT;
    ChooseColorA(&request);
  });
  WhileOpen([&](HWND window) { GetWindowRect(window, &chooser); });
  FioScriptScreenshot(path.c_str());
  FioScriptCancelColor();
  FioScriptPressKey(FIO_KEY_ESCAPE);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);

  Picture picture;
  ASSERT_TRUE(ReadPicture(path, picture));
  // The picture spans the rectangle around both windows: an owner from 100 to 400 and a chooser
  // from 50 to 350 give a width of 400 - 50 = 350.
  EXPECT_EQ(picture.width,
            std::max(owner.right, chooser.right) - std::min(owner.left, chooser.left));
  EXPECT_EQ(picture.height,
            std::max(owner.bottom, chooser.bottom) - std::min(owner.top, chooser.top));
}

TEST_F(ScreenshotTest, UnwritableFileIsReportedAndCounted) {
  std::string path = dir_ / "missing-directory/shot.png";
  FioScriptScreenshot(path.c_str());
  // The message is written while the dialog runs, so capturing has to begin before RunDialog.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(path), std::string::npos) << errors;
  EXPECT_EQ(FioScriptFailures(), 1);
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

// The caller's own output takes the same picture as a file, and one that
// refuses the bytes ends it with no reason of the drawing's.
TEST_F(ScreenshotTest, ACallersSinkTakesThePictureOrRefusesIt) {
  struct Taken {
    std::vector<uint8_t> bytes;
    size_t refuseAfter = SIZE_MAX;
  };
  // The lambda captures nothing and reaches its state through context, which lets one sink serve
  // both Taken objects.
  const FioScreenshotSink take = [](void* context, const void* bytes, size_t size) -> BOOL {
    auto* taken = static_cast<Taken*>(context);
    // A block is refused whole, before any of it is stored: with 90 bytes held and a limit of 100,
    // a block of 20 leaves 90. The total thus never passes the limit.
    if (taken->bytes.size() + size > taken->refuseAfter) return FALSE;
    const auto* first = static_cast<const uint8_t*>(bytes);
    taken->bytes.insert(taken->bytes.end(), first, first + size);
    return TRUE;
  };
  std::string path = dir_ / "file.png";
  Taken whole;
  Taken refused;
  refused.refuseAfter = 100;
  // The results and the text start at values other than those expected, so a call that never ran,
  // or one that left problem untouched, fails the checks.
  BOOL wholeDrawn = FALSE;
  BOOL refusedDrawn = TRUE;
  char problem[200] = "unchanged";
  WhileOpen([&](HWND dialog) {
    wholeDrawn = FioDrawScreenshot(dialog, take, &whole, nullptr, 0);
    refusedDrawn = FioDrawScreenshot(dialog, take, &refused, problem, sizeof problem);
  });
  FioScriptScreenshot(path.c_str());
  FioScriptPressKey(FIO_KEY_ESCAPE);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_TRUE(wholeDrawn);
  EXPECT_FALSE(refusedDrawn);
  EXPECT_STREQ(problem, "");
  EXPECT_LE(refused.bytes.size(), 100u);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // One byte more than was taken, so that a longer file shows: after 5000 bytes taken, a matching
  // file reads 5000, a longer one 5001.
  std::vector<uint8_t> written(whole.bytes.size() + 1);
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_TRUE(written == whole.bytes)
      << written.size() << " bytes in the file, " << whole.bytes.size() << " taken";
}

// Texts are bytes of code page 1252: 0x80 to 0x9F are drawn as the characters
// they stand for (the euro sign, quotes, dashes, ...), and only the five bytes
// the code page leaves unassigned show the font's missing glyph.
TEST_F(ScreenshotTest, DrawsTheTextsInCodePage1252) {
  const struct {
    const char* text;
    bool assigned;
  } cases[] = {
      {"\x80", true},  {"\x85", true},  {"\x92", true},  {"\x96", true},
      {"\x99", true},  {"\x9F", true},  {"\xE9", true},  {"\x8D", false},
      {"\x8F", false}, {"\x90", false}, {"\x9D", false},
  };
  RECT window{};
  RECT text{};
  auto shoot = [&](const std::string& shown, const std::string& name) {
    // The text is captured by value because the queued code runs after shoot has returned.
    WhileOpen([shown](HWND dialog) { SetDlgItemTextA(dialog, IDC_AMPERSAND, shown.c_str()); });
    FioScriptScreenshot((dir_ / name).c_str());
  };
  WhileOpen([&](HWND dialog) {
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, IDC_AMPERSAND), &text);
  });
  shoot("", "empty.png");
  shoot("\x81", "unassigned.png");
  for (size_t i = 0; i < std::size(cases); ++i) shoot(cases[i].text, std::to_string(i) + ".png");
  FioScriptPressKey(FIO_KEY_ESCAPE);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_EQ(FioScriptFailures(), 0);

  const POINT origin{window.left, window.top};
  Picture empty;
  Picture unassigned;
  ASSERT_TRUE(ReadPicture(dir_ / "empty.png", empty));
  ASSERT_TRUE(ReadPicture(dir_ / "unassigned.png", unassigned));
  // The picture of 0x81, the fifth unassigned byte, is the reference. The others match it in the
  // text's area exactly when their byte is unassigned.
  const std::vector<COLORREF> missingGlyph = Area(unassigned, text, origin);
  EXPECT_NE(missingGlyph, Area(empty, text, origin)) << "the missing glyph is drawn";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message()
                 << "byte " << std::hex
                 << static_cast<int>(static_cast<unsigned char>(cases[i].text[0])));
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_ / (std::to_string(i) + ".png"), picture));
    EXPECT_EQ(Area(picture, text, origin) != missingGlyph, cases[i].assigned);
  }
}

// A font that cannot be drawn with fails the screenshot, naming the file,
// instead of giving a picture without its texts.
TEST_F(ScreenshotTest, AFontThatCannotBeLoadedFailsTheScreenshot) {
  WriteAll(dir_ / "not-a-font.ttf", "plain text");
  const struct {
    std::string font;
    const char* reason;
  } cases[] = {
      {dir_ / "missing.ttf", "cannot be read: No such file or directory"},
      {dir_ / "not-a-font.ttf", "is not a font file that FreeType can read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    ScopedEnv font("FIO_FONT", c.font.c_str());
    std::string path = dir_ / "shot.png";
    // Also resets the failure count, so each round expects 1 and not a running total.
    FioScriptClear();
    FioScriptScreenshot(path.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
    std::string errors = testing::internal::GetCapturedStderr();
    // The whole output is compared, so a further message would fail the test too.
    EXPECT_EQ(errors, "screenshot: cannot draw " + path + ": the font " + c.font +
                          " named by FIO_FONT " + c.reason + "\n");
    EXPECT_EQ(FioScriptFailures(), 1);
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  }
}

}  // namespace
}  // namespace window_test
