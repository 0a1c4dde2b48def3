// Modal dialogs from templates: creation failures, initialisation, the keys
// and the close box, the script running out, dialog units and placement.
#include <string>
#include <vector>

#include "window_test_support.h"

namespace window_test {
namespace {

using DialogBoxTest = WindowTest;

// DialogBoxParamA reports a template it cannot use as -1, which no button id can be mistaken for.
// The last case pairs a bad instance with IDD_CONTROLS, a template that other tests open, so only
// the instance can be what makes it fail.
TEST_F(DialogBoxTest, TemplatesThatCannotBeFoundGiveMinusOne) {
  struct Case {
    const char* what;
    HINSTANCE instance;
    LPCSTR name;
  };
  const Case cases[] = {
      {"missing id", instance_, MAKEINTRESOURCEA(IDD_MISSING)},
      {"control of an unknown class", instance_, MAKEINTRESOURCEA(IDD_UNKNOWN_CLASS)},
      {"named template", instance_, "CONTROLS"},
      {"null name", instance_, nullptr},
      {"unknown instance", reinterpret_cast<HINSTANCE>(0x7FFF0000), MAKEINTRESOURCEA(IDD_CONTROLS)},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since an error code left by the case before would satisfy the check
    // below.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(c.instance, c.name, nullptr, RecordingDialogProc, 0), -1) << c.what;
    EXPECT_NE(GetLastError(), 0u) << c.what;
  }
  // The dialog procedure must not hear of a dialog that fails, not even when the template exists
  // and only one of its controls has an unknown class.
  EXPECT_TRUE(log_.messages.empty());
}

// A bad owner is told apart from a bad template: the result is 0 rather than -1, although
// IDD_CONTROLS itself is usable.
TEST_F(DialogBoxTest, AnOwnerThatIsNoWindowGivesZero) {
  EXPECT_EQ(RunDialog(IDD_CONTROLS, reinterpret_cast<HWND>(0x7FFF0000)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(log_.messages.empty());
}

// WhileOpen queues a callback that runs once RunDialog has the dialog open. What it learns is kept
// in locals, because the dialog's windows no longer exist when the checks are made.
TEST_F(DialogBoxTest, InitialisationGetsTheParameterAndTheFirstTabStopTheFocus) {
  HWND focus = nullptr;
  HWND name = nullptr;
  DWORD selection = 0;
  WhileOpen([&](HWND dialog) {
    focus = GetFocus();
    name = GetDlgItem(dialog, IDC_NAME);
    SetDlgItemTextA(dialog, IDC_NAME, "abc");
    // The range 0 to -1 selects the whole text. EM_GETSEL packs the start in the low word and the
    // end in the high word, so the three characters of "abc" give MAKELONG(0, 3).
    SendMessageA(name, EM_SETSEL, 0, -1);
    selection = static_cast<DWORD>(SendMessageA(name, EM_GETSEL, 0, 0));
  });
  // Queued after the callback, so Enter ends the dialog only when the focus and the selection have
  // been read.
  FioScriptPressKey(FIO_KEY_ENTER);
  EXPECT_EQ(RunDialog(IDD_CONTROLS, nullptr, 0x1234), IDOK);
  EXPECT_EQ(log_.messages.front(), static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(log_.initParam, 0x1234);
  EXPECT_EQ(log_.initFocus, name);
  // The focus is read again once the dialog is open, as initialisation alone does not prove that
  // the edit kept it.
  EXPECT_EQ(focus, name);
  EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 3)));
  EXPECT_FALSE(IsWindow(name)) << "the dialog's windows are destroyed when it ends";
}

// Hides the first tab stop while the dialog initialises.
INT_PTR CALLBACK HidingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The edit is hidden before the message is passed on, so it is already out of reach when
  // initialisation returns and the focus is chosen.
  if (message == WM_INITDIALOG) ShowWindow(GetDlgItem(dialog, IDC_NAME), SW_HIDE);
  return RecordingDialogProc(dialog, message, wParam, lParam);
}

// The edit would normally get the focus. Once it is hidden, the check box is the first tab stop
// that can still take it.
TEST_F(DialogBoxTest, TheFocusGoesToTheFirstTabStopLeftAfterInitialisation) {
  HWND focus = nullptr;
  HWND check = nullptr;
  WhileOpen([&](HWND dialog) {
    focus = GetFocus();
    check = GetDlgItem(dialog, IDC_CHECK);
  });
  DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_CONTROLS), nullptr, HidingDialogProc, 0);
  EXPECT_EQ(focus, check);
}

// Each case queues its clicks, then its key, then the close box, and runs one dialog. The result
// shows how the dialog ended, and the recorded commands show which notifications led there: a
// click on Help followed by Enter gives IDHELP and then IDOK, so Help neither ends the dialog nor
// becomes the default.
TEST_F(DialogBoxTest, KeysButtonsAndTheCloseBoxEndTheDialog) {
  struct Case {
    const char* what;
    int dialog;
    std::vector<int> clicks;
    int key;  // 0: none
    bool closeBox;
    INT_PTR result;
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"Enter presses the default button", IDD_CONTROLS, {}, FIO_KEY_ENTER, false, IDOK, {IDOK}},
      {"Enter after a click on a push button presses the default",
       IDD_CONTROLS,
       {IDHELP},
       FIO_KEY_ENTER,
       false,
       IDOK,
       {IDHELP, IDOK}},
      {"Enter presses the last of several default buttons",
       IDD_THREE_DEFAULTS,
       {},
       FIO_KEY_ENTER,
       false,
       IDOK,
       {IDOK}},
      {"Enter after a radio button presses the default",
       IDD_CONTROLS,
       {IDC_SLOW},
       FIO_KEY_ENTER,
       false,
       IDOK,
       {IDC_SLOW, IDOK}},
      {"Enter without a default button sends IDOK",
       IDD_NO_DEFAULT,
       {},
       FIO_KEY_ENTER,
       false,
       IDOK,
       {IDOK}},
      {"Escape sends IDCANCEL", IDD_CONTROLS, {}, FIO_KEY_ESCAPE, false, IDCANCEL, {IDCANCEL}},
      {"the close box sends IDCANCEL", IDD_CONTROLS, {}, 0, true, IDCANCEL, {IDCANCEL}},
      {"a click on OK", IDD_CONTROLS, {IDOK}, 0, false, IDOK, {IDOK}},
      {"a click on Apply", IDD_NO_DEFAULT, {IDC_APPLY}, 0, false, IDC_APPLY, {IDC_APPLY}},
      {"the script running out closes", IDD_CONTROLS, {}, 0, false, IDCANCEL, {IDCANCEL}},
  };
  for (const Case& c : cases) {
    // The log gathers commands across dialogs, so without a fresh one each case would also see
    // those of the cases before it.
    log_ = DialogLog();
    for (int id : c.clicks) FioScriptClick(id);
    if (c.key != 0) FioScriptPressKey(c.key);
    if (c.closeBox) FioScriptClose();
    EXPECT_EQ(RunDialog(c.dialog), c.result) << c.what;
    EXPECT_EQ(log_.commands, c.commands) << c.what;
    // An action still waiting would mean that the dialog ended too early, and it would be played
    // into the next case's dialog.
    EXPECT_EQ(FioScriptPending(), 0) << c.what;
  }
}

// EndDialog is called before the dialog has ever been visible. The value 42 is no button's result
// here, so it can only have come from this call.
INT_PTR CALLBACK EndingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 42);
  if (message == WM_SHOWWINDOW)
    ADD_FAILURE() << "a dialog ended while it initialises is never shown";
  return FALSE;
}

TEST_F(DialogBoxTest, ADialogEndedWhileItInitialisesReturnsAtOnce) {
  // This click is bait: it would end the dialog with IDOK if the dialog went on to take actions
  // from the script.
  FioScriptClick(IDOK);
  EXPECT_EQ(
      DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_CONTROLS), nullptr, EndingDialogProc, 0), 42);
  EXPECT_EQ(FioScriptPending(), 1) << "no action was taken";
  // The unused click has to be dropped, or it would stay queued after this test.
  FioScriptClear();
}

// The result alone cannot tell a close request from a direct IDCANCEL, so the log is searched for
// the WM_CLOSE that comes before it.
TEST_F(DialogBoxTest, TheCloseBoxSendsCloseFirst) {
  FioScriptClose();
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_TRUE(Saw(WM_CLOSE));
}

// Normally WM_CLOSE leads to an IDCANCEL command and that ends the dialog. Here the procedure
// keeps WM_CLOSE to itself, so the dialog outlives the close box and ends only because no action
// is left. The result is the same IDCANCEL, but no command is recorded on the way.
TEST_F(DialogBoxTest, ADialogThatRefusesToCloseIsCancelledWhenTheScriptRunsOut) {
  log_.refuseClose = true;
  FioScriptClose();
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_TRUE(log_.commands.empty()) << "WM_CLOSE was handled, so no IDCANCEL came";
}

// DM_GETDEFID returns the id in the low word and DC_HASDEFID in the high word. The id is read
// before and after the change, and Enter then shows that the new default is acted on and not
// merely reported.
TEST_F(DialogBoxTest, DefaultIdFollowsTheDefaultButtonAndDmSetDefId) {
  LRESULT before = 0;
  LRESULT after = 0;
  WhileOpen([&](HWND dialog) {
    before = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    after = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // Enter on a focused push button could press that button instead, so the focus is put in the
    // edit, where only the default id decides.
    SetFocus(GetDlgItem(dialog, IDC_NAME));
  });
  FioScriptPressKey(FIO_KEY_ENTER);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  EXPECT_EQ(before, MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(after, MAKELONG(IDCANCEL, DC_HASDEFID));
}

// The styles of a dialog's push buttons: which of them have the default style.
std::vector<bool> DefaultStyles(HWND dialog, std::initializer_list<int> ids) {
  std::vector<bool> styles;
  for (int id : ids) {
    // The button type is a number in the low bits, not a set of flags, so it is masked and
    // compared as a whole. Testing the bit of BS_DEFPUSHBUTTON (1) would also accept
    // BS_AUTOCHECKBOX (3).
    styles.push_back((GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) ==
                     BS_DEFPUSHBUTTON);
  }
  return styles;
}

// The default style follows the dialog's navigation (WM_NEXTDLGCTL, as Tab
// moves the focus): onto the push button it focuses, back to the button of
// the default id when it focuses another kind of control. A plain SetFocus or
// a click leaves the style where it is, and Enter then presses the default.
TEST_F(DialogBoxTest, TheDefaultStyleFollowsTheDialogsNavigation) {
  enum Action { kNone, kSetFocus, kNavigate, kClick, kSetDefId };
  // The steps run in this order in one dialog, so each expectation builds on the state the earlier
  // steps left. The click on the check box, for example, keeps the style on Cancel only because
  // the navigation before it put it there.
  const struct Step {
    const char* what;
    Action action;
    int id;
    std::vector<bool> okCancelHelp;
  } steps[] = {
      {"as created", kNone, 0, {true, false, false}},
      {"SetFocus on Cancel", kSetFocus, IDCANCEL, {true, false, false}},
      {"navigation to Cancel", kNavigate, IDCANCEL, {false, true, false}},
      {"a click on the check box", kClick, IDC_CHECK, {false, true, false}},
      {"navigation to the edit", kNavigate, IDC_NAME, {true, false, false}},
      {"DM_SETDEFID to Help", kSetDefId, IDHELP, {false, false, true}},
      {"navigation to OK", kNavigate, IDOK, {true, false, false}},
      {"SetFocus on Cancel again", kSetFocus, IDCANCEL, {true, false, false}},
  };
  auto act = [](HWND dialog, const Step& step) {
    HWND control = GetDlgItem(dialog, step.id);
    switch (step.action) {
      case kNone:
        break;
      case kSetFocus:
        SetFocus(control);
        break;
      case kNavigate:
        // TRUE says that the first parameter is a window handle; with FALSE it would be read as a
        // direction to move in.
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        break;
      case kClick:
        SendMessageA(control, BM_CLICK, 0, 0);
        break;
      case kSetDefId:
        SendMessageA(dialog, DM_SETDEFID, step.id, 0);
        break;
    }
  };
  std::vector<std::vector<bool>> seen;
  // The callbacks run later, inside RunDialog, and refer to their step by reference. That works
  // because the loop binds to the elements of steps, which live to the end of the test; a loop
  // over copies would leave dangling references.
  for (const Step& step : steps) {
    WhileOpen([&](HWND dialog) {
      act(dialog, step);
      seen.push_back(DefaultStyles(dialog, {IDOK, IDCANCEL, IDHELP}));
    });
  }
  // The focus is on Cancel, which lacks the default style; the default id is Help's.
  FioScriptPressKey(FIO_KEY_ENTER);
  EXPECT_EQ(RunDialog(IDD_CONTROLS), IDCANCEL);
  // The click on the check box gives the first command, Enter the second, and the script running
  // out the third. Navigating to OK moved the style there but left the default id at Help, which
  // is why Enter does not give IDOK.
  EXPECT_EQ(log_.commands, std::vector<int>({IDC_CHECK, IDHELP, IDCANCEL})) << "Enter pressed Help";
  // Stops here if a callback did not run, since the loop below indexes both lists together.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], steps[i].okCancelHelp) << steps[i].what;
  }
}

// Of several buttons with the default style, the last is the dialog's default
// and the only one that keeps the style, whatever has the focus.
TEST_F(DialogBoxTest, TheLastOfSeveralDefaultButtonsIsTheDefault) {
  LRESULT defId = 0;
  std::vector<bool> styles;
  bool prevFocused = false;
  WhileOpen([&](HWND dialog) {
    defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    styles = DefaultStyles(dialog, {IDC_PREVIOUS, IDC_FOLLOWING, IDOK});
    prevFocused = GetFocus() == GetDlgItem(dialog, IDC_PREVIOUS);
  });
  // No key is queued, so the dialog closes by itself after the callback has run.
  RunDialog(IDD_THREE_DEFAULTS);
  EXPECT_EQ(defId, MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_EQ(styles, std::vector<bool>({false, false, true}));
  EXPECT_TRUE(prevFocused) << "the first tab stop has the focus";
}

// Four horizontal units make one base width and eight vertical units one base height, so the
// rectangle 4 by 8 yields the base units themselves, 6 and 13. The dialog's 200 by 140 units
// become 200 * 6 / 4 = 300 and 140 * 13 / 8 = 227.5, rounded to 228.
TEST_F(DialogBoxTest, DialogUnitsBecomePixelsThroughTheFontsBaseUnits) {
  RECT units{0, 0, 4, 8};
  RECT client{};
  RECT dialogArea{0, 0, 200, 140};
  RECT name{};
  RECT namePosition{42, 6, 0, 0};
  // Rounding makes the difference: the top 6 maps to 10 and the height 12 to 20, which puts the
  // bottom edge at 30, while mapping the bottom 18 directly would give 29.
  RECT nameSize{0, 0, 100, 12};  // a control's size is mapped apart from its position
  WhileOpen([&](HWND dialog) {
    MapDialogRect(dialog, &units);
    MapDialogRect(dialog, &dialogArea);
    MapDialogRect(dialog, &namePosition);
    MapDialogRect(dialog, &nameSize);
    GetClientRect(dialog, &client);
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    GetWindowRect(edit, &name);
    // GetWindowRect answers in screen coordinates, and the template places the edit relative to
    // the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&name), 2);
  });
  RunDialog(IDD_CONTROLS);
  // The base units of the reference font at 8 points (see dialog_font.cpp).
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  EXPECT_EQ(client.right, dialogArea.right);
  EXPECT_EQ(client.bottom, dialogArea.bottom);
  EXPECT_EQ(dialogArea.right, 300);
  EXPECT_EQ(dialogArea.bottom, 228);
  EXPECT_EQ(name.left, namePosition.left);
  EXPECT_EQ(name.top, namePosition.top);
  EXPECT_EQ(name.right - name.left, nameSize.right);
  EXPECT_EQ(name.bottom - name.top, nameSize.bottom);
}

// The owner has a caption, so its client area starts below its window's top edge, and a dialog
// placed from the window's corner would be found out. The owner's state is read inside the
// callback because it is enabled again by the time RunDialog returns.
TEST_F(DialogBoxTest, ADialogIsPlacedInItsOwnersClientAreaAndDisablesItWhileOpen) {
  HWND owner = CreateWindowExA(0, "Static", "Owner", WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 200,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  POINT ownerClient{0, 0};
  ClientToScreen(owner, &ownerClient);
  POINT clientOrigin{0, 0};
  RECT offset{20, 10, 0, 0};
  BOOL ownerEnabled = TRUE;
  HWND ownerSeen = nullptr;
  WhileOpen([&](HWND dialog) {
    ClientToScreen(dialog, &clientOrigin);
    MapDialogRect(dialog, &offset);
    ownerEnabled = IsWindowEnabled(owner);
    ownerSeen = GetWindow(dialog, GW_OWNER);
  });
  RunDialog(IDD_AT_OWNER, owner);
  EXPECT_EQ(clientOrigin.x, ownerClient.x + offset.left);
  EXPECT_EQ(clientOrigin.y, ownerClient.y + offset.top);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(ownerSeen, owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// The owner starts 10 pixels from the work area's bottom right corner, so a dialog placed relative
// to it would stick out on both sides. It must be shifted just far enough for its right and bottom
// edges to meet those of the work area.
TEST_F(DialogBoxTest, ADialogThatWouldLeaveTheWorkAreaIsMovedIntoIt) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  HWND owner = CreateWindowExA(0, "Static", "Owner", WS_POPUP | WS_VISIBLE, work.right - 10,
                               work.bottom - 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  RECT placed{};
  WhileOpen([&](HWND dialog) { GetWindowRect(dialog, &placed); });
  RunDialog(IDD_AT_OWNER, owner);
  EXPECT_EQ(placed.right, work.right);
  EXPECT_EQ(placed.bottom, work.bottom);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace window_test
