#include "frame/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSettingsFile = "Tamso32.INI";
constexpr const char* kSection = "PNG";
// A default that no stored value equals, so that an absent key is told from a stored one.
constexpr const char* kAbsent = "\x01";

PngSettings pngSettings;
// The settings as this process found them, so that only its own changes are saved.
PngSettings loadedSettings;

std::string DecimalText(int32_t value) { return std::to_string(value); }

// Each key the module saves and the text it stores for a set of settings.
// Threads is only read: nothing in the module changes it.
struct SettingKey {
  const char* name;
  std::string (*text)(const PngSettings& s);
};

constexpr SettingKey kKeys[] = {
    {"Interlace", [](const PngSettings& s) { return DecimalText(s.interlace); }},
    {"Description", [](const PngSettings& s) { return std::string(s.description); }},
    {"Speed", [](const PngSettings& s) { return DecimalText(s.speed); }},
    {"BkgndRed", [](const PngSettings& s) { return DecimalText(GetRValue(s.backgroundColor)); }},
    {"BkgndGreen", [](const PngSettings& s) { return DecimalText(GetGValue(s.backgroundColor)); }},
    {"BkgndBlue", [](const PngSettings& s) { return DecimalText(GetBValue(s.backgroundColor)); }},
};

int32_t ReadInt(const char* key) {
  return static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, 0, kSettingsFile));
}

// The compressing threads' cap: 0 (one per processor) or 1 to 8; any other value reads as 0.
int32_t ReadThreads() {
  const int32_t value = ReadInt("Threads");
  return value >= 1 && value <= kMaxCompressionThreads ? value : 0;
}

bool FileHasKey(const char* key) {
  char value[2];
  GetPrivateProfileStringA(kSection, key, kAbsent, value, sizeof value, kSettingsFile);
  return std::strcmp(value, kAbsent) != 0;
}

}  // namespace

PngSettings& CurrentPngSettings() { return pngSettings; }

void LoadSettings() {
  PngSettings& s = pngSettings;
  s.interlace = ReadInt("Interlace");
  GetPrivateProfileStringA(kSection, "Description", "", s.description, sizeof s.description,
                           kSettingsFile);
  s.speed = ReadInt("Speed");
  // Each component keeps only its low byte, so out-of-range values wrap.
  s.backgroundColor =
      RGB(static_cast<BYTE>(ReadInt("BkgndRed")), static_cast<BYTE>(ReadInt("BkgndGreen")),
          static_cast<BYTE>(ReadInt("BkgndBlue")));
  s.threads = ReadThreads();
  loadedSettings = s;
}

// Another process may have saved settings since this one loaded them: a key
// this process did not change keeps what the file holds now, and a key the
// file lacks gets this process's value, so that the file ends with every key.
// Failures to write are ignored: the module is being unloaded.
void SaveSettings() {
  for (const SettingKey& key : kKeys) {
    std::string value = key.text(pngSettings);
    if (value != key.text(loadedSettings) || !FileHasKey(key.name)) {
      WritePrivateProfileStringA(kSection, key.name, value.c_str(), kSettingsFile);
    }
  }
}
