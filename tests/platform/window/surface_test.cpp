// Window surfaces: system colours, brushes, fills and pixels, and owner-drawn
// buttons painted by their dialog through WM_DRAWITEM.
#include <vector>

#include "window_test_support.h"

namespace window_test {
namespace {

using SurfaceTest = WindowTest;

// Checks the colours and brushes the system hands out, then what drawing leaves in a window's
// pixels. The first two tests call the API directly. The SurfaceTest ones queue a lambda with
// WhileOpen and then call RunDialog, so the lambda runs while the dialog is open and its captured
// locals hold results once RunDialog returns. The swatch button is painted by RecordingDialogProc,
// which fills it with log_.swatchColor and records every WM_DRAWITEM in log_.drawItems.
TEST(SystemColors, AreTheClassicThreeDScheme) {
  struct Case {
    int index;
    COLORREF color;
  };
  const Case cases[] = {
      {COLOR_BTNFACE, RGB(192, 192, 192)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
      {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
      {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_BTNTEXT, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSysColor(c.index), c.color) << "colour " << c.index;
  // An index out of range gives 0, which is also the value of black, so only the null brush below
  // tells an unknown index from a black one.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(1000), 0u);
  EXPECT_EQ(GetSysColorBrush(1000), nullptr);
}

TEST(Brushes, AreDeletedOnceAndSystemBrushesStay) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(brush));
  // The handle is stale after the first delete, and a second delete must report that.
  EXPECT_FALSE(DeleteObject(brush));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  // The call reports success, yet the next line must get the same handle again.
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face) << "deleting a system brush is harmless";
}

TEST_F(SurfaceTest, FillsAndPixelsOnAWindowsSurface) {
  WhileOpen([&](HWND dialog) {
    HWND swatch = GetDlgItem(dialog, IDC_SWATCH);
    RECT client;
    GetClientRect(swatch, &client);
    HDC dc = GetDC(swatch);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), swatch);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive: this covers x 2 to 4 and y 3 to 6, so (4,6) is red while
    // (5,6) and (4,7) keep the grey below.
    RECT inner{2, 3, 5, 7};
    // FillRect takes a system colour as its index plus one in place of a brush handle; the one
    // keeps index 0 apart from a null brush.
    EXPECT_EQ(FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1)), 1);
    EXPECT_EQ(FillRect(dc, &inner, red), 1);
    struct Pixel {
      int x, y;
      COLORREF color;
    };
    const Pixel pixels[] = {
        {2, 3, RGB(255, 0, 0)},
        {4, 6, RGB(255, 0, 0)},
        {5, 6, RGB(128, 128, 128)},
        {4, 7, RGB(128, 128, 128)},
        {1, 3, RGB(128, 128, 128)},
        {0, 0, RGB(128, 128, 128)},
        {static_cast<int>(client.right) - 1, static_cast<int>(client.bottom) - 1,
         RGB(128, 128, 128)},
        {static_cast<int>(client.right), 0, CLR_INVALID},
        {0, static_cast<int>(client.bottom), CLR_INVALID},
        {-1, 0, CLR_INVALID},
    };
    // Each pixel is read through the DC and straight from the window, and both must agree, also on
    // CLR_INVALID just outside the client area.
    for (const Pixel& p : pixels) {
      EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << p.x << "," << p.y;
      EXPECT_EQ(FioGetWindowPixel(swatch, p.x, p.y), p.color) << p.x << "," << p.y;
    }
    // A fill reaching past the surface is clipped to it.
    RECT beyond{-10, -10, 1, 1};
    // After clipping only pixel (0,0) is left of this rectangle, so (1,1) stays grey.
    EXPECT_EQ(FillRect(dc, &beyond, red), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(128, 128, 128));
    // An opaque ExtTextOutA without text fills with the background colour.
    SetBkColor(dc, RGB(0, 0, 255));
    RECT blue{6, 1, 8, 2};
    EXPECT_TRUE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &blue, nullptr, 0, nullptr));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(0, 0, 255));
    // Without ETO_OPAQUE and with real text the call is expected to fail.
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, "text", 4, nullptr));
    // A value that is neither a brush nor a small colour index makes the fill return 0.
    EXPECT_EQ(FillRect(dc, &inner, reinterpret_cast<HBRUSH>(0x7FFF0000)), 0);
    DeleteObject(red);
    EXPECT_EQ(ReleaseDC(swatch, dc), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID) << "a released DC is gone";
  });
  RunDialog(IDD_CONTROLS);
}

TEST_F(SurfaceTest, OwnerDrawnButtonsArePaintedByTheirDialog) {
  // CLR_INVALID is no colour a fill can leave, so the checks fail if the lambda never ran.
  COLORREF first = CLR_INVALID;
  COLORREF afterInvalidate = CLR_INVALID;
  size_t drawsBeforeClick = 0;
  log_.swatchColor = RGB(10, 20, 30);
  WhileOpen([&](HWND dialog) {
    HWND swatch = GetDlgItem(dialog, IDC_SWATCH);
    first = FioGetWindowPixel(swatch, 3, 3);
    log_.swatchColor = RGB(40, 50, 60);
    // Invalidating only marks the button; UpdateWindow makes it paint at once, so the pixel read
    // next already has the new colour.
    InvalidateRect(swatch, nullptr, TRUE);
    UpdateWindow(swatch);
    afterInvalidate = FioGetWindowPixel(swatch, 3, 3);
    // Draws so far, and so the index of the first draw the click causes.
    drawsBeforeClick = log_.drawItems.size();
  });
  // Queued after the lambda, so the click comes once drawsBeforeClick is set.
  FioScriptClick(IDC_SWATCH);
  RunDialog(IDD_CONTROLS);
  EXPECT_EQ(first, RGB(10, 20, 30)) << "painted when the dialog was shown";
  EXPECT_EQ(afterInvalidate, RGB(40, 50, 60));
  ASSERT_GE(log_.drawItems.size(), drawsBeforeClick + 2);
  const DRAWITEMSTRUCT& entire = log_.drawItems.front();
  EXPECT_EQ(entire.CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(entire.CtlID, static_cast<UINT>(IDC_SWATCH));
  EXPECT_EQ(entire.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(entire.rcItem.left, 0);
  EXPECT_EQ(entire.rcItem.right, 33) << "22 dialog units at 6 pixels per 4";
  EXPECT_EQ(entire.rcItem.bottom, 24) << "15 dialog units at 13 pixels per 8";
  // The click presses and releases the button: drawn selected, then not.
  const DRAWITEMSTRUCT& pressed = log_.drawItems[drawsBeforeClick];
  const DRAWITEMSTRUCT& released = log_.drawItems[drawsBeforeClick + 1];
  EXPECT_EQ(pressed.itemAction, static_cast<UINT>(ODA_SELECT));
  EXPECT_NE(pressed.itemState & ODS_SELECTED, 0u);
  EXPECT_NE(pressed.itemState & ODS_FOCUS, 0u);
  EXPECT_EQ(released.itemState & ODS_SELECTED, 0u);
  EXPECT_EQ(log_.commands.front(), IDC_SWATCH);
}

TEST_F(SurfaceTest, ASurfaceIsCutOffAtItsLargestSide) {
  COLORREF inside = CLR_INVALID;
  // Starts as a valid colour, unlike inside, because CLR_INVALID is the result expected here.
  COLORREF beyond = 0;
  RECT client{};
  WhileOpen([&](HWND dialog) {
    HWND swatch = GetDlgItem(dialog, IDC_SWATCH);
    GetClientRect(swatch, &client);
    // Sides stop at 4096 pixels, so 4095 is the last valid coordinate and 4096 the first invalid
    // one.
    inside = FioGetWindowPixel(swatch, 4095, 4095);
    beyond = FioGetWindowPixel(swatch, 4096, 0);
  });
  RunDialog(IDD_HUGE);
  EXPECT_EQ(client.right, 45000) << "the window keeps its size";
  EXPECT_EQ(inside, RGB(0, 0, 0)) << "painted by the dialog";
  EXPECT_EQ(beyond, CLR_INVALID);
}

}  // namespace
}  // namespace window_test
