// Test support for the window layer: the test dialogs' resources registered as
// a module, a dialog procedure that records what it receives, and scripted
// calls that run a test's code while a dialog is open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <vector>

#include "platform/fio_dialog_script.h"
#include "platform/posix/module_registry.h"
#include "platform/win32.h"
#include "window_test_ids.h"

extern "C" __attribute__((visibility("hidden"))) const unsigned char FioModuleResources[];
extern "C" __attribute__((visibility("hidden"))) const SIZE_T FioModuleResourcesSize;

namespace window_test {

// What RecordingDialogProc saw; it ends the dialog on IDOK, IDCANCEL and IDC_APPLY.
struct DialogLog {
  LPARAM initParam = 0;
  HWND initFocus = nullptr;
  std::vector<UINT> messages;
  std::vector<int> commands;
  std::vector<DRAWITEMSTRUCT> drawItems;
  COLORREF swatchColor = RGB(0, 0, 0);
  bool refuseClose = false;  // handle WM_CLOSE without ending
};

inline DialogLog* currentLog = nullptr;

inline INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  DialogLog& log = *currentLog;
  log.messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      log.initParam = lParam;
      log.initFocus = reinterpret_cast<HWND>(wParam);
      return TRUE;
    case WM_CLOSE:
      return log.refuseClose ? TRUE : FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      log.commands.push_back(id);
      if (id == IDOK || id == IDCANCEL || id == IDC_APPLY) EndDialog(dialog, id);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      log.drawItems.push_back(*item);
      HBRUSH brush = CreateSolidBrush(log.swatchColor);
      FillRect(item->hDC, &item->rcItem, brush);
      DeleteObject(brush);
      return TRUE;
    }
  }
  return FALSE;
}

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    instance_ = FioRegisterModule(&FioModuleResources, FioModuleResources, FioModuleResourcesSize);
  }
  static void TearDownTestSuite() { FioUnregisterModule(instance_); }

  void SetUp() override {
    ASSERT_NE(instance_, nullptr);
    FioScriptClear();
    FioClearHelpRequests();
    currentLog = &log_;
  }
  void TearDown() override {
    EXPECT_EQ(FioScriptPending(), 0) << "actions left in the script";
    FioScriptClear();
    currentLog = nullptr;
  }

  INT_PTR RunDialog(int id, HWND owner = nullptr, LPARAM param = 0) {
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(static_cast<WORD>(id)), owner,
                           RecordingDialogProc, param);
  }

  // Queues code to run while the dialog is open, with its window.
  void WhileOpen(std::function<void(HWND)> code) {
    calls_.push_back(std::move(code));
    FioScriptCall(
        [](HWND window, void* context) {
          (*static_cast<std::function<void(HWND)>*>(context))(window);
        },
        &calls_.back());
  }

  bool Saw(UINT message) const {
    for (UINT m : log_.messages) {
      if (m == message) return true;
    }
    return false;
  }

  static HINSTANCE instance_;
  DialogLog log_;
  std::list<std::function<void(HWND)>> calls_;
};

inline HINSTANCE WindowTest::instance_ = nullptr;

}  // namespace window_test
