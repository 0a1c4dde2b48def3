// The Save Options dialog through tfDLLShowDlgSaveOption, operated by the
// scripted user; the settings are read back from the file the module writes
// when it unloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_test_fixture.h"
#include "resources/resource_ids.h"
#include "framework/exceptions.h"
#include "records/host_records.h"

namespace {

// Each test queues its whole user session first, as clicks, typed text and calls that inspect the
// live dialog, and then calls Show, which plays that queue and returns the export's result.
// SavedSettings comes last because it unloads the module. Where a loop calls Show again after
// that, Module() has to supply a loaded module once more.
class SaveOptionsTest : public DialogTest {
 protected:
  int32_t Show() {
    // GHND gives zeroed, movable memory. A fixed block keeps no lock count, so the check after the
    // call would prove nothing with one.
    HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
    const int32_t result = Module().showDlgSaveOption(0, 0, ValueFromGlobal(record), 0, 0);
    EXPECT_EQ(GlobalFlags(record) & GMEM_LOCKCOUNT, 0u) << "the record is unlocked again";
    GlobalFree(record);
    return result;
  }
  std::vector<std::string> SavedSettings() {
    // Has to precede the reads: until the module is unloaded, the file still holds what the test
    // put there.
    Unload();
    std::vector<std::string> values;
    // The order here is what the tests index by: 0 is Interlace, 1 Description, 2 Speed, and 3 to
    // 5 are red, green and blue.
    for (const char* key :
         {"Interlace", "Description", "Speed", "BkgndRed", "BkgndGreen", "BkgndBlue"}) {
      values.push_back(Setting(key));
    }
    return values;
  }
};

// The three colour parts differ from one another, so a swapped channel shows up in a comparison.
const char* const kSaved =
    "Interlace=1\nDescription=Kept text\nSpeed=1\nBkgndRed=10\nBkgndGreen=20\nBkgndBlue=30\n";

// The background colour is one setting stored under three keys, hence six strings for four values.
TEST_F(SaveOptionsTest, OkWithoutChangesWritesBackTheSameFourValues) {
  WriteSettings(kSaved);
  FioScriptClick(IDOK);
  EXPECT_EQ(Show(), 1);
  EXPECT_EQ(SavedSettings(), (std::vector<std::string>{"1", "Kept text", "1", "10", "20", "30"}));
  EXPECT_EQ(FioScriptFailures(), 0);
}

TEST_F(SaveOptionsTest, AcceptedControlsBecomeTheSettings) {
  WriteSettings(kSaved);
  // A click toggles the box, so the saved 1 becomes 0.
  FioScriptClick(IDC_INTERLACE);
  FioScriptSetText(IDC_DESCRIPTION, "New text");
  FioScriptClick(IDC_COMPRESS_MORE);
  // The click opens the colour chooser, and the step queued after it answers that chooser, so the
  // two must stay adjacent.
  FioScriptClick(IDC_BACKGROUND_COLOR);
  FioScriptChooseColor(RGB(200, 100, 50));
  FioScriptClick(IDOK);
  EXPECT_EQ(Show(), 1);
  EXPECT_EQ(SavedSettings(), (std::vector<std::string>{"0", "New text", "0", "200", "100", "50"}));
  EXPECT_EQ(FioScriptFailures(), 0);
}

TEST_F(SaveOptionsTest, EveryWayButOkLeavesTheSettingsAlone) {
  const struct {
    const char* name;
    void (*end)();
  } endings[] = {
      {"Cancel", [] { FioScriptClick(IDCANCEL); }},
      {"Escape", [] { FioScriptPressKey(FIO_KEY_ESCAPE); }},
      {"close box", [] { FioScriptClose(); }},
      {"script runs out", [] {}},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    // Restores the starting values on each pass, so one ending that wrongly saved cannot affect
    // the next.
    WriteSettings(kSaved);
    FioScriptSetText(IDC_DESCRIPTION, "Changed");
    FioScriptClick(IDC_INTERLACE);
    FioScriptClick(IDC_BACKGROUND_COLOR);
    FioScriptChooseColor(RGB(1, 2, 3));
    // Queued after the edits, so the dialog is left with changes pending. The last case queues
    // nothing here and still expects 0.
    ending.end();
    EXPECT_EQ(Show(), 0);
    EXPECT_EQ(SavedSettings(), (std::vector<std::string>{"1", "Kept text", "1", "10", "20", "30"}));
  }
}

TEST_F(SaveOptionsTest, DescriptionTakesAtMost250Characters) {
  const struct {
    size_t typed;
    size_t kept;
  } cases[] = {{0, 0}, {249, 249}, {250, 250}, {251, 250}, {400, 250}};
  // Typing 251 characters keeps the first 250 and OK still succeeds: typed input is cut at the
  // limit, not refused. The 0 case checks that an empty description is stored as empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed(c.typed, 'd');
    FioScriptSetText(IDC_DESCRIPTION, typed.c_str());
    FioScriptClick(IDOK);
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(SavedSettings()[1], typed.substr(0, c.kept));
  }
}

TEST_F(SaveOptionsTest, OkWithALongerTextKeepsTheDialogOpen) {
  WriteSettings(kSaved);
  // Set by a program, past the input limit that typing meets.
  auto setLongText = [](HWND dialog) {
    // 251 is one character over the limit, the smallest text that OK must refuse.
    SetDlgItemTextA(dialog, IDC_DESCRIPTION, std::string(251, 'x').c_str());
  };
  bool stillOpen = false;
  // Captures by reference and runs while Show is active, so stillOpen must outlive that call.
  auto seeOpen = [&stillOpen](HWND dialog) {
    stillOpen = IsWindowVisible(dialog) && GetDlgItem(dialog, IDC_DESCRIPTION) != nullptr;
  };
  // The order carries the test: overlong text, an OK that is refused, a look at the dialog, then
  // Cancel. The 0 from Show comes from Cancel and could not by itself tell whether OK had been
  // refused.
  QueueCall(setLongText);
  FioScriptClick(IDOK);
  QueueCall(seeOpen);
  FioScriptClick(IDCANCEL);
  EXPECT_EQ(Show(), 0);
  EXPECT_TRUE(stillOpen) << "validation failed, so OK did not end the dialog";
  EXPECT_EQ(SavedSettings()[1], "Kept text");
  EXPECT_EQ(FioScriptFailures(), 0);
}

// Records the button states when called with the dialog. The initial 99 is no BST_ value, so a
// call that never ran fails the comparisons. The tests read the object after Show, so it has to be
// the same one that was queued.
struct ShownState {
  UINT interlace = 99, more = 99, faster = 99;
  void operator()(HWND dialog) {
    interlace = IsDlgButtonChecked(dialog, IDC_INTERLACE);
    more = IsDlgButtonChecked(dialog, IDC_COMPRESS_MORE);
    faster = IsDlgButtonChecked(dialog, IDC_COMPRESS_FASTER);
  }
};

TEST_F(SaveOptionsTest, ShowsTheSavedChoicesAndStoresTheBoxesStates) {
  const struct {
    const char* interlace;
    const char* speed;
    UINT interlaceShown, moreShown, fasterShown;
    const char* interlaceStored;
    const char* speedStored;
  } cases[] = {
      {"0", "0", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, "0", "0"},
      {"1", "1", BST_CHECKED, BST_UNCHECKED, BST_CHECKED, "1", "1"},
      // Outside 0 to 2 the box is reset to unchecked.
      {"3", "0", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, "0", "0"},
      {"-1", "0", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, "0", "0"},
      // A speed other than 0 or 1 checks neither button; OK then stores -1.
      {"0", "7", BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED, "0", "-1"},
      {"0", "-1", BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED, "0", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("Interlace=") + c.interlace + " Speed=" + c.speed);
    WriteSettings(std::string("Interlace=") + c.interlace + "\nSpeed=" + c.speed + "\n");
    ShownState shown;
    // Queued ahead of OK, so it sees the controls as the dialog initialised them from the file.
    QueueCall(shown);
    FioScriptClick(IDOK);
    EXPECT_EQ(Show(), 1);
    EXPECT_EQ(shown.interlace, c.interlaceShown);
    EXPECT_EQ(shown.more, c.moreShown);
    EXPECT_EQ(shown.faster, c.fasterShown);
    // Kept in a variable because both checks need values from one read, and each SavedSettings
    // call unloads the module.
    const std::vector<std::string> saved = SavedSettings();
    EXPECT_EQ(saved[0], c.interlaceStored);
    EXPECT_EQ(saved[2], c.speedStored);
  }
}

TEST_F(SaveOptionsTest, HelpIsQuitOnceWhenTheDialogEnds) {
  const struct {
    const char* name;
    int helpClicks;
    void (*end)();
    int32_t result;
  } cases[] = {
      {"twice, then Cancel", 2, [] { FioScriptClick(IDCANCEL); }, 0},
      {"once, then OK", 1, [] { FioScriptClick(IDOK); }, 1},
      {"once, then the close box", 1, [] { FioScriptClose(); }, 0},
      {"never, then Cancel", 0, [] { FioScriptClick(IDCANCEL); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests accumulate across cases, so the count below is right only when each case starts
    // from none.
    FioClearHelpRequests();
    const std::string directoryBefore = std::filesystem::current_path();
    for (int i = 0; i < c.helpClicks; ++i) FioScriptClick(IDHELP);
    c.end();
    EXPECT_EQ(Show(), c.result);
    EXPECT_EQ(std::filesystem::current_path(), directoryBefore);

    // One request per click plus a single closing one, if help was opened at all: 2 clicks give 3
    // requests, 1 gives 2, and 0 gives 0.
    const int expected = c.helpClicks + (c.helpClicks > 0 ? 1 : 0);
    ASSERT_EQ(FioHelpRequestCount(), expected);
    for (int i = 0; i < expected; ++i) {
      FioHelpRequest request;
      ASSERT_TRUE(FioGetHelpRequest(i, &request));
      // In WinHelp's syntax the part after ">" names the window to show the file in, so the path
      // compared next ends at FIO.HLP.
      EXPECT_STREQ(request.file, "FIO.HLP>d");
      EXPECT_EQ(std::filesystem::path(request.path), ModuleDirectory() / "FIO.HLP")
          << "looked for in the module's own directory";
      // The quit request has to come last, after all the context requests.
      const bool last = i == expected - 1;
      EXPECT_EQ(request.command, last ? UINT{HELP_QUIT} : UINT{HELP_CONTEXT});
      EXPECT_EQ(request.data, last ? 0u : 1213u);
    }
    Unload();
  }
}

// The swatch's inside, two pixels in from its edges, as the dialog shows it.
struct SwatchColors {
  std::vector<COLORREF> inside;
  // Collects the pixels row by row, leaving out a two-pixel border on each side. A client area of
  // 20 by 10 gives 16 by 6, or 96 values. Clearing first means that a repeated call replaces the
  // earlier sample.
  void operator()(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDC_BACKGROUND_COLOR);
    RECT rect;
    GetClientRect(button, &rect);
    inside.clear();
    for (int y = 2; y < rect.bottom - 2; ++y) {
      for (int x = 2; x < rect.right - 2; ++x) inside.push_back(FioGetWindowPixel(button, x, y));
    }
  }
};

TEST_F(SaveOptionsTest, SwatchShowsTheColourAloneAndRepaintsWhenItIsChosen) {
  WriteSettings("BkgndRed=10\nBkgndGreen=20\nBkgndBlue=30\n");
  SwatchColors before, after, cancelled;
  QueueCall(before);
  FioScriptClick(IDC_BACKGROUND_COLOR);
  FioScriptChooseColor(RGB(0x12, 0x34, 0x56));
  QueueCall(after);
  FioScriptClick(IDC_BACKGROUND_COLOR);
  FioScriptCancelColor();
  // Samples after the second chooser was cancelled, which must leave the colour picked in the
  // first one.
  QueueCall(cancelled);
  FioScriptClick(IDCANCEL);
  EXPECT_EQ(Show(), 0);
  // Without this, a button too small to have an inside would pass, since the comparisons below
  // would match empty lists.
  ASSERT_FALSE(before.inside.empty());
  // Every pixel is the colour: no caption "Color" is drawn over it.
  EXPECT_EQ(before.inside, std::vector<COLORREF>(before.inside.size(), RGB(10, 20, 30)));
  EXPECT_EQ(after.inside, std::vector<COLORREF>(before.inside.size(), RGB(0x12, 0x34, 0x56)));
  EXPECT_EQ(cancelled.inside, after.inside);
  EXPECT_EQ(FioScriptFailures(), 0);
}

struct WindowRect {
  RECT rect{};
  void operator()(HWND window) { GetWindowRect(window, &rect); }
};

// A window of the host's that owns the dialog.
HWND CreateOwner(int x, int y, int width, int height, bool visible) {
  return CreateWindowExA(0, "Static", "owner", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, width,
                         height, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SaveOptionsTest, IsCentredOverItsOwnerInsideTheWorkArea) {
  fiowin_test::ScopedEnv workArea("FIO_WORK_AREA", "0,0,1024,738");
  // The centres follow from the rectangles: 1024 / 2 = 512 and 738 / 2 = 369 for the work area,
  // 300 + 400 / 2 = 500 and 200 + 300 / 2 = 350 for the visible owner. In the last row they are
  // unused, because the dialog is pushed against the right and bottom edges instead.
  const struct {
    const char* name;
    int ownerX, ownerY, ownerW, ownerH;
    bool owner, visible;
    int centreX, centreY;  // where the dialog's centre would be without the work area
    bool atRight, atBottom;
  } cases[] = {
      {"no owner: the work area's centre", 0, 0, 0, 0, false, false, 512, 369, false, false},
      {"hidden owner: the work area's centre", 0, 0, 100, 100, true, false, 512, 369, false, false},
      {"over its owner", 300, 200, 400, 300, true, true, 500, 350, false, false},
      {"owner at the bottom right", 900, 700, 124, 68, true, true, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = c.owner ? CreateOwner(c.ownerX, c.ownerY, c.ownerW, c.ownerH, c.visible) : nullptr;
    WindowRect shown;
    QueueCall(shown);
    FioScriptClick(IDCANCEL);
    HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
    // Called directly because Show passes no owner. The export takes the handle as a 32-bit value,
    // which suffices since window handles have only 32 significant bits.
    EXPECT_EQ(Module().showDlgSaveOption(0, static_cast<int32_t>(reinterpret_cast<UINT_PTR>(owner)),
                                         ValueFromGlobal(record), 0, 0),
              0);
    GlobalFree(record);
    if (owner != nullptr) DestroyWindow(owner);
    const RECT& r = shown.rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The rectangle starts out as zeros, so this also catches a queued call that never ran.
    ASSERT_GT(w, 0);
    if (c.atRight) {
      EXPECT_EQ(r.right, 1024);
    } else {
      EXPECT_EQ(r.left, c.centreX - w / 2);
    }
    if (c.atBottom) {
      EXPECT_EQ(r.bottom, 738);
    } else {
      EXPECT_EQ(r.top, c.centreY - h / 2);
    }
  }
}

TEST_F(SaveOptionsTest, LargerThanTheWorkAreaItsLeftAndTopEdgesWin) {
  // The area is left, top, right, bottom, so it is only 100 by 50. The dialog cannot fit, and its
  // left and top edges must stay at 10 and 20.
  fiowin_test::ScopedEnv workArea("FIO_WORK_AREA", "10,20,110,70");
  WindowRect shown;
  QueueCall(shown);
  FioScriptClick(IDCANCEL);
  EXPECT_EQ(Show(), 0);
  EXPECT_EQ(shown.rect.left, 10);
  EXPECT_EQ(shown.rect.top, 20);
}

TEST_F(SaveOptionsTest, ColourChooserIsCentredOverTheDialog) {
  WindowRect dialog, chooser;
  QueueCall(dialog);
  FioScriptClick(IDC_BACKGROUND_COLOR);
  // Queued between opening and cancelling the chooser, so the window it receives is the chooser
  // and not the dialog.
  QueueCall(chooser);
  FioScriptCancelColor();
  FioScriptClick(IDCANCEL);
  EXPECT_EQ(Show(), 0);
  const RECT& d = dialog.rect;
  const RECT& c = chooser.rect;
  ASSERT_GT(c.right - c.left, 0);
  EXPECT_EQ(c.left, (d.left + d.right) / 2 - (c.right - c.left) / 2);
  EXPECT_EQ(c.top, (d.top + d.bottom) / 2 - (c.bottom - c.top) / 2);
  EXPECT_EQ(FioScriptFailures(), 0);
}

TEST_F(SaveOptionsTest, AResourceModuleWithoutTheTemplateGivesZero) {
  WriteSettings(kSaved);
  AddResourceModule(FIO_TEST_PNGRES_STRINGS);
  // Would end an opened dialog with 1, so the 0 below shows that none came up.
  FioScriptClick(IDOK);
  EXPECT_EQ(Show(), 0);
  EXPECT_EQ(SavedSettings(), (std::vector<std::string>{"1", "Kept text", "1", "10", "20", "30"}));
}

TEST_F(SaveOptionsTest, AFailureRaisedInsideGivesMinusOneThroughTheGuard) {
  WriteSettings(kSaved);
  // Thrown from inside the running dialog; the export has to turn it into -1, distinct from the 0
  // of a cancelled dialog, and not let it reach the caller.
  auto raise = [](HWND) { AfxThrowUserException(); };
  QueueCall(raise);
  FioScriptClick(IDOK);
  EXPECT_EQ(Show(), -1);
  // The exception ends the dialog before the queued OK is played, so the leftover step is dropped
  // here.
  FioScriptClear();
  EXPECT_EQ(SavedSettings(), (std::vector<std::string>{"1", "Kept text", "1", "10", "20", "30"}));
}

}  // namespace
