// The profile functions on INI files (profile_text.h, profile_files.h), and
// WIN.INI's regional settings completed from the locale.
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "../win32.h"
#include "last_error.h"
#include "profile_files.h"
#include "profile_text.h"
#include "regional_settings.h"
#include "string_results.h"
#include "windows_directory.h"

namespace fiowin {
namespace {

// Having no '/', this name makes LocateProfile search the Windows directory without regard to
// case, so an existing "win.ini" is found too.
constexpr const char* kSystemProfile = "WIN.INI";

// One read-modify-write at a time within the process.
std::mutex profileMutex;

const char* ProfileName(LPCSTR file) { return file == nullptr ? kSystemProfile : file; }

// The file's text; empty when it is missing or cannot be read, so reading
// falls back to the defaults.
ProfileText LoadProfile(LPCSTR file) {
  // ReadProfileFile can fail after it has already resized text to the file's length, so text is
  // cleared again on failure rather than parsed as it stands.
  std::string text;
  std::optional<ProfileLocation> location = LocateProfile(ProfileName(file));
  if (!location || !ReadProfileFile(location->path, &text)) text.clear();
  return ProfileText(text);
}

// Windows drops the trailing spaces of a default.
std::string_view TrimmedDefault(LPCSTR defaultValue) {
  // The result is a view into defaultValue, not a copy. "ab  " has its last non-space at index 1
  // and gives "ab"; a null or all-space default gives an empty view.
  std::string_view text = defaultValue == nullptr ? "" : defaultValue;
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The caller holds profileMutex and has ruled out a null section or key, from which no string_view
// can be made. The locale is asked only when the file has no value at all; one that is present but
// empty still wins.
std::optional<std::string> LookUp(LPCSTR file, LPCSTR section, LPCSTR key,
                                  bool withRegionalSettings) {
  std::string_view sectionName = TrimBlanks(section);
  std::string_view keyName = TrimBlanks(key);
  std::optional<std::string> value = LoadProfile(file).Value(sectionName, keyName);
  if (!value && withRegionalSettings) value = RegionalSetting(sectionName, keyName);
  return value;
}

DWORD GetString(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                DWORD size, bool withRegionalSettings) {
  if (buffer == nullptr || size == 0) return 0;
  std::lock_guard lock(profileMutex);
  // The section is tested before the key, so a null section lists the sections whatever the key
  // is. Both lists come from the file alone, without settings the locale would supply.
  if (section == nullptr) return CopyStringList(LoadProfile(file).SectionNames(), buffer, size);
  if (key == nullptr) {
    return CopyStringList(LoadProfile(file).KeyNames(TrimBlanks(section)), buffer, size);
  }
  std::optional<std::string> value = LookUp(file, section, key, withRegionalSettings);
  // Both branches become a string_view, so value must stay alive until the copy is done.
  return CopyTruncatedString(value ? *value : TrimmedDefault(defaultValue), buffer, size);
}

// Leading blanks, an optional sign, then decimal digits up to the first other
// character; "12abc" is 12, "abc" and "0x10" are 0. Wraps as a 32-bit number.
UINT ParseProfileInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  UINT number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Unsigned arithmetic makes the overflow well defined: "4294967297" ends as 1.
    number = number * 10 + static_cast<UINT>(text[i] - '0');
  }
  // "-5" becomes 4294967291, which a caller reading it as INT sees as -5.
  return negative ? 0u - number : number;
}

UINT GetInteger(LPCSTR file, LPCSTR section, LPCSTR key, INT defaultValue,
                bool withRegionalSettings) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  std::lock_guard lock(profileMutex);
  std::optional<std::string> value = LookUp(file, section, key, withRegionalSettings);
  // An empty value counts as missing.
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);
  return ParseProfileInteger(*value);
}

// Null passes because a null key or value is a valid request to delete.
bool HasLineBreak(LPCSTR text) {
  return text != nullptr && std::string_view(text).find_first_of("\r\n") != std::string_view::npos;
}

// A null key deletes the whole section, whatever value is; a null value deletes the one key. An
// empty value is not null and is stored as an empty setting.
void Edit(ProfileText& profile, LPCSTR section, LPCSTR key, LPCSTR value) {
  std::string_view sectionName = TrimBlanks(section);
  if (key == nullptr) {
    profile.DeleteSection(sectionName);
  } else if (value == nullptr) {
    profile.DeleteKey(sectionName, TrimBlanks(key));
  } else {
    profile.SetValue(sectionName, TrimBlanks(key), value);
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The lock is held from the read to the rename, so a second thread edits the first one's result
// instead of overwriting it. A value such as "1\r\nb=2" is refused since it would add a second
// key.
BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // A line break would change the file's structure.
  if (section == nullptr || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard lock(profileMutex);
  std::optional<ProfileLocation> location = LocateProfile(ProfileName(file));
  if (!location) return Fail(ERROR_PATH_NOT_FOUND);
  std::string original;
  // A missing file reads as empty text, so the first write creates it. Any other read error stops
  // here; going on would replace the existing contents with just the new setting.
  if (!ReadProfileFile(location->path, &original)) return Fail(Win32ErrorFromErrno(errno));
  ProfileText profile(original);
  Edit(profile, section, key, value);
  std::string edited = profile.Text();
  // Deleting an absent key or storing the same value succeeds without touching the disk.
  if (edited == original) return TRUE;
  // Only a name without '/' carries a directory, and it is prepared only once there is something
  // to write.
  if (location->directory) {
    if (DWORD error = PrepareWindowsDirectory(*location->directory)) return Fail(error);
  }
  if (!ReplaceProfileFile(location->path, edited)) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

}  // namespace
}  // namespace fiowin

extern "C" {

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
  try {
    return fiowin::GetInteger(file, section, key, defaultValue, false);
  } catch (const std::bad_alloc&) {
    return static_cast<UINT>(defaultValue);
  }
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file) {
  try {
    return fiowin::GetString(file, section, key, defaultValue, buffer, size, false);
  } catch (const std::bad_alloc&) {
    // GetString allocates only after checking buffer and size, so there is room for the default
    // here.
    return fiowin::CopyTruncatedString(fiowin::TrimmedDefault(defaultValue), buffer, size);
  }
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  try {
    return fiowin::WriteString(section, key, value, file);
  } catch (const std::bad_alloc&) {
    return fiowin::Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  try {
    // The null file selects WIN.INI, and true lets the locale fill in a missing setting before
    // defaultValue applies.
    return fiowin::GetInteger(nullptr, section, key, defaultValue, true);
  } catch (const std::bad_alloc&) {
    return static_cast<UINT>(defaultValue);
  }
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  try {
    return fiowin::GetString(nullptr, section, key, defaultValue, buffer, size, true);
  } catch (const std::bad_alloc&) {
    return fiowin::CopyTruncatedString(fiowin::TrimmedDefault(defaultValue), buffer, size);
  }
}

}  // extern "C"
