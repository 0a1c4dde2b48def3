#include "frame/settings.h"

#include <cstdio>

namespace {

constexpr const char* kSettingsFile = "Tamso32.INI";
constexpr const char* kSection = "PNG";

PngSettings pngSettings;

int32_t ReadInt(const char* key) {
  return static_cast<int32_t>(GetPrivateProfileIntA(kSection, key, 0, kSettingsFile));
}

void WriteInt(const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(kSection, key, text, kSettingsFile);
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
}

// Failures to write are ignored: the module is being unloaded.
void SaveSettings() {
  const PngSettings& s = pngSettings;
  WriteInt("Interlace", s.interlace);
  WritePrivateProfileStringA(kSection, "Description", s.description, kSettingsFile);
  WriteInt("Speed", s.speed);
  WriteInt("BkgndRed", GetRValue(s.backgroundColor));
  WriteInt("BkgndGreen", GetGValue(s.backgroundColor));
  WriteInt("BkgndBlue", GetBValue(s.backgroundColor));
}
