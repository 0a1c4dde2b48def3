// The control classes: buttons (push, check box, radio button, group box,
// owner-drawn), single-line edits and static texts, and how a click acts on them.
#include "controls.h"

#include <algorithm>

#include "window.h"

namespace fiowin {
namespace {

constexpr size_t kMaxEditLimit = 0x7FFFFFFE;
constexpr WPARAM kBackspace = 8;

bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
         type == BS_AUTO3STATE;
}

bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Has the parent paint the button through WM_DRAWITEM, with the pushed, focus and disabled states
// it has now. Without a parent or a device context nothing is drawn and the button stays dirty.
void DrawOwnerDrawn(Window& button, UINT action) {
  if (button.parent == nullptr) return;
  HDC dc = GetDC(button.handle);
  if (dc == nullptr) return;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(button.id);
  item.itemAction = action;
  item.itemState = (button.pushed ? ODS_SELECTED : 0) |
                   (GetFocus() == button.handle ? ODS_FOCUS : 0) |
                   (button.Enabled() ? 0 : ODS_DISABLED);
  item.hwndItem = button.handle;
  item.hDC = dc;
  GetClientRect(button.handle, &item.rcItem);
  SendMessageA(button.parent, WM_DRAWITEM, static_cast<WPARAM>(button.id),
               reinterpret_cast<LPARAM>(&item));
  ReleaseDC(button.handle, dc);
  button.dirty = false;
}

// Unchecks the other automatic radio buttons of button's group.
void UncheckRadioGroup(Window& button) {
  HWND dialog = button.parent;
  HWND other = button.handle;
  // GetNextDlgGroupItem wraps around at the end of the group, so coming back to the button itself
  // ends the loop.
  while ((other = GetNextDlgGroupItem(dialog, other, FALSE)) != nullptr && other != button.handle) {
    std::shared_ptr<Window> object = FindWindowObject(other);
    // The class must match too, so that colour boxes and ordinary radio buttons do not uncheck
    // each other.
    if (object != nullptr && object->windowClass == button.windowClass &&
        object->ButtonType() == BS_AUTORADIOBUTTON) {
      SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

LRESULT ReplaceSelection(Window& edit, char c) {
  // The selection may be stored backwards, so the ends are put in order first. Neither may lie
  // beyond the text, or the length below would wrap and replace would throw.
  size_t start = std::min(edit.selStart, edit.selEnd);
  size_t end = std::max(edit.selStart, edit.selEnd);
  // Typing "a" over positions 1 to 4 of "hello" gives 5 - 3 + 1 = 3 characters, "hao", with the
  // caret at 2. Beyond the limit the text and the selection stay as they are.
  size_t length = edit.text.size() - (end - start) + 1;
  if (length > edit.limit) {
    NotifyParent(edit, EN_MAXTEXT);
    return 0;
  }
  edit.text.replace(start, end - start, 1, c);
  edit.selStart = edit.selEnd = start + 1;
  edit.dirty = true;
  NotifyParent(edit, EN_CHANGE);
  return 0;
}

LRESULT DeleteBackward(Window& edit) {
  size_t start = std::min(edit.selStart, edit.selEnd);
  size_t end = std::max(edit.selStart, edit.selEnd);
  // With nothing selected the character before the caret goes; at the start of the text there is
  // none, and the parent gets no EN_CHANGE.
  if (start == end) {
    if (start == 0) return 0;
    --start;
  }
  edit.text.erase(start, end - start);
  edit.selStart = edit.selEnd = start;
  edit.dirty = true;
  NotifyParent(edit, EN_CHANGE);
  return 0;
}

LRESULT TypeCharacter(Window& edit, WPARAM c) {
  // Tested before backspace, since deleting is an edit too. Control characters such as Tab and
  // Enter are dropped further down.
  if ((edit.style & ES_READONLY) != 0) return 0;
  if (c == kBackspace) return DeleteBackward(edit);
  if (c < 0x20 || c > 0xFF) return 0;
  return ReplaceSelection(edit, static_cast<char>(c));
}

void SetSelection(Window& edit, WPARAM start, LPARAM end) {
  size_t length = edit.text.size();
  // A start of -1 removes the selection and leaves the caret at its end. Otherwise a negative end
  // means the end of the text, so 0 and -1 select everything, and 1 and 10 in "abc" become 1 and
  // 3.
  if (static_cast<INT_PTR>(start) == -1) {
    edit.selStart = edit.selEnd = std::min(edit.selEnd, length);
    return;
  }
  edit.selStart = std::min<size_t>(start, length);
  edit.selEnd = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
}

}  // namespace

bool ClickControl(HWND control) {
  // The shared pointer keeps the object alive to the end of the click, even if a handler of the
  // messages sent below destroys the window.
  std::shared_ptr<Window> window = FindWindowObject(control);
  if (window == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
  // A click on an edit only moves the focus; no BN_CLICKED follows.
  if (window->windowClass == WindowClass::kEdit) {
    SetFocus(control);
    return true;
  }
  if (window->windowClass != WindowClass::kButton && window->windowClass != WindowClass::kSwatch) {
    return false;
  }
  DWORD type = window->ButtonType();
  if (type == BS_GROUPBOX) return false;
  SetFocus(control);
  if (type == BS_AUTOCHECKBOX) {
    SendMessageA(control, BM_SETCHECK, window->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                 0);
  } else if (type == BS_AUTO3STATE) {
    // Cycles from unchecked (0) to checked (1) to indeterminate (2) and back to unchecked.
    SendMessageA(control, BM_SETCHECK, (window->check + 1) % 3, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK changes only the button it is sent to, so the rest of the group is cleared
    // separately.
    UncheckRadioGroup(*window);
  } else if (!IsCheckType(type) && !IsRadioType(type)) {
    // Pressing and releasing lets an owner-drawn button be drawn in both states before the parent
    // hears of the click.
    SendMessageA(control, BM_SETSTATE, TRUE, 0);
    SendMessageA(control, BM_SETSTATE, FALSE, 0);
  }
  // Sent after the change of state, so that a parent asking for BM_GETCHECK in its handler gets
  // the new value. Check boxes and radio buttons that are not automatic arrive here unchanged,
  // their state being left to the parent.
  NotifyParent(*window, BN_CLICKED);
  return true;
}

bool IsPushButton(const Window& window) {
  if (window.windowClass != WindowClass::kButton) return false;
  DWORD type = window.ButtonType();
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

LRESULT CALLBACK ButtonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(handle);
  if (window == nullptr) return 0;
  DWORD type = window->ButtonType();
  switch (message) {
    case BM_GETCHECK:
      return IsCheckType(type) || IsRadioType(type) ? window->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsCheckType(type) || IsRadioType(type)) {
        // Only three-state types can be indeterminate; for the others a request for 2 is stored as
        // 1.
        UINT limit = type == BS_3STATE || type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_CHECKED;
        window->check = std::min<UINT>(static_cast<UINT>(wParam), limit);
        window->dirty = true;
      }
      return 0;
    case BM_GETSTATE:
      return window->check | (window->pushed ? BST_PUSHED : 0) |
             (GetFocus() == handle ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Nothing is redrawn unless the state really changes. An owner-drawn button that is visible
      // is drawn at once instead of waiting for WM_PAINT.
      if (window->pushed != (wParam != 0)) {
        window->pushed = wParam != 0;
        window->dirty = true;
        if (type == BS_OWNERDRAW && IsWindowVisible(handle)) DrawOwnerDrawn(*window, ODA_SELECT);
      }
      return 0;
    case BM_SETSTYLE:
      // Only the type bits are replaced; the other style bits, such as those for visibility and
      // grouping, are kept.
      window->style = (window->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (wParam & BS_TYPEMASK);
      window->dirty = true;
      if (lParam != 0) UpdateWindow(handle);
      return 0;
    case BM_CLICK:
      ClickControl(handle);
      return 0;
    case WM_PAINT:
      if (type == BS_OWNERDRAW) {
        DrawOwnerDrawn(*window, ODA_DRAWENTIRE);
        return 0;
      }
      break;
  }
  return DefWindowProcA(handle, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(handle);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(handle, message, wParam, lParam);
      // Runs after the new text is stored: the old positions could lie beyond a shorter text,
      // which ReplaceSelection and DeleteBackward rely on never happening.
      window->selStart = window->selEnd = 0;
      NotifyParent(*window, EN_CHANGE);
      return result;
    }
    case WM_CHAR:
      return TypeCharacter(*window, wParam);
    case EM_LIMITTEXT:
      // 0 asks for the largest limit. Text that is already longer is not cut here, but typing is
      // refused while the result would exceed the limit.
      window->limit = wParam == 0 ? kMaxEditLimit : std::min<size_t>(wParam, kMaxEditLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(window->limit);
    case EM_SETSEL:
      SetSelection(*window, wParam, lParam);
      window->dirty = true;
      return 0;
    case EM_GETSEL:
      // Either pointer may be null. They receive the full positions, while the packed result keeps
      // only 16 bits of each: 70000 comes back as 4464.
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(window->selStart);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(window->selEnd);
      return MAKELONG(static_cast<WORD>(window->selStart), static_cast<WORD>(window->selEnd));
    case EM_SETREADONLY:
      // The flag stops typing and backspace in TypeCharacter; WM_SETTEXT does not test it.
      if (wParam != 0) {
        window->style |= ES_READONLY;
      } else {
        window->style &= ~static_cast<DWORD>(ES_READONLY);
      }
      window->dirty = true;
      return TRUE;
  }
  return DefWindowProcA(handle, message, wParam, lParam);
}

LRESULT CALLBACK StaticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(handle, message, wParam, lParam);
}

}  // namespace fiowin
