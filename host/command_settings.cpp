// fiohost settings: shows or changes the module's saved save options, section
// "PNG" of "Tamso32.INI", through the profile API as the module reads them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "frame/settings.h"
#include "host/command_line.h"
#include "host/commands.h"
#include "host/host_failure.h"

namespace {

constexpr const char* kSettingsFile = "Tamso32.INI";
constexpr const char* kSection = "PNG";

enum class ValueKind { kInteger, kText, kComponent };

struct SettingKey {
  const char* name;
  ValueKind kind;
  const char* defaultValue;
};

// The order here is the order in which the settings are shown and in which the unknown key message
// lists them. The defaults are only displayed for absent keys and are not written to the file.
constexpr SettingKey kKeys[] = {
    {"Interlace", ValueKind::kInteger, "0"},    {"Description", ValueKind::kText, ""},
    {"Speed", ValueKind::kInteger, "0"},        {"BkgndRed", ValueKind::kComponent, "0"},
    {"BkgndGreen", ValueKind::kComponent, "0"}, {"BkgndBlue", ValueKind::kComponent, "0"},
};

// A default that no stored value equals, so that an absent key is told from a stored one.
constexpr const char* kAbsent = "\x01";

// Profile key names compare without regard to ASCII case.
bool SameKeyName(const char* a, const std::string& b) {
  // The form of std::equal with both ends also compares lengths, so "Speed" does not match
  // "Speedy". The unsigned char parameters keep bytes above 127 within the range std::tolower
  // accepts.
  return std::equal(
      a, a + std::char_traits<char>::length(a), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The result points into the static table, so a Change can keep it. It is null for an unknown
// name.
const SettingKey* FindKey(const std::string& name) {
  auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                         [&](const SettingKey& k) { return SameKeyName(k.name, name); });
  return it == std::end(kKeys) ? nullptr : it;
}

// The whole text must be the number: "12x" leaves ptr short of end, a leading space or plus sign
// fails, and a number too large for 64 bits sets error.
bool IsDecimal(const std::string& text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && ptr == end && value >= min && value <= max;
}

// Only checks; the text is later stored as typed, so a component given as "007" passes and is
// written as "007".
void CheckValue(const SettingKey& key, const std::string& value) {
  switch (key.kind) {
    case ValueKind::kInteger:
      if (!IsDecimal(value, INT32_MIN, INT32_MAX)) {
        ThrowUsage(std::string("settings: ") + key.name + " takes a decimal number, not '" + value +
                   "'");
      }
      break;
    case ValueKind::kComponent:
      if (!IsDecimal(value, 0, 255)) {
        ThrowUsage(std::string("settings: ") + key.name + " takes 0 to 255, not '" + value + "'");
      }
      break;
    case ValueKind::kText:
      // The limit counts bytes, not displayed characters.
      if (value.size() > kDescriptionChars) {
        ThrowUsage(std::string("settings: ") + key.name + " takes at most " +
                   std::to_string(kDescriptionChars) + " characters");
      }
      // The settings file holds one entry per line, so a line break would cut the value off there.
      if (value.find_first_of("\r\n") != std::string::npos) {
        ThrowUsage(std::string("settings: ") + key.name + " takes a single line");
      }
      break;
  }
}

struct Change {
  const SettingKey* key;
  std::string value;
};

// Splits at the first equals sign, so "Description=a=b" stores "a=b". "Description=" stores an
// empty text, while the numeric keys refuse an empty value.
Change ParseChange(const std::string& arg) {
  size_t equals = arg.find('=');
  if (equals == std::string::npos) ThrowUsage("settings: expected KEY=VALUE, not '" + arg + "'");
  std::string name = arg.substr(0, equals);
  const SettingKey* key = FindKey(name);
  if (key == nullptr) {
    std::string names;
    for (const SettingKey& k : kKeys) names += (names.empty() ? "" : ", ") + std::string(k.name);
    ThrowUsage("settings: unknown key '" + name + "' (the keys are " + names + ")");
  }
  Change change{key, arg.substr(equals + 1)};
  CheckValue(*key, change.value);
  return change;
}

void ShowSettings() {
  for (const SettingKey& key : kKeys) {
    // Room for the longest description that can be set here, its terminator and one character
    // more.
    char value[kDescriptionChars + 2];
    GetPrivateProfileStringA(kSection, key.name, kAbsent, value, sizeof value, kSettingsFile);
    // A stored empty text differs from the marker, so it prints "Description:" while an absent key
    // prints "Description: (default)".
    bool absent = std::string(value) == kAbsent;
    std::string shown = absent ? key.defaultValue : value;
    std::printf("%s:%s%s%s\n", key.name, shown.empty() ? "" : " ", shown.c_str(),
                absent ? " (default)" : "");
  }
}

}  // namespace

void RunSettings(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("settings", input.args, {}, 0, SIZE_MAX);
  // Every argument is parsed and checked before the first write, so one bad argument leaves the
  // file unchanged.
  std::vector<Change> changes;
  for (const std::string& arg : args.positionals) changes.push_back(ParseChange(arg));
  // Changes are written in the order given, so when a key is repeated its last value stays.
  for (const Change& change : changes) {
    if (!WritePrivateProfileStringA(kSection, change.key->name, change.value.c_str(),
                                    kSettingsFile)) {
      ThrowUnusable(kSettingsFile, std::string("cannot write ") + change.key->name);
    }
  }
  // Reads the values back through the profile API, and is all that happens when there are no
  // arguments.
  ShowSettings();
}
