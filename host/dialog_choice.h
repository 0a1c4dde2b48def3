// The choices of the dialog commands: a named value among a fixed few, and
// the scripted user of the POSIX window layer that makes them.
#pragma once

#include <span>
#include <string>

#include "host/host_failure.h"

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
