// fiohost settings: shows or changes the module's saved save options, section
// "PNG" of "Tamso32.INI", through the profile API as the module reads them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "frame/settings.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/commands/settings_folder.h"
#include "host/files/host_files.h"
#include "host/host_failure.h"
#include "host/text/code_page.h"

namespace {

constexpr const char* kSettingsFile = "Tamso32.INI";
constexpr const char* kSection = "PNG";

enum class ValueKind {
  kSwitch,     // 0 or 1, as the Save Options dialog sets it
  kText,       // a line in the module's code page
  kComponent,  // a colour component
  kThreads,    // 0 (one per processor) to 8
};

struct SettingKey {
  const char* name;
  ValueKind kind;
  const char* defaultValue;
};

constexpr SettingKey kKeys[] = {
    {"Interlace", ValueKind::kSwitch, "0"},     {"Description", ValueKind::kText, ""},
    {"Speed", ValueKind::kSwitch, "0"},         {"BkgndRed", ValueKind::kComponent, "0"},
    {"BkgndGreen", ValueKind::kComponent, "0"}, {"BkgndBlue", ValueKind::kComponent, "0"},
    {"Threads", ValueKind::kThreads, "0"},
};

// A default that no stored value equals, so that an absent key is told from a stored one.
constexpr const char* kAbsent = "\x01";

// Profile key names compare without regard to ASCII case.
bool SameKeyName(const char* a, const std::string& b) {
  return std::equal(
      a, a + std::char_traits<char>::length(a), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

const SettingKey* FindKey(const std::string& name) {
  auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                         [&](const SettingKey& k) { return SameKeyName(k.name, name); });
  return it == std::end(kKeys) ? nullptr : it;
}

bool IsDecimal(const std::string& text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && ptr == end && value >= min && value <= max;
}

// The value as the file stores it; throws a usage failure naming the key.
std::string StoredValue(const SettingKey& key, const std::string& typed) {
  std::string what = std::string("settings: ") + key.name;
  switch (key.kind) {
    case ValueKind::kSwitch:
      if (typed != "0" && typed != "1") ThrowUsage(what + " takes 0 or 1, not '" + typed + "'");
      return typed;
    case ValueKind::kComponent:
      if (!IsDecimal(typed, 0, 255)) ThrowUsage(what + " takes 0 to 255, not '" + typed + "'");
      return typed;
    case ValueKind::kThreads:
      if (!IsDecimal(typed, 0, kMaxCompressionThreads)) {
        ThrowUsage(what + " takes 0 to " + std::to_string(kMaxCompressionThreads) + ", not '" +
                   typed + "'");
      }
      return typed;
    case ValueKind::kText:
      break;
  }
  return DescriptionFromTyped(what, typed);
}

struct Change {
  const SettingKey* key;
  std::string value;
};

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
  return {key, StoredValue(*key, arg.substr(equals + 1))};
}

// Where the profile API finds the bare name: the Windows directory.
std::string SettingsFilePath() {
  char directory[4096];
  UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  if (length == 0 || length >= sizeof directory) return kSettingsFile;
  return (std::filesystem::path(directory) / kSettingsFile).string();
}

// What the module makes of a stored value, read as its settings loader reads
// it: a number through GetPrivateProfileIntA, a switch as off or on, a colour
// component as its low byte, a text cut to the Description's length.
std::string UsedValue(const SettingKey& key, const std::string& stored) {
  const UINT number = GetPrivateProfileIntA(kSection, key.name, 0, kSettingsFile);
  switch (key.kind) {
    case ValueKind::kSwitch:
      return number != 0 ? "1" : "0";
    case ValueKind::kComponent:
      return std::to_string(static_cast<BYTE>(number));
    case ValueKind::kThreads:
      return std::to_string(number <= kMaxCompressionThreads ? number : 0);
    case ValueKind::kText:
      break;
  }
  return stored.substr(0, kDescriptionChars);
}

// A stored value that the module takes otherwise is shown with what it uses.
std::string UsedValueNote(const SettingKey& key, const std::string& stored) {
  const std::string used = UsedValue(key, stored);
  if (used == stored) return "";
  if (key.kind == ValueKind::kText) {
    return " (the module uses its first " + std::to_string(kDescriptionChars) + " characters)";
  }
  return " (the module uses " + used + ")";
}

void ShowSettings(const std::string& path) {
  std::error_code error;
  bool exists = std::filesystem::exists(path, error);
  std::printf("file: %s%s\n", ShownModuleText(ModuleTextFromTypedOrMarked(path)).c_str(),
              exists ? "" : " (not written yet)");
  for (const SettingKey& key : kKeys) {
    // Longer than any value the module keeps, so that what the file holds is shown.
    char value[4 * kDescriptionChars];
    GetPrivateProfileStringA(kSection, key.name, kAbsent, value, sizeof value, kSettingsFile);
    bool absent = std::string(value) == kAbsent;
    std::string shown = ShownModuleText(absent ? key.defaultValue : value);
    std::string note = absent ? " (default)" : UsedValueNote(key, value);
    std::printf("%s:%s%s%s\n", key.name, shown.empty() ? "" : " ", shown.c_str(), note.c_str());
  }
}

}  // namespace

void RunSettings(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("settings", input.args, {}, 0, SIZE_MAX);
  std::vector<Change> changes;
  for (const std::string& arg : args.positionals) changes.push_back(ParseChange(arg));
  RefuseMissingSettingsFolder();
  std::string path = SettingsFilePath();
  for (const Change& change : changes) {
    if (!WritePrivateProfileStringA(kSection, change.key->name, change.value.c_str(),
                                    kSettingsFile)) {
      ThrowUnusable(path, "cannot write: " + DescribeFileError(GetLastError()));
    }
  }
  ShowSettings(path);
}
