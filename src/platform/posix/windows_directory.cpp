/*
 * Resolves the directory from the environment and the user database on each call and caches
 * nothing, so a changed variable counts from the next call. WindowsDirectory only builds the path
 * and does not check that it exists. A caller about to write passes that path to
 * PrepareWindowsDirectory, which creates or checks it. GetWindowsDirectoryA gives C callers the
 * same path and turns a missing home or exhausted memory into 0 with the last error set.
 */
#include "windows_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "../win32.h"
#include "last_error.h"
#include "string_results.h"

namespace fiowin {
namespace {

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<std::string> HomeDirectory() {
  if (const char* home = NonEmptyVariable("HOME")) return home;
  std::vector<char> scratch(16384);
  passwd entry;
  passwd* found = nullptr;
  // A user without an entry gives result 0 with found left null, so both are tested.
  if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // pw_dir points into scratch, which ends with this function, so the text is copied out.
  return std::string(found->pw_dir);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates path and its missing parents (mode 0700); false with errno set.
bool MakeDirectories(const std::string& path) {
  // The search starts at 1 to skip the leading '/', which would give an empty prefix: "/a/b" makes
  // "/a", then "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    // EEXIST also covers a plain file of that name; the S_ISDIR test in PrepareWindowsDirectory
    // rejects that.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return true;
}

}  // namespace

std::optional<std::string> WindowsDirectory() {
  if (const char* directory = NonEmptyVariable("FIO_WINDIR")) {
    return WithoutTrailingSlashes(directory);
  }
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* config = NonEmptyVariable("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return WithoutTrailingSlashes(config) + "/fio";
  std::optional<std::string> home = HomeDirectory();
  if (!home) return std::nullopt;
  return WithoutTrailingSlashes(*home) + "/.config/fio";
}

DWORD PrepareWindowsDirectory(const std::string& path) {
  if (NonEmptyVariable("FIO_WINDIR") == nullptr && !MakeDirectories(path)) {
    return Win32ErrorFromErrno(errno);
  }
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return ERROR_PATH_NOT_FOUND;
  return NO_ERROR;
}

}  // namespace fiowin

extern "C" {

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  try {
    std::optional<std::string> directory = fiowin::WindowsDirectory();
    if (!directory) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    return fiowin::CopyWholeString(*directory, buffer, size);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // extern "C"
