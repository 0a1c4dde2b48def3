// Modal dialogs from templates: creation in dialog units, the default dialog
// processing, ending, and the dialog item functions.
#include "dialog_manager.h"

#include <algorithm>

#include "../resources.h"
#include "../resources_dialog.h"
#include "controls.h"
#include "dialog_font.h"
#include "modal_loop.h"

namespace fiowin {
namespace {

// The units of the system font, for a template without DS_SETFONT.
constexpr BaseUnits kSystemFontUnits = {8, 16};

// Scales value by numerator / denominator and rounds to the nearest integer, halves away from
// zero. 7 * 6 / 4 is 10.5 and becomes (42 + 2) / 4 = 11; -7 takes the other branch and becomes
// -11, so offsets to either side of zero stay symmetric. The product is 64 bits wide so that it
// cannot overflow; the denominator must be positive.
int MulDivRounded(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

// A horizontal dialog unit is a quarter of baseUnitX, a vertical one an eighth of baseUnitY. The
// size is rounded apart from the position, so controls with the same cx are equally wide wherever
// they stand. With base units 6 by 13, x = 7 and cx = 50 give left 11 and width 75, thus right 86.
RECT DialogUnitsToPixels(const DialogState& dialog, int x, int y, int cx, int cy) {
  int left = MulDivRounded(x, dialog.baseUnitX, 4);
  int top = MulDivRounded(y, dialog.baseUnitY, 8);
  return RECT{left, top, left + MulDivRounded(cx, dialog.baseUnitX, 4),
              top + MulDivRounded(cy, dialog.baseUnitY, 8)};
}

// Keeps a new dialog inside the work area, its left and top edges first.
void KeepInWorkArea(RECT& rect) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  LONG width = rect.right - rect.left;
  LONG height = rect.bottom - rect.top;
  LONG x = rect.left;
  LONG y = rect.top;
  // A dialog that sticks out on the right moves left by just enough: at x = 900 with width 300 and
  // a work area from 0 to 1024 it goes to 724. One wider than the area stops at work.left and
  // keeps overhanging on the right.
  if (x + width > work.right) x = std::max(work.left, work.right - width);
  if (y + height > work.bottom) y = std::max(work.top, work.bottom - height);
  x = std::max(x, work.left);
  y = std::max(y, work.top);
  OffsetRect(&rect, x - rect.left, y - rect.top);
}

// The template's rectangle describes the client area, so the frame and caption are added outside
// it. The base units are read from the dialog's state and must be set before this is called. The
// result is in screen coordinates.
RECT DialogWindowRect(const fio::res::DialogTemplate& dialogTemplate, const Window& dialog,
                      HWND owner) {
  const DialogState& state = *dialog.dialog;
  const fio::res::DialogRect& area = dialogTemplate.rect;
  RECT rect = DialogUnitsToPixels(state, area.x, area.y, area.cx, area.cy);
  NonClient nonClient = NonClientOf(dialog);
  rect.left -= nonClient.frame;
  rect.top -= nonClient.frame + nonClient.caption;
  rect.right += nonClient.frame;
  rect.bottom += nonClient.frame;
  // Centring discards the template's position and keeps only its size. In a work area from 0 to
  // 1000 a dialog 300 wide should start at 350, so it is shifted by 350 minus its present left
  // edge.
  if ((dialogTemplate.style & DS_CENTER) != 0) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    OffsetRect(&rect, (work.left + work.right - (rect.right - rect.left)) / 2 - rect.left,
               (work.top + work.bottom - (rect.bottom - rect.top)) / 2 - rect.top);
  } else if ((dialogTemplate.style & DS_ABSALIGN) == 0 && owner != nullptr) {
    // Without DS_ABSALIGN the template's position counts from the owner's client area, so the
    // owner's client origin is added. With DS_ABSALIGN, or with no owner, it already counts as a
    // screen position.
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    OffsetRect(&rect, origin.x, origin.y);
  }
  KeepInWorkArea(rect);
  return rect;
}

// Creates the controls in template order and stops at the first failure. Controls made before it
// stay as children of the dialog, so on false the caller has to destroy the dialog.
bool CreateControls(const fio::res::DialogTemplate& dialogTemplate, HWND dialog,
                    const DialogState& state, HINSTANCE instance) {
  for (const fio::res::DialogItem& item : dialogTemplate.items) {
    WindowClass windowClass = ClassFromName(item.className.c_str());
    // One item of a plain or dialog class makes the whole template fail; the item is not skipped.
    if (windowClass == WindowClass::kPlain || windowClass == WindowClass::kDialog) return false;
    RECT rect = DialogUnitsToPixels(state, item.rect.x, item.rect.y, item.rect.cx, item.rect.cy);
    if (CreateWindowObject(windowClass, item.className, item.style | WS_CHILD, item.exStyle,
                           item.text, rect, dialog, item.id, instance) == nullptr) {
      return false;
    }
  }
  return true;
}

// The push button of dialog, or nullptr when control is none.
std::shared_ptr<Window> PushButtonOf(HWND dialog, HWND control) {
  // The parent test admits direct children of dialog only, so a focused button in another window
  // does not count.
  std::shared_ptr<Window> window = FindWindowObject(control);
  if (window == nullptr || window->parent != dialog || !IsPushButton(*window)) return nullptr;
  return window;
}

// Does nothing for nullptr, so callers can pass the result of a lookup unchecked, and nothing when
// the style is already right, which saves a message and a redraw.
void SetDefaultStyle(const std::shared_ptr<Window>& button, bool isDefault) {
  if (button == nullptr || (button->ButtonType() == BS_DEFPUSHBUTTON) == isDefault) return;
  SendMessageA(button->handle, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The focused push button when it has the default style, which it takes when
// the dialog's navigation moves the focus onto it.
std::shared_ptr<Window> FocusedDefaultButton(HWND dialog) {
  std::shared_ptr<Window> focused = PushButtonOf(dialog, GetFocus());
  if (focused == nullptr || focused->ButtonType() != BS_DEFPUSHBUTTON) return nullptr;
  return focused;
}

// DM_SETDEFID: the new default takes the default style unless the focus is on
// another push button that has it, which keeps it meanwhile.
void SetDefaultId(Window& dialog, int id) {
  // All three buttons are looked up before defId changes, because the old default can only be
  // found through the old id.
  std::shared_ptr<Window> focused = FocusedDefaultButton(dialog.handle);
  std::shared_ptr<Window> oldDefault =
      PushButtonOf(dialog.handle, GetDlgItem(dialog.handle, dialog.dialog->defId));
  std::shared_ptr<Window> newDefault = PushButtonOf(dialog.handle, GetDlgItem(dialog.handle, id));
  dialog.dialog->defId = id;
  // With the focus in an edit control, going from id 1 to id 2 takes the style from button 1 and
  // gives it to button 2. With the focus on button 1 and its default style, neither line changes a
  // style: only defId becomes 2, and button 2 gets its look when the focus moves on.
  if (oldDefault != focused) SetDefaultStyle(oldDefault, false);
  if (focused == nullptr || focused == newDefault) SetDefaultStyle(newDefault, true);
}

// Of the buttons a template gives the default style, the last one created is
// the dialog's default and keeps the style; the earlier ones lose it.
void TakeDefaultFromTemplate(Window& dialog) {
  std::shared_ptr<Window> previous;
  for (HWND child : dialog.children) {
    std::shared_ptr<Window> button = PushButtonOf(dialog.handle, child);
    if (button == nullptr || button->ButtonType() != BS_DEFPUSHBUTTON) continue;
    // On the first match previous is still nullptr and nothing happens. With default buttons of
    // ids 1 and 2, defId is first 1; then button 1 loses the style and defId ends as 2. Without
    // any such button defId is left as it was.
    SetDefaultStyle(previous, false);
    previous = button;
    dialog.dialog->defId = button->id;
  }
}

// Moving the focus by the dialog's navigation (WM_NEXTDLGCTL, as Tab does)
// moves the default style too: onto the push button that takes the focus,
// else back to the button of the default id. A plain SetFocus leaves it.
void MoveDefaultStyle(const Window& dialog, HWND focus) {
  std::shared_ptr<Window> target = PushButtonOf(dialog.handle, focus);
  if (target == nullptr)
    target = PushButtonOf(dialog.handle, GetDlgItem(dialog.handle, dialog.dialog->defId));
  // Every push button is visited, so at most one keeps the default style. If neither the focus nor
  // the default id leads to a push button, target is nullptr and all of them lose it.
  for (HWND child : dialog.children) {
    if (std::shared_ptr<Window> button = PushButtonOf(dialog.handle, child)) {
      SetDefaultStyle(button, button == target);
    }
  }
}

// What DefDlgProc does when the dialog procedure leaves a message alone.
LRESULT DefaultDialogProcessing(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog must still exist and have its state, since window is used below without a test;
  // DialogClassProc checks both before it calls this.
  std::shared_ptr<Window> window = FindWindowObject(handle);
  switch (message) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(handle, IDCANCEL);
      // Closing is turned into a press of Cancel, so the dialog procedure decides whether the
      // dialog ends. A disabled Cancel button blocks closing; if there is no such button, the
      // command is sent all the same, with a null control handle.
      if (cancel == nullptr || IsWindowEnabled(cancel)) {
        SendMessageA(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    case DM_GETDEFID:
      // A reply of 0 lacks DC_HASDEFID in its high word, which is how DefaultButton learns that
      // there is no default, or that the dialog has already ended.
      if (window->dialog->ended || window->dialog->defId == 0) return 0;
      return MAKELONG(static_cast<WORD>(window->dialog->defId), DC_HASDEFID);
    case DM_SETDEFID:
      SetDefaultId(*window, static_cast<int>(wParam));
      return TRUE;
    case WM_NEXTDLGCTL: {
      // wParam has two meanings: with a nonzero lParam it is the control to go to, otherwise it is
      // a direction, nonzero for the previous tab stop and zero for the next.
      HWND next = lParam != 0 ? reinterpret_cast<HWND>(wParam)
                              : GetNextDlgTabItem(handle, GetFocus(), wParam != 0);
      if (next != nullptr) {
        SetFocus(next);
        MoveDefaultStyle(*window, next);
      }
      return 0;
    }
  }
  return DefWindowProcA(handle, message, wParam, lParam);
}

// Finds a window only if it carries dialog state, so the callers can use window->dialog without a
// test. Other handles set the last error here, and callers just return their failure value.
std::shared_ptr<Window> FindDialog(HWND dialog) {
  std::shared_ptr<Window> window = FindWindowObject(dialog);
  if (window == nullptr || window->dialog == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return window;
}

// All the style bits in needed must be set. The tab search passes WS_TABSTOP; the group search
// passes 0, which any style satisfies.
bool CanTakeFocus(HWND control, DWORD needed) {
  std::shared_ptr<Window> window = FindWindowObject(control);
  return window != nullptr && (window->style & needed) == needed && window->Visible() &&
         window->Enabled();
}

// The position of control among the dialog's children, or npos.
size_t ChildIndex(const Window& dialog, HWND control) {
  auto it = std::find(dialog.children.begin(), dialog.children.end(), control);
  return it == dialog.children.end() ? std::string::npos
                                     : static_cast<size_t>(it - dialog.children.begin());
}

bool StartsGroup(HWND control) {
  std::shared_ptr<Window> window = FindWindowObject(control);
  return window != nullptr && (window->style & WS_GROUP) != 0;
}

}  // namespace

// Works in a fixed order: the window comes first with an empty rectangle, then its state with the
// base units, then the real rectangle, which needs both, and last the controls. Until the state is
// attached DialogClassProc hands messages to DefWindowProcA, so proc sees nothing of the creation.
HWND CreateDialogWindow(const fio::res::DialogTemplate& dialogTemplate, HINSTANCE instance,
                        HWND owner, DLGPROC proc) {
  DWORD exStyle = dialogTemplate.exStyle;
  if ((dialogTemplate.style & DS_MODALFRAME) != 0) exStyle |= WS_EX_DLGMODALFRAME;
  // WS_VISIBLE is removed because RunDialog shows the dialog only after WM_INITDIALOG, and
  // WS_CHILD because the dialog is an owned top-level window.
  HWND handle =
      CreateWindowObject(WindowClass::kDialog, "#32770",
                         dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD), exStyle,
                         dialogTemplate.caption, RECT{}, owner, 0, instance);
  if (handle == nullptr) return nullptr;
  std::shared_ptr<Window> window = FindWindowObject(handle);
  window->dialog = std::make_unique<DialogState>();
  DialogState& state = *window->dialog;
  state.proc = proc;
  bool ownFont = (dialogTemplate.style & DS_SETFONT) != 0;
  // The units decide the size of everything in the dialog: 100 horizontal units are 150 pixels at
  // a base unit of 6, but 200 at the system font's 8.
  BaseUnits units = ownFont ? DialogBaseUnits(dialogTemplate.fontSize) : kSystemFontUnits;
  state.baseUnitX = units.x;
  state.baseUnitY = units.y;
  state.fontPoints = ownFont ? dialogTemplate.fontSize : 8;
  window->rect = DialogWindowRect(dialogTemplate, *window, window->owner);
  bool created = CreateControls(dialogTemplate, handle, state, instance);
  TakeDefaultFromTemplate(*window);
  if (!created) {
    // The procedure never saw the dialog begin, so it does not see it end either.
    state.proc = nullptr;
    // The error code is set after the destruction, which could otherwise overwrite it.
    DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return handle;
}

// The dialog must exist, as CreateDialogWindow returns it. Its owner is read at once, because the
// procedure may destroy the dialog during WM_INITDIALOG.
INT_PTR RunDialog(HWND dialog, LPARAM initParam) {
  std::shared_ptr<Window> window = FindWindowObject(dialog);
  HWND owner = window->owner;
  HWND firstTab = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // Remembered before the procedure runs, since WM_INITDIALOG may already move the focus; it is
  // given back at the end if that window still exists.
  HWND oldFocus = GetFocus();
  // The procedure may have hidden or disabled controls, so the first tab stop
  // is looked for again before it takes the focus.
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam) != 0 &&
      IsWindow(dialog)) {
    // A nonzero reply to WM_INITDIALOG leaves the focus to this code; zero means that the
    // procedure has placed it itself, and it is not touched.
    HWND focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    SetFocus(focus);
    if (std::shared_ptr<Window> control = FindWindowObject(focus);
        control != nullptr && control->windowClass == WindowClass::kEdit) {
      // The range 0 to -1 selects the whole text, so that typing replaces it.
      SendMessageA(focus, EM_SETSEL, 0, -1);
    }
  }
  // A modal dialog is shown whether its template says visible or not.
  bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  // The procedure may have called EndDialog or destroyed the dialog in WM_INITDIALOG. Then it is
  // never shown and the loop is not entered, but the steps after it still run.
  if (!DialogEnded(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    // Only an owner that was enabled is disabled and later enabled again. One that was already
    // disabled, for instance by an outer dialog, must stay so when this one closes.
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    RunModalLoop(dialog);
  }
  // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
  // over the activation.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  // This value stands when the dialog vanished without EndDialog and there is no state left to
  // read a result from.
  INT_PTR result = IDCANCEL;
  if (std::shared_ptr<Window> ended = FindWindowObject(dialog); ended && ended->dialog) {
    result = ended->dialog->result;
  }
  DestroyWindow(dialog);
  if (IsWindow(oldFocus)) SetFocus(oldFocus);
  return result;
}

HWND DefaultButton(HWND dialog) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr) return nullptr;
  if (std::shared_ptr<Window> focused = FocusedDefaultButton(dialog)) return focused->handle;
  // The id is asked for with a message, not read from the state, so that a dialog procedure can
  // give its own answer.
  LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<DWORD>(defId)) != DC_HASDEFID) return nullptr;
  return GetDlgItem(dialog, LOWORD(static_cast<DWORD>(defId)));
}

// A window that is gone or has no dialog state counts as ended, so a loop waiting on this cannot
// wait for a dialog that no longer exists.
bool DialogEnded(HWND dialog) {
  std::shared_ptr<Window> window = FindWindowObject(dialog);
  return window == nullptr || window->dialog == nullptr || window->dialog->ended;
}

// Offers each message to the dialog procedure first and falls back to the default processing when
// it returns 0. A nonzero return only means that the message was handled; the reply to the sender
// is then msgResult.
LRESULT CALLBACK DialogClassProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(handle);
  if (window == nullptr || window->dialog == nullptr) {
    return DefWindowProcA(handle, message, wParam, lParam);
  }
  if (DLGPROC proc = window->dialog->proc) {
    // Cleared for each message, so that a result stored for an earlier one is not returned again.
    window->dialog->msgResult = 0;
    INT_PTR handled = proc(handle, message, wParam, lParam);
    if (handled != 0) {
      // For WM_INITDIALOG the return value itself is the answer, which RunDialog reads to decide
      // about the focus.
      if (message == WM_INITDIALOG) return handled;
      return window->dialog->msgResult;
    }
    // The procedure may have destroyed the dialog although it returned 0; the default processing
    // would then find no window to work on.
    if (!IsWindow(handle)) return 0;
  }
  return DefaultDialogProcessing(handle, message, wParam, lParam);
}

}  // namespace fiowin

using fiowin::FindDialog;
using fiowin::Window;

extern "C" {

// Fails in two ways: 0 for an owner that is not a window, -1 for everything else. Otherwise the
// value is the one given to EndDialog, or IDCANCEL if the dialog disappeared without it.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Only numeric ids are accepted, not names given as strings. NULL needs its own test, as it
  // would pass for the number 0.
  if (templateName == nullptr || !IS_INTRESOURCE(templateName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  SIZE_T size = 0;
  const void* bytes =
      FioFindDialogTemplate(instance, LOWORD(reinterpret_cast<ULONG_PTR>(templateName)), &size);
  std::optional<fio::res::DialogTemplate> dialogTemplate =
      fio::res::DecodeDialogTemplate(bytes, size);
  if (!dialogTemplate) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  // Running out of memory, in the creation or while the dialog runs, becomes an error code here so
  // that the exception does not leave a C function.
  try {
    HWND dialog = fiowin::CreateDialogWindow(*dialogTemplate, instance, owner, dialogProc);
    if (dialog == nullptr) return -1;
    return fiowin::RunDialog(dialog, initParam);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

// Only records the result and the end. The window lives on until RunDialog leaves its loop and
// destroys it, so the procedure can still read its controls after this call. A second call
// replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr) return FALSE;
  window->dialog->result = result;
  window->dialog->ended = true;
  return TRUE;
}

// This runs the dialog procedure again, so a procedure that passed on the message it is handling
// would call itself without end; it returns 0 to get the default processing.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return fiowin::DialogClassProc(dialog, message, wParam, lParam);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr || rect == nullptr) return FALSE;
  const fiowin::DialogState& state = *window->dialog;
  // Each edge is converted by itself, unlike in DialogUnitsToPixels, where the width is rounded
  // alone. At a base unit of 6, left 1 and right 2 become 2 and 3, while a control with x = 1 and
  // cx = 1 spans 2 to 4.
  rect->left = fiowin::MulDivRounded(rect->left, state.baseUnitX, 4);
  rect->right = fiowin::MulDivRounded(rect->right, state.baseUnitX, 4);
  rect->top = fiowin::MulDivRounded(rect->top, state.baseUnitY, 8);
  rect->bottom = fiowin::MulDivRounded(rect->bottom, state.baseUnitY, 8);
  return TRUE;
}

LONG GetDialogBaseUnits(void) {
  return MAKELONG(static_cast<WORD>(fiowin::kSystemFontUnits.x),
                  static_cast<WORD>(fiowin::kSystemFontUnits.y));
}

// Looks at direct children only, in their order, so the first one wins when an id occurs twice.
// The parent may be any window, not just a dialog.
HWND GetDlgItem(HWND dialog, int id) {
  std::shared_ptr<Window> window = fiowin::FindWindowObject(dialog);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND child : window->children) {
    std::shared_ptr<Window> control = fiowin::FindWindowObject(child);
    if (control != nullptr && control->id == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  std::shared_ptr<Window> window = fiowin::FindWindowObject(control);
  if (window == nullptr || !window->IsChild()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->id;
}

// The 0 for a missing control looks like a message's own reply of 0; only the last error set by
// GetDlgItem tells them apart.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control == nullptr ? 0 : SendMessageA(control, message, wParam, lParam);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr && SetWindowTextA(control, text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so that the caller has a terminated string even if the control does not exist.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  return control == nullptr ? 0 : static_cast<UINT>(GetWindowTextA(control, buffer, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control reads as 0, the same as BST_UNCHECKED.
  return control == nullptr ? 0 : static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0));
}

// Checks checkId and unchecks every other control whose id lies in [firstId, lastId].
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr) return FALSE;
  // Goes through a copy, because handling BM_SETCHECK can run code that creates or destroys
  // children. Handles that have died meanwhile are skipped. If checkId lies outside the range, all
  // controls in it end up unchecked.
  for (HWND child : std::vector<HWND>(window->children)) {
    std::shared_ptr<Window> control = fiowin::FindWindowObject(child);
    if (control == nullptr || control->id < firstId || control->id > lastId) continue;
    SendMessageA(child, BM_SETCHECK, control->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// The next (or previous) visible, enabled control with WS_TABSTOP after control,
// wrapping around; the first such control when control is NULL.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr || window->children.empty()) return nullptr;
  size_t count = window->children.size();
  size_t start = fiowin::ChildIndex(*window, control);
  // Chosen so that the first step lands on an end of the list. With 5 children, forwards starts at
  // 4 and tries (4 + 1) % 5 = 0; backwards starts at 0 and tries (0 + 5 - 1) % 5 = 4, the last
  // child.
  if (start == std::string::npos) start = previous ? 0 : count - 1;
  // The final step, equal to count, comes back to the start, so a control that is the only tab
  // stop is its own successor. Adding count before subtracting keeps the unsigned index from going
  // below zero.
  for (size_t step = 1; step <= count; ++step) {
    size_t index = previous ? (start + count - step) % count : (start + step) % count;
    HWND candidate = window->children[index];
    if (fiowin::CanTakeFocus(candidate, WS_TABSTOP)) return candidate;
  }
  return nullptr;
}

// The next (or previous) visible, enabled control of control's group: groups
// start at a control with WS_GROUP and run to the next one, wrapping within.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::shared_ptr<Window> window = FindDialog(dialog);
  if (window == nullptr) return nullptr;
  size_t index = fiowin::ChildIndex(*window, control);
  if (index == std::string::npos) return nullptr;
  const std::vector<HWND>& children = window->children;
  // Walks back to the control that opens the group; the first child opens one even without
  // WS_GROUP. With groups starting at 0 and 3 among 5 children, index 4 gives first = 3, end = 5
  // and size = 2, and the next item is offset (1 + 1) % 2 = 0, child 3.
  size_t first = index;
  while (first > 0 && !fiowin::StartsGroup(children[first])) --first;
  size_t end = index + 1;
  while (end < children.size() && !fiowin::StartsGroup(children[end])) ++end;
  size_t size = end - first;
  for (size_t step = 1; step <= size; ++step) {
    size_t offset = index - first;
    size_t next = previous ? (offset + size - step) % size : (offset + step) % size;
    HWND candidate = children[first + next];
    if (fiowin::CanTakeFocus(candidate, 0)) return candidate;
  }
  // Reached only when no member of the group can take the focus, control included; it is returned
  // nevertheless.
  return control;
}

}  // extern "C"
