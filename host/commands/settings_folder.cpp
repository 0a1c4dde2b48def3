/*
 * Stops a command on POSIX when FIO_WINDIR is set to something other than an existing directory;
 * on Windows the check does nothing.
 */
#include "host/commands/settings_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host_failure.h"

#ifdef _WIN32

// The system's Windows directory is always there.
void RefuseMissingSettingsFolder() {}

#else

void RefuseMissingSettingsFolder() {
  const char* named = std::getenv("FIO_WINDIR");
  if (named == nullptr || *named == '\0') return;
  std::error_code error;
  // With the error_code, a failed lookup returns false instead of throwing.
  if (std::filesystem::is_directory(named, error)) return;
  ThrowUnusable(named, "no such folder; FIO_WINDIR must name an existing one");
}

#endif
