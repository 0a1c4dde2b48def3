// Controls: texts with exact, fitting and too-small buffers, check boxes,
// radio groups and their boundary, the edit's input limit and read-only
// edits, enabling, showing, moving, relations and subclassing.
#include <cstring>
#include <string>
#include <vector>

#include "window_test_support.h"

namespace window_test {
namespace {

using ControlsTest = WindowTest;

// The size counts the terminator and the result does not: size 3 gives "He" and 2, size 1 only the
// terminator and 0. With size 0 not even a terminator is written.
TEST_F(ControlsTest, GetWindowTextFillsExactFittingAndTooSmallBuffers) {
  struct Case {
    int size;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "XXXXXXXX"},  // untouched
      {1, 0, ""},         {3, 2, "He"}, {5, 4, "Hell"}, {6, 5, "Hello"}, {100, 5, "Hello"},
  };
  WhileOpen([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    ASSERT_TRUE(SetWindowTextA(edit, "Hello"));
    EXPECT_EQ(GetWindowTextLengthA(edit), 5);
    for (const Case& c : cases) {
      char buffer[100];
      std::memset(buffer, 'X', sizeof buffer);
      // Ends the fill after eight X's, so an untouched buffer compares equal to "XXXXXXXX" and the
      // comparison stays inside it.
      buffer[8] = '\0';
      EXPECT_EQ(GetWindowTextA(edit, buffer, c.size), c.result) << "size " << c.size;
      EXPECT_STREQ(buffer, c.text) << "size " << c.size;
      std::memset(buffer, 'X', sizeof buffer);
      buffer[8] = '\0';
      EXPECT_EQ(GetDlgItemTextA(dialog, IDC_NAME, buffer, c.size), static_cast<UINT>(c.result));
      EXPECT_STREQ(buffer, c.text) << "size " << c.size;
    }
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(GetDlgItemTextA(dialog, 4242, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "") << "a missing control gives an empty text";
    EXPECT_EQ(GetWindowTextA(reinterpret_cast<HWND>(0x7FFF0000), buffer, sizeof buffer), 0);
    // A null text empties the control, as the length of 0 below confirms.
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_NAME, nullptr));
    EXPECT_EQ(GetWindowTextLengthA(edit), 0);
  });
  // The steps queued with WhileOpen run inside this call, so the expectations in them are checked
  // only once the dialog is open.
  RunDialog(IDD_CONTROLS);
}

TEST_F(ControlsTest, AutomaticCheckBoxTogglesOnClickAndNotifies) {
  std::vector<UINT> states;
  auto record = [&](HWND dialog) { states.push_back(IsDlgButtonChecked(dialog, IDC_CHECK)); };
  WhileOpen(record);
  FioScriptClick(IDC_CHECK);
  WhileOpen(record);
  FioScriptClick(IDC_CHECK);
  WhileOpen(record);
  // Sets the state from code. Unlike a click it sends no notification, so the log below has
  // IDC_CHECK just twice.
  WhileOpen([&](HWND dialog) { CheckDlgButton(dialog, IDC_CHECK, BST_CHECKED); });
  WhileOpen(record);
  RunDialog(IDD_CONTROLS);
  // The state at the start, after each of the two clicks, and after CheckDlgButton.
  EXPECT_EQ(states, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  // The closing IDCANCEL comes from the dialog running out of scripted actions.
  EXPECT_EQ(log_.commands, (std::vector<int>{IDC_CHECK, IDC_CHECK, IDCANCEL}));
}

// IDC_SLOW and IDC_FAST form a group; the static text with WS_GROUP after
// them ends it, so IDC_OTHER is a group of its own.
TEST_F(ControlsTest, RadioButtonsUncheckOnlyTheirOwnGroup) {
  struct State {
    UINT slow, fast, other;
  };
  std::vector<State> states;
  auto record = [&](HWND dialog) {
    states.push_back({IsDlgButtonChecked(dialog, IDC_SLOW), IsDlgButtonChecked(dialog, IDC_FAST),
                      IsDlgButtonChecked(dialog, IDC_OTHER)});
  };
  // Checked first and then expected to stay checked in every recorded state, whatever happens in
  // the other group.
  FioScriptClick(IDC_OTHER);
  FioScriptClick(IDC_SLOW);
  WhileOpen(record);
  FioScriptClick(IDC_FAST);
  WhileOpen(record);
  FioScriptClick(IDC_OTHER);
  WhileOpen(record);
  // Unchecks the buttons from IDC_SLOW to IDC_FAST and checks IDC_SLOW; IDC_OTHER is outside that
  // range.
  WhileOpen([&](HWND dialog) { CheckRadioButton(dialog, IDC_SLOW, IDC_FAST, IDC_SLOW); });
  WhileOpen(record);
  RunDialog(IDD_CONTROLS);
  // Must stop the test on a mismatch, because the loop uses the same index for the four entries of
  // expected.
  ASSERT_EQ(states.size(), 4u);
  const State expected[] = {{1, 0, 1}, {0, 1, 1}, {0, 1, 1}, {1, 0, 1}};
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i].slow, expected[i].slow) << "step " << i;
    EXPECT_EQ(states[i].fast, expected[i].fast) << "step " << i;
    EXPECT_EQ(states[i].other, expected[i].other) << "step " << i;
  }
}

TEST_F(ControlsTest, TypingStopsAtTheEditsInputLimit) {
  const std::string exact(250, 'a');
  // One character over the limit of 250. The final "b" is dropped, so the second recorded text
  // equals the first.
  const std::string tooLong = exact + "b";
  std::vector<std::string> texts;
  LRESULT limit = 0;
  LRESULT defaultLimit = 0;
  auto record = [&](HWND dialog) {
    char buffer[400];
    GetDlgItemTextA(dialog, IDC_NAME, buffer, sizeof buffer);
    texts.push_back(buffer);
  };
  WhileOpen([&](HWND dialog) {
    // Read before the limit is changed, to get the value a new edit starts with.
    defaultLimit = SendDlgItemMessageA(dialog, IDC_NAME, EM_GETLIMITTEXT, 0, 0);
    SendDlgItemMessageA(dialog, IDC_NAME, EM_LIMITTEXT, 250, 0);
    limit = SendDlgItemMessageA(dialog, IDC_NAME, EM_GETLIMITTEXT, 0, 0);
  });
  FioScriptSetText(IDC_NAME, exact.c_str());
  WhileOpen(record);
  FioScriptSetText(IDC_NAME, tooLong.c_str());
  WhileOpen(record);
  FioScriptSetText(IDC_NAME, "short");
  WhileOpen(record);
  // Typing an empty text clears what was there before.
  FioScriptSetText(IDC_NAME, "");
  WhileOpen(record);
  // WM_SETTEXT is not typing: the limit does not apply to it.
  WhileOpen([&](HWND dialog) { SetDlgItemTextA(dialog, IDC_NAME, tooLong.c_str()); });
  WhileOpen(record);
  RunDialog(IDD_CONTROLS);
  EXPECT_EQ(defaultLimit, 30000);
  EXPECT_EQ(limit, 250);
  EXPECT_EQ(texts, (std::vector<std::string>{exact, exact, "short", "", tooLong}));
  // Characters dropped at the limit do not count as a script failure.
  EXPECT_EQ(FioScriptFailures(), 0);
}

TEST_F(ControlsTest, ReadOnlyAndDisabledEditsKeepTheirText) {
  std::string readOnly;
  std::string disabled;
  WhileOpen([&](HWND dialog) {
    // Being read-only stops typing, not text set by the program, so this call still fills the
    // edit.
    SetDlgItemTextA(dialog, IDC_READ_ONLY, "kept");
    SetDlgItemTextA(dialog, IDC_NAME, "also kept");
    EnableWindow(GetDlgItem(dialog, IDC_NAME), FALSE);
  });
  // Both texts are typed by the script and must be turned away, one by the read-only edit and one
  // by the disabled one.
  FioScriptSetText(IDC_READ_ONLY, "typed");
  FioScriptSetText(IDC_NAME, "typed");
  WhileOpen([&](HWND dialog) {
    char buffer[32];
    GetDlgItemTextA(dialog, IDC_READ_ONLY, buffer, sizeof buffer);
    readOnly = buffer;
    GetDlgItemTextA(dialog, IDC_NAME, buffer, sizeof buffer);
    disabled = buffer;
  });
  RunDialog(IDD_CONTROLS);
  EXPECT_EQ(readOnly, "kept");
  EXPECT_EQ(disabled, "also kept");
}

TEST_F(ControlsTest, DisabledAndHiddenControlsIgnoreClicks) {
  WhileOpen([&](HWND dialog) {
    HWND check = GetDlgItem(dialog, IDC_CHECK);
    // The result is the former state and not success: FALSE if the window was enabled, TRUE if it
    // was already disabled. ShowWindow below likewise reports whether the window was visible.
    EXPECT_FALSE(EnableWindow(check, FALSE)) << "was enabled";
    EXPECT_TRUE(EnableWindow(check, FALSE)) << "was disabled";
    EXPECT_FALSE(IsWindowEnabled(check));
    HWND ok = GetDlgItem(dialog, IDOK);
    EXPECT_TRUE(ShowWindow(ok, SW_HIDE)) << "was visible";
    EXPECT_FALSE(ShowWindow(ok, SW_HIDE)) << "was hidden";
    EXPECT_FALSE(IsWindowVisible(ok));
  });
  // Neither click may have an effect. Had the hidden IDOK taken its click, the dialog would have
  // ended before the step that enables both controls again.
  FioScriptClick(IDC_CHECK);
  FioScriptClick(IDOK);
  WhileOpen([&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK), static_cast<UINT>(BST_UNCHECKED));
    EnableWindow(GetDlgItem(dialog, IDC_CHECK), TRUE);
    ShowWindow(GetDlgItem(dialog, IDOK), SW_SHOW);
  });
  FioScriptClick(IDC_CHECK);
  FioScriptClick(IDOK);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDOK);
  // Only the second pair of clicks is logged. The ignored pair is no failure either, since those
  // controls exist, unlike the missing one in the next test.
  EXPECT_EQ(log_.commands, (std::vector<int>{IDC_CHECK, IDOK}));
  EXPECT_EQ(FioScriptFailures(), 0);
}

TEST_F(ControlsTest, AClickOnAMissingControlIsDroppedAndCounted) {
  FioScriptClick(4242);
  testing::internal::CaptureStderr();
  RunDialog(IDD_CONTROLS);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("4242"), std::string::npos) << errors;
  EXPECT_EQ(FioScriptFailures(), 1);
}

TEST_F(ControlsTest, RelationsIdsAndStylesAreThoseOfTheTemplate) {
  WhileOpen([&](HWND dialog) {
    HWND text = GetDlgItem(dialog, IDC_AMPERSAND);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GetDlgCtrlID(text), IDC_AMPERSAND);
    EXPECT_EQ(GetParent(text), dialog);
    // A child window has a parent but no owner.
    EXPECT_EQ(GetWindow(text, GW_OWNER), nullptr);
    // Without SS_NOPREFIX a static control would take the "&" in "A & B" as a mnemonic mark when
    // drawing.
    EXPECT_NE(GetWindowLongA(text, GWL_STYLE) & SS_NOPREFIX, 0);
    EXPECT_NE(GetWindowLongA(text, GWL_STYLE) & WS_CHILD, 0);
    char buffer[16];
    GetWindowTextA(text, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A & B");
    EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
    EXPECT_EQ(GetDlgCtrlID(dialog), 0) << "a dialog is no control";
    // Children come in template order, so the unnamed label is first and the edit IDC_NAME follows
    // it.
    HWND first = GetWindow(dialog, GW_CHILD);
    EXPECT_EQ(GetDlgCtrlID(first), -1) << "the first control is the unnamed label";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), GetDlgItem(dialog, IDC_NAME));
  });
  RunDialog(IDD_CONTROLS);
}

TEST_F(ControlsTest, MovesAreInTheParentsClientCoordinates) {
  WhileOpen([&](HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    // The last two numbers are a width and a height, so the edges checked below are 10 + 30 = 40
    // and 20 + 40 = 60.
    ASSERT_TRUE(MoveWindow(ok, 10, 20, 30, 40, TRUE));
    RECT rect;
    GetWindowRect(ok, &rect);
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, from
    // the screen, given as null, to the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 60);
    // SWP_NOSIZE makes the two zeros ignored and SWP_NOZORDER the null window, so only the
    // position changes and the size stays 30 by 40.
    ASSERT_TRUE(SetWindowPos(ok, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    // A client rectangle starts at 0, 0, so its right and bottom are the width and the height.
    GetClientRect(ok, &rect);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);
    GetWindowRect(ok, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    EXPECT_EQ(corner.x, 5);
    EXPECT_EQ(corner.y, 6);
  });
  RunDialog(IDD_CONTROLS);
}

// A subclass sees the typing first and may change it; the class procedure does the rest.
WNDPROC originalEditProc = nullptr;
LRESULT CALLBACK UpperCaseEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Small and capital ASCII letters lie 32 apart, so 'b' (98) becomes 'B' (66). The '1' is outside
  // the range and passes unchanged.
  if (message == WM_CHAR && wParam >= 'a' && wParam <= 'z') wParam -= 'a' - 'A';
  return CallWindowProcA(originalEditProc, window, message, wParam, lParam);
}

TEST_F(ControlsTest, ASubclassedControlSeesItsMessagesFirst) {
  std::string text;
  WhileOpen([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    // The call returns the procedure it replaces. UpperCaseEdit hands every message on to it, so
    // it has to be kept before the edit gets its next message.
    originalEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UpperCaseEdit)));
    EXPECT_NE(originalEditProc, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(UpperCaseEdit));
  });
  // Scripted typing arrives as WM_CHAR messages, which the subclass changes before the class
  // procedure stores them.
  FioScriptSetText(IDC_NAME, "abc1");
  WhileOpen([&](HWND dialog) {
    char buffer[16];
    GetDlgItemTextA(dialog, IDC_NAME, buffer, sizeof buffer);
    text = buffer;
  });
  RunDialog(IDD_CONTROLS);
  EXPECT_EQ(text, "ABC1");
}

}  // namespace
}  // namespace window_test
