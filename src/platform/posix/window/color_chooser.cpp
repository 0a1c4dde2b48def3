// The basic colour chooser (ChooseColorA): 48 basic colours and the caller's
// 16 custom colours as boxes, OK, Cancel and, when asked for, Help. A hook
// procedure sees the chooser's messages first, WM_INITDIALOG with the
// CHOOSECOLORA as its parameter. A colour chosen by the script that is not
// among the boxes is defined as a custom colour: it takes the first custom
// box that is still white (unused), else the first box.
#include "color_chooser.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dialog_manager.h"

namespace fiowin {
namespace {

constexpr int kBasicCount = 48;
constexpr int kCustomCount = 16;
constexpr int kColumns = 8;
constexpr int kFirstBoxId = 720;
// White doubles as the mark of a free custom box, so a custom entry that is white counts as
// unused.
constexpr COLORREF kUnusedCustomColor = 0xFFFFFF;

// The basic colours, row by row, as 0xRRGGBB.
constexpr std::array<uint32_t, kBasicCount> kBasicColors = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

// The table has red in the high byte while a COLORREF has it in the low one: 0xFF8040 becomes
// 0x004080FF.
COLORREF FromRgb(uint32_t rgb) {
  return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

// One run of the chooser. It lives in ChooseColorA's frame, and window stays null until
// WM_INITDIALOG fills it in.
struct ChooserState {
  CHOOSECOLORA* request = nullptr;
  HWND window = nullptr;
  COLORREF selected = 0;
};

// Open choosers, the innermost last. The pointers are not owned; ActiveChooser adds and removes
// them.
std::vector<ChooserState*> activeChoosers;
// ChooseColorA resets this first, so that after a FALSE result 0 means the user cancelled and any
// other value names the failure.
DWORD lastError = 0;

// Finds nothing for a chooser that has not yet had WM_INITDIALOG, since its state does not know
// its window until then.
ChooserState* FindState(HWND window) {
  for (ChooserState* state : activeChoosers) {
    if (state->window == window) return state;
  }
  return nullptr;
}

fio::res::DialogItem Item(const char* className, uint32_t style, int id, int16_t x, int16_t y,
                          int16_t cx, int16_t cy, const char* text) {
  fio::res::DialogItem item;
  item.className = className;
  item.style = WS_CHILD | WS_VISIBLE | style;
  item.id = id;
  item.rect = {x, y, cx, cy};
  item.text = text;
  return item;
}

fio::res::DialogTemplate ChooserTemplate(bool help) {
  fio::res::DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.rect = {0, 0, 148, 158};
  dialog.fontSize = 8;
  dialog.fontName = "MS Sans Serif";
  dialog.caption = "Color";
  dialog.items.push_back(Item("Static", SS_LEFT, -1, 4, 4, 140, 9, "&Basic colors:"));
  dialog.items.push_back(Item("Static", SS_LEFT, -1, 4, 95, 140, 9, "&Custom colors:"));
  for (int i = 0; i < kBasicCount + kCustomCount; ++i) {
    bool custom = i >= kBasicCount;
    int index = custom ? i - kBasicCount : i;
    int16_t x = static_cast<int16_t>(4 + (index % kColumns) * 18);
    // Box 50 is custom colour 2: column 2 and row 0 give x = 4 + 2 * 18 = 40 and y = 105, and its
    // id is 770. Six basic rows end at 14 + 5 * 13 + 11 = 90, above the second label at 95.
    int16_t y = static_cast<int16_t>((custom ? 105 : 14) + (index / kColumns) * 13);
    // Only the first box starts a group and the next WS_GROUP is on OK, so all 64 boxes form one
    // radio group and basic and custom colours exclude each other.
    uint32_t style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
    dialog.items.push_back(Item(kColorBoxClass, style, kFirstBoxId + i, x, y, 14, 11, ""));
  }
  dialog.items.push_back(
      Item("Button", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, IDOK, 4, 138, 44, 14, "OK"));
  dialog.items.push_back(
      Item("Button", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, IDCANCEL, 52, 138, 44, 14, "Cancel"));
  if (help) {
    dialog.items.push_back(
        Item("Button", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, IDHELP, 100, 138, 44, 14, "&Help"));
  }
  return dialog;
}

HWND Box(const ChooserState& state, int index) {
  return GetDlgItem(state.window, kFirstBoxId + index);
}

// Writes the colour straight into the window object and marks it for repainting; an index whose
// box does not exist is ignored.
void SetBoxColor(const ChooserState& state, int index, COLORREF color) {
  if (std::shared_ptr<Window> box = FindWindowObject(Box(state, index))) {
    box->color = color;
    box->dirty = true;
  }
}

// Checks the first box showing color (none when no box shows it).
void Select(ChooserState& state, COLORREF color) {
  // Stored before the search, so OK returns this colour even when no box shows it.
  state.selected = color;
  bool found = false;
  for (int i = 0; i < kBasicCount + kCustomCount; ++i) {
    std::shared_ptr<Window> box = FindWindowObject(Box(state, i));
    if (box == nullptr) continue;
    // Colours can repeat: 0x400040 is in the basic table twice and unused custom boxes are as
    // white as the last basic one. The found flag keeps a single box checked.
    bool match = !found && box->color == color;
    found = found || match;
    SendMessageA(box->handle, BM_SETCHECK, match ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

bool ShowsColor(const ChooserState& state, COLORREF color) {
  for (int i = 0; i < kBasicCount + kCustomCount; ++i) {
    std::shared_ptr<Window> box = FindWindowObject(Box(state, i));
    if (box != nullptr && box->color == color) return true;
  }
  return false;
}

// Writes into the caller's own array, so the new colour remains there whether or not the dialog
// ends with OK. The caller must have checked that the array is not null.
void DefineCustomColor(ChooserState& state, COLORREF color) {
  COLORREF* custom = state.request->lpCustColors;
  COLORREF* unused = std::find(custom, custom + kCustomCount, kUnusedCustomColor);
  int slot = unused == custom + kCustomCount ? 0 : static_cast<int>(unused - custom);
  custom[slot] = color;
  SetBoxColor(state, kBasicCount + slot, color);
}

void InitializeBoxes(ChooserState& state) {
  for (int i = 0; i < kBasicCount; ++i) SetBoxColor(state, i, FromRgb(kBasicColors[i]));
  for (int i = 0; i < kCustomCount; ++i) {
    // The high byte is dropped so that the box compares equal to a plain 24-bit colour in Select
    // and ShowsColor.
    SetBoxColor(state, kBasicCount + i, state.request->lpCustColors[i] & 0x00FFFFFF);
  }
  bool initial = (state.request->Flags & CC_RGBINIT) != 0;
  // Without CC_RGBINIT the choice starts at black, which is basic box 40. The boxes must have
  // their colours by now, because Select compares against them.
  Select(state, initial ? state.request->rgbResult & 0x00FFFFFF : 0);
}

// Returns 0 both when there is no hook and when the hook returns 0; a caller that must tell these
// apart has to test for the hook itself.
UINT_PTR CallHook(const ChooserState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  const CHOOSECOLORA& request = *state.request;
  if ((request.Flags & CC_ENABLEHOOK) == 0 || request.lpfnHook == nullptr) return 0;
  return request.lpfnHook(state.window, message, wParam, lParam);
}

INT_PTR CALLBACK ChooserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // RunDialog passes the state as the parameter of this message. Storing the window here is what
    // lets FindState serve the later messages.
    ChooserState& state = *reinterpret_cast<ChooserState*>(lParam);
    state.window = window;
    InitializeBoxes(state);
    // With a hook its own result is returned, even 0, whereas without one the answer must be TRUE.
    // The boxes are filled in first, so the hook can already read or change them.
    if ((state.request->Flags & CC_ENABLEHOOK) != 0 && state.request->lpfnHook != nullptr) {
      return static_cast<INT_PTR>(
          CallHook(state, message, wParam, reinterpret_cast<LPARAM>(state.request)));
    }
    return TRUE;
  }
  ChooserState* state = FindState(window);
  if (state == nullptr) return FALSE;
  // A nonzero result from the hook ends the handling, so a hook can also hold back OK, Cancel and
  // clicks on boxes.
  if (CallHook(*state, message, wParam, lParam) != 0) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDOK) {
    // The caller's rgbResult is written only here, so Cancel leaves it unchanged.
    state->request->rgbResult = state->selected;
    EndDialog(window, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(window, IDCANCEL);
    return TRUE;
  }
  if (id >= kFirstBoxId && id < kFirstBoxId + kBasicCount + kCustomCount &&
      HIWORD(wParam) == BN_CLICKED) {
    // For a notification lParam is the handle of the control, so the colour comes from the clicked
    // box and not from the tables.
    if (std::shared_ptr<Window> box = FindWindowObject(reinterpret_cast<HWND>(lParam))) {
      state->selected = box->color;
    }
    return TRUE;
  }
  return FALSE;
}

// Keeps the state on the stack of open choosers while the chooser runs.
class ActiveChooser {
 public:
  explicit ActiveChooser(ChooserState& state) { activeChoosers.push_back(&state); }
  // Removing the last entry is enough because choosers nest: one opened from a hook ends before
  // the one beneath it.
  ~ActiveChooser() { activeChoosers.pop_back(); }
  ActiveChooser(const ActiveChooser&) = delete;
  ActiveChooser& operator=(const ActiveChooser&) = delete;
};

}  // namespace

bool IsColorChooser(HWND window) { return FindState(window) != nullptr; }

void ChooseScriptedColor(HWND chooser, COLORREF color) {
  ChooserState* state = FindState(chooser);
  if (state == nullptr) return;
  // A missing colour gets its box before Select runs, since Select can only check a box that
  // already shows it.
  if (!ShowsColor(*state, color)) DefineCustomColor(*state, color);
  Select(*state, color);
  // Painting comes before OK, so that the new selection is drawn while the dialog is still open.
  PaintPendingWindows();
  SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
}

}  // namespace fiowin

extern "C" {

BOOL ChooseColorA(LPCHOOSECOLORA request) {
  fiowin::lastError = 0;
  // The size is checked before any other field is read, because a structure of another size may
  // not have them.
  if (request == nullptr || request->lStructSize != sizeof(CHOOSECOLORA)) {
    fiowin::lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // The custom colours are required: InitializeBoxes reads all 16 entries and DefineCustomColor
  // may write one.
  if (request->lpCustColors == nullptr ||
      (request->hwndOwner != nullptr && !IsWindow(request->hwndOwner))) {
    fiowin::lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  try {
    fiowin::ChooserState state;
    state.request = request;
    // Registered before the dialog runs, because ChooserProc finds its state through the list; the
    // destructor removes it on every return and on an exception.
    fiowin::ActiveChooser active(state);
    HWND chooser =
        fiowin::CreateDialogWindow(fiowin::ChooserTemplate((request->Flags & CC_SHOWHELP) != 0),
                                   nullptr, request->hwndOwner, fiowin::ChooserProc);
    if (chooser == nullptr) {
      fiowin::lastError = CDERR_INITIALIZATION;
      return FALSE;
    }
    // Cancel gives FALSE here with lastError still 0.
    return fiowin::RunDialog(chooser, reinterpret_cast<LPARAM>(&state)) == IDOK;
  } catch (const std::bad_alloc&) {
    fiowin::lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
}

DWORD CommDlgExtendedError(void) { return fiowin::lastError; }

}  // extern "C"
