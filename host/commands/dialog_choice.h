// The choices of the dialog commands: a named value among a fixed few, and
// the scripted user of the POSIX window layer that makes them; on Windows,
// the display the real dialogs need.
#pragma once

#include <span>
#include <string>

#include "host/host_failure.h"
#include "platform/win32.h"

struct NamedChoice {
  const char* name;
  int value;
};

// The value named by text, or a usage failure that lists the names.
inline int ParseChoice(const std::string& option, const std::string& text,
                       std::span<const NamedChoice> choices) {
  std::string names;
  for (const NamedChoice& choice : choices) {
    if (text == choice.name) return choice.value;
    names += (names.empty() ? "" : ", ") + std::string(choice.name);
  }
  ThrowUsage(option + ": expected one of " + names + ", not '" + text + "'");
}

#ifdef _WIN32
// A dialog needs a display: without one (Wine with no X server, say) the
// module could only answer that it showed nothing, which the Save Options
// dialog cannot tell from Cancel. A window that cannot be made says so first.
inline void RefuseWithoutDisplay(const std::string& command) {
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) ThrowUnusable(command, "no display to show the dialog on");
  DestroyWindow(probe);
}

// The dialog shown here is the system's own, for a person to operate; the
// scripted user and the pictures belong to the Linux build's window layer.
[[noreturn]] inline void RefuseScriptedDialog(const std::string& command,
                                              const std::string& option) {
  ThrowUsage(command + ": " + option +
             ": screenshots and set or pressed controls are made by the Linux build of fiohost; "
             "here the dialog is the system's own, for a person to operate");
}
#endif
