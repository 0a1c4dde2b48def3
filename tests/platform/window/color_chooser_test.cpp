// The colour chooser: confirmed with a colour or cancelled by the script,
// custom colours defined into and kept in the caller's array, the hook's
// initialisation, refused requests, and the chooser opened from a dialog.
#include <algorithm>
#include <array>

#include "window_test_support.h"

namespace window_test {
namespace {

// Fills the boxes before each test, so any other value shows that a call has defined a colour
// there.
constexpr COLORREF kWhite = RGB(255, 255, 255);

class ColorChooserTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    custom_.fill(kWhite);
    request_.lStructSize = sizeof request_;
    // The chooser writes custom colours through this pointer, so custom_ has to live as long as
    // the request is used.
    request_.lpCustColors = custom_.data();
    // A recognisable start value: the cancelling test expects it back, and the test without
    // CC_RGBINIT expects it to be ignored.
    request_.rgbResult = RGB(1, 2, 3);
  }
  std::array<COLORREF, 16> custom_;
  CHOOSECOLORA request_{};
};

TEST_F(ColorChooserTest, ConfirmingABasicColourLeavesTheCustomColours) {
  // Actions are queued before the call, because ChooseColorA takes them while it is open and
  // returns only once it has closed.
  FioScriptChooseColor(RGB(255, 0, 0));
  EXPECT_TRUE(ChooseColorA(&request_));
  EXPECT_EQ(request_.rgbResult, RGB(255, 0, 0));
  EXPECT_TRUE(std::all_of(custom_.begin(), custom_.end(), [](COLORREF c) { return c == kWhite; }));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// RGB(1, 2, 3) is no basic colour, so it goes into box 0, and RGB(4, 5, 6) into the next free one,
// box 1. The array belongs to the caller, which is how the first colour is still there in the
// second call.
TEST_F(ColorChooserTest, OtherColoursAreDefinedAsCustomColoursAndKept) {
  FioScriptChooseColor(RGB(1, 2, 3));
  EXPECT_TRUE(ChooseColorA(&request_));
  FioScriptChooseColor(RGB(4, 5, 6));
  EXPECT_TRUE(ChooseColorA(&request_));
  EXPECT_EQ(custom_[0], RGB(1, 2, 3));
  EXPECT_EQ(custom_[1], RGB(4, 5, 6));
  EXPECT_EQ(custom_[2], kWhite);
  // A colour the boxes show already takes no new box; Enter confirms the initial one.
  request_.Flags = CC_RGBINIT;
  request_.rgbResult = RGB(1, 2, 3);
  FioScriptPressKey(FIO_KEY_ENTER);
  EXPECT_TRUE(ChooseColorA(&request_));
  EXPECT_EQ(request_.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(custom_[2], kWhite);
  // With every box in use, the first one is replaced.
  std::fill(custom_.begin(), custom_.end(), RGB(7, 7, 7));
  // All sixteen boxes hold RGB(7, 7, 7), so no white one is left to take the new colour.
  FioScriptChooseColor(RGB(8, 9, 10));
  EXPECT_TRUE(ChooseColorA(&request_));
  EXPECT_EQ(custom_[0], RGB(8, 9, 10));
  EXPECT_EQ(custom_[1], RGB(7, 7, 7));
}

TEST_F(ColorChooserTest, CancellingOrRunningOutKeepsTheColour) {
  struct Case {
    const char* what;
    void (*script)();
  };
  // The last case queues nothing: a chooser that runs out of actions ends as if it had been
  // cancelled.
  const Case cases[] = {
      {"cancel", [] { FioScriptCancelColor(); }},
      {"Escape", [] { FioScriptPressKey(FIO_KEY_ESCAPE); }},
      {"close box", [] { FioScriptClose(); }},
      {"no script", [] {}},
  };
  for (const Case& c : cases) {
    c.script();
    EXPECT_FALSE(ChooseColorA(&request_)) << c.what;
    EXPECT_EQ(request_.rgbResult, RGB(1, 2, 3)) << c.what;
    // Cancelling and failing both return FALSE; an extended error of 0 is what marks a
    // cancellation.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.what;
  }
}

// rgbResult holds RGB(1, 2, 3) from SetUp, but without CC_RGBINIT in Flags it is not read as the
// initial colour.
TEST_F(ColorChooserTest, WithoutInitialColourBlackIsSelected) {
  FioScriptPressKey(FIO_KEY_ENTER);
  EXPECT_TRUE(ChooseColorA(&request_));
  EXPECT_EQ(request_.rgbResult, RGB(0, 0, 0));
}

// The hook is a plain function and cannot capture, so it leaves what it saw in these globals for
// the test to check.
CHOOSECOLORA* hookRequest = nullptr;
HWND hookWindow = nullptr;
UINT_PTR CALLBACK RecordingHook(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    hookRequest = reinterpret_cast<CHOOSECOLORA*>(lParam);
    hookWindow = window;
    MoveWindow(window, 40, 50, 300, 250, FALSE);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ColorChooserTest, TheHookInitialisesWithTheRequestAndMayMoveTheChooser) {
  request_.Flags = CC_ENABLEHOOK;
  request_.lpfnHook = RecordingHook;
  RECT placed{};
  // Queued ahead of the cancellation, so the position is read after the hook has moved the window
  // and before it closes.
  WhileOpen([&](HWND window) { GetWindowRect(window, &placed); });
  FioScriptCancelColor();
  EXPECT_FALSE(ChooseColorA(&request_));
  EXPECT_EQ(hookRequest, &request_);
  EXPECT_NE(hookWindow, nullptr);
  EXPECT_EQ(placed.left, 40);
  EXPECT_EQ(placed.top, 50);
}

TEST_F(ColorChooserTest, MalformedRequestsAreRefused) {
  // Each bad request is a copy of the valid one with a single field changed, so the refusal can
  // have no other cause.
  CHOOSECOLORA wrongSize = request_;
  wrongSize.lStructSize = sizeof wrongSize - 1;
  EXPECT_FALSE(ChooseColorA(&wrongSize));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_FALSE(ChooseColorA(nullptr));
  CHOOSECOLORA noCustom = request_;
  noCustom.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorA(&noCustom));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
  CHOOSECOLORA badOwner = request_;
  badOwner.hwndOwner = reinterpret_cast<HWND>(0x7FFF0000);
  EXPECT_FALSE(ChooseColorA(&badOwner));
  EXPECT_EQ(FioScriptPending(), 0);
}

TEST_F(ColorChooserTest, AColourForADialogIsDroppedAndCounted) {
  // A dialog cannot use a colour action: it is dropped with a message on stderr and counted as one
  // failure. The script is then empty, so the dialog ends with IDCANCEL.
  FioScriptChooseColor(RGB(1, 1, 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(FioScriptFailures(), 1);
}

TEST_F(ColorChooserTest, AChooserOpenedFromADialogTakesTheNextActions) {
  BOOL chosen = FALSE;
  HWND owner = nullptr;
  // The chooser runs nested inside this step of the dialog. It takes the next queued action, the
  // colour, and returns; only then does the dialog go on to the click on IDOK.
  WhileOpen([&](HWND dialog) {
    request_.hwndOwner = dialog;
    chosen = ChooseColorA(&request_);
    owner = dialog;
  });
  FioScriptChooseColor(RGB(0, 255, 255));
  FioScriptClick(IDOK);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDOK);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(request_.rgbResult, RGB(0, 255, 255));
  EXPECT_NE(owner, nullptr);
}

}  // namespace
}  // namespace window_test
