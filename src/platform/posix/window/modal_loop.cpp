// The queue of scripted user actions and the modal loop that applies them.
#include "modal_loop.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>

#include "../../fio_dialog_script.h"
#include "color_chooser.h"
#include "controls.h"
#include "dialog_manager.h"

namespace fiowin {
namespace {

enum class ActionKind {
  kSetText,
  kClick,
  kKey,
  kClose,
  kChooseColor,
  kCancelColor,
  kScreenshot,
  kCall
};

// One queued step, whose fields depend on kind: id is a control for text and clicks but a key code
// for kKey, and text is either the new text or the screenshot's path. A kCall action has a
// callback that is not null, as FioScriptCall drops null ones.
struct Action {
  ActionKind kind;
  int id = 0;
  std::string text;
  COLORREF color = 0;
  FioScriptCallback callback = nullptr;
  void* context = nullptr;
};

Action MakeAction(ActionKind kind, int id = 0, std::string text = {}) {
  Action action;
  action.kind = kind;
  action.id = id;
  action.text = std::move(text);
  return action;
}

// First in, first out, and shared by all modal loops: a loop entered while an action is being
// applied takes its actions from this same queue.
std::deque<Action> queue;
int failures = 0;

// Counts one dropped or failed action, with its line on standard error.
__attribute__((format(printf, 1, 2))) void ReportScriptFailure(const char* format, ...) {
  ++failures;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

// Running out of memory while appending counts as a failure instead of throwing, and leaves the
// earlier actions queued.
void Enqueue(Action action) {
  try {
    queue.push_back(std::move(action));
  } catch (const std::bad_alloc&) {
    ReportScriptFailure("fiowin script: no memory for another action");
  }
}

// A missing control is reported here, so callers just return and the failure is counted once.
HWND FindControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) ReportScriptFailure("fiowin script: the dialog has no control %d", id);
  return control;
}

// Selects all of the control's text and types the new text, as a user would.
void TypeText(HWND dialog, const Action& action) {
  HWND control = FindControl(dialog, action.id);
  if (control == nullptr) return;
  std::shared_ptr<Window> window = FindWindowObject(control);
  if (window->windowClass != WindowClass::kEdit) {
    ReportScriptFailure("fiowin script: control %d is not an edit", action.id);
    return;
  }
  // A hidden or disabled edit is left alone without counting a failure, since a user could not
  // type there either.
  if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return;
  SetFocus(control);
  // With everything selected, the first typed character replaces the old text. An empty new text
  // has no such character, so a backspace (8) deletes the selection instead.
  SendMessageA(control, EM_SETSEL, 0, -1);
  if (action.text.empty()) SendMessageA(control, WM_CHAR, 8, 0);
  // The cast keeps bytes above 127 positive; a signed char 0xE9 would otherwise be sign-extended
  // into a huge WPARAM.
  for (char c : action.text) SendMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 0);
}

// Without a default button IDOK is sent even if no such control exists. A disabled default button
// swallows the key, and neither case counts as a failure.
void PressEnter(HWND dialog) {
  HWND button = DefaultButton(dialog);
  if (button == nullptr) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  } else if (IsWindowEnabled(button)) {
    SendMessageA(dialog, WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
}

// IDCANCEL is sent whether or not the dialog has a cancel button.
void PressEscape(HWND dialog) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

void PressCloseBox(HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

void Apply(HWND dialog, const Action& action) {
  switch (action.kind) {
    case ActionKind::kSetText:
      TypeText(dialog, action);
      break;
    case ActionKind::kClick:
      if (HWND control = FindControl(dialog, action.id)) ClickControl(control);
      break;
    case ActionKind::kKey:
      if (action.id == FIO_KEY_ENTER) {
        PressEnter(dialog);
      } else if (action.id == FIO_KEY_ESCAPE) {
        PressEscape(dialog);
      } else {
        ReportScriptFailure("fiowin script: no such key %d", action.id);
      }
      break;
    case ActionKind::kClose:
      PressCloseBox(dialog);
      break;
    case ActionKind::kChooseColor:
    case ActionKind::kCancelColor:
      if (!IsColorChooser(dialog)) {
        ReportScriptFailure(
            "fiowin script: a colour was given, but the window is not the colour chooser");
      } else if (action.kind == ActionKind::kChooseColor) {
        ChooseScriptedColor(dialog, action.color);
      } else {
        PressEscape(dialog);
      }
      break;
    case ActionKind::kScreenshot:
      // FioSaveScreenshot prints its own reason, so only the counter is raised;
      // ReportScriptFailure would add a second line.
      if (!FioSaveScreenshot(dialog, action.text.c_str())) ++failures;
      break;
    case ActionKind::kCall:
      action.callback(dialog, action.context);
      break;
  }
}

}  // namespace

// Pending painting is done before the first action and after each one, so the next action meets an
// up-to-date window. Actions left over when the dialog ends stay queued for the next modal loop.
void RunModalLoop(HWND dialog) {
  PaintPendingWindows();
  while (!DialogEnded(dialog)) {
    if (queue.empty()) {
      PressCloseBox(dialog);
      // The dialog may refuse to close, and with no more actions coming it would then wait
      // forever, so it is ended by force.
      if (!DialogEnded(dialog)) EndDialog(dialog, IDCANCEL);
      break;
    }
    // The action leaves the queue before it is applied, because applying it may run a callback
    // that clears or extends the queue, or a nested loop that consumes it.
    Action action = std::move(queue.front());
    queue.pop_front();
    Apply(dialog, action);
    PaintPendingWindows();
  }
}

}  // namespace fiowin

using fiowin::Action;
using fiowin::ActionKind;
using fiowin::MakeAction;

extern "C" {

// A null text acts like an empty one and clears the edit.
void FioScriptSetText(int controlId, const char* text) {
  fiowin::Enqueue(MakeAction(ActionKind::kSetText, controlId, text == nullptr ? "" : text));
}

void FioScriptClick(int controlId) { fiowin::Enqueue(MakeAction(ActionKind::kClick, controlId)); }

void FioScriptPressKey(int key) { fiowin::Enqueue(MakeAction(ActionKind::kKey, key)); }

void FioScriptClose(void) { fiowin::Enqueue(MakeAction(ActionKind::kClose)); }

void FioScriptChooseColor(COLORREF color) {
  Action action = MakeAction(ActionKind::kChooseColor);
  // The top byte is dropped, so 0x02112233 is stored as 0x00112233.
  action.color = color & 0x00FFFFFF;
  fiowin::Enqueue(std::move(action));
}

void FioScriptCancelColor(void) { fiowin::Enqueue(MakeAction(ActionKind::kCancelColor)); }

void FioScriptScreenshot(const char* path) {
  // A null path becomes an empty one, which FioSaveScreenshot refuses when the action runs, so the
  // mistake shows up as a failure then.
  fiowin::Enqueue(MakeAction(ActionKind::kScreenshot, 0, path == nullptr ? "" : path));
}

// Only the pointer is kept, so context has to stay valid until the action runs or is cleared. A
// null callback is ignored without counting a failure.
void FioScriptCall(FioScriptCallback callback, void* context) {
  if (callback == nullptr) return;
  Action action = MakeAction(ActionKind::kCall);
  action.callback = callback;
  action.context = context;
  fiowin::Enqueue(std::move(action));
}

void FioScriptClear(void) {
  fiowin::queue.clear();
  fiowin::failures = 0;
}

// The action being applied is not included, as it has already been taken off the queue.
int FioScriptPending(void) { return static_cast<int>(fiowin::queue.size()); }

int FioScriptFailures(void) { return fiowin::failures; }

}  // extern "C"
