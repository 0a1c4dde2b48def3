// The swatch button's drawing, pixel by pixel on a window's surface, pressed
// and not, for systems before major version 4 and after.
#include "ui/color_swatch_button.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fio_dialog_script.h"
#include "platform/scoped_environment.h"

namespace {

// A COLORREF keeps red in its low byte, so this is red 0x12, green 0x34, blue 0x56. The three
// differ, so swapped channels would show.
constexpr COLORREF kSwatch = 0x00563412;
constexpr COLORREF kUntouched = 0x00EFCDAB;

// A 6 by 5 owner-drawn button in a window of its own.
class SwatchButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, the same 1006 that Draw puts
    // into CtlID.
    button_ = CreateWindowExA(0, "Button", "Color", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 5, 5, 6,
                              5, parent_, reinterpret_cast<HMENU>(1006), nullptr, nullptr);
    ASSERT_NE(button_, nullptr);
  }
  // Destroying the parent destroys the button with it.
  void TearDown() override { DestroyWindow(parent_); }

  // Draws the button on a surface first filled with kUntouched and reads it
  // back as one letter per pixel.
  std::vector<std::string> Draw(const char* version, bool pressed) {
    // Set before the swatch is made and drawn, so that both steps run under the version being
    // tested.
    fiowin_test::ScopedEnv env("FIO_WINDOWS_VERSION", version);
    HDC dc = GetDC(button_);
    RECT all = {0, 0, 6, 5};
    HBRUSH untouched = CreateSolidBrush(kUntouched);
    FillRect(dc, &all, untouched);
    DeleteObject(untouched);

    CColorSwatchButton swatch;
    swatch.color = kSwatch;
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 1006;
    item.itemAction = ODA_DRAWENTIRE;
    // The focus bit is set in both states, so the expected pictures also show that focus adds no
    // mark of its own.
    item.itemState = pressed ? ODS_SELECTED | ODS_FOCUS : ODS_FOCUS;
    item.hwndItem = button_;
    item.hDC = dc;
    item.rcItem = all;
    swatch.DrawItem(&item);
    ReleaseDC(button_, dc);

    // Keyed by colour, so two equal colours would collapse into one entry and make a letter
    // ambiguous; the size check catches that.
    const std::map<COLORREF, char> letters = {{GetSysColor(COLOR_BTNHIGHLIGHT), 'H'},
                                              {GetSysColor(COLOR_WINDOWFRAME), 'F'},
                                              {GetSysColor(COLOR_BTNSHADOW), 'S'},
                                              {GetSysColor(COLOR_BTNFACE), 'B'},
                                              {kSwatch, 'C'},
                                              {kUntouched, '.'}};
    EXPECT_EQ(letters.size(), 6u) << "the system colours must differ for this test";
    std::vector<std::string> rows;
    for (int y = 0; y < 5; ++y) {
      std::string row;
      for (int x = 0; x < 6; ++x) {
        // Reads the window's surface, not the device context, which is already released. A colour
        // outside the map becomes '?', which matches no expected row.
        auto it = letters.find(FioGetWindowPixel(button_, x, y));
        row += it == letters.end() ? '?' : it->second;
      }
      rows.push_back(row);
    }
    return rows;
  }

  HWND parent_ = nullptr;
  HWND button_ = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(SwatchButtonTest, DrawsTheFaceOfEachVersionAroundTheSwatch) {
  // Rows run from top to bottom. From version 4 on, pressing swaps highlight with frame and face
  // with shadow, so "HBBBSF" becomes "FSSSBH". In 3.10 the frame stays, and only the inner edges
  // change, from H and S to S and B. In all cases the swatch itself is the two pixels at x 2 and 3
  // of row 2.
  const struct {
    const char* version;
    bool pressed;
    Rows rows;
  } cases[] = {
      {"4.0", false, {"HHHHHF", "HBBBSF", "HBCCSF", "HSSSSF", "FFFFFF"}},
      {"4.0", true, {"FFFFFH", "FSSSBH", "FSCCBH", "FBBBBH", "HHHHHH"}},
      {"6.2", false, {"HHHHHF", "HBBBSF", "HBCCSF", "HSSSSF", "FFFFFF"}},
      // Before version 4 the window-frame border leaves its corners alone.
      {"3.10", false, {".FFFF.", "FHHHSF", "FHCCSF", "FSSSSF", ".FFFF."}},
      {"3.10", true, {".FFFF.", "FSSSBF", "FSCCBF", "FBBBBF", ".FFFF."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Draw(c.version, c.pressed), c.rows)
        << "version " << c.version << (c.pressed ? ", pressed" : ", not pressed");
  }
}

}  // namespace
