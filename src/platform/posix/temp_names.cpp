// Temporary names. Windows forms "<first three prefix characters><hex>.TMP";
// here the whole prefix is kept and followed by a decimal number without an
// extension, as the module's own temporary files are named on every target.
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "../temp_file_name.h"
#include "../win32.h"
#include "descriptor_io.h"
#include "last_error.h"
#include "string_results.h"

namespace fiowin {
namespace {

constexpr const char* kTemporaryDirectoryVariables[] = {"TMP", "TMPDIR"};
constexpr const char* kSystemTemporaryDirectory = "/tmp";

bool IsExistingDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The first of the variables that names an existing directory, else the
// system's directory: a stale TMP must not leave the row store without a file.
std::string TemporaryDirectory() {
  for (const char* variable : kTemporaryDirectoryVariables) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && IsExistingDirectory(value)) return value;
  }
  return kSystemTemporaryDirectory;
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Copies the name into out, which holds MAX_PATH bytes.
bool CopyName(const std::string& name, LPSTR out) {
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  name.copy(out, name.size());
  out[name.size()] = '\0';
  return true;
}

// Creates the file of number exclusively and closes it again.
fioplatform::TempNameAttempt CreateEmptyFile(const std::string& head, const char* prefix,
                                             UINT number, LPSTR out) {
  if (!CopyName(head + fioplatform::TempFileName(prefix, number), out)) {
    return fioplatform::TempNameAttempt::kFailed;
  }
  const int fd = CreatePrivateFile(out);
  if (fd >= 0) {
    close(fd);
    return fioplatform::TempNameAttempt::kCreated;
  }
  if (errno == EEXIST) return fioplatform::TempNameAttempt::kTaken;
  // The directory itself is missing when the new name's parent is.
  SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
  return fioplatform::TempNameAttempt::kFailed;
}

}  // namespace
}  // namespace fiowin

namespace fioplatform {

UINT RandomTempFileNumber() {
  UINT number = 0;
  while (number == 0) {
    if (getrandom(&number, sizeof number, 0) != sizeof number) {
      number = static_cast<UINT>(std::time(nullptr)) ^ static_cast<UINT>(getpid());
    }
  }
  return number;
}

}  // namespace fioplatform

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  try {
    return fiowin::CopyWholeString(fiowin::WithTrailingSlash(fiowin::TemporaryDirectory()), buffer,
                                   size);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

UINT GetTempFileNameA(LPCSTR directory, LPCSTR prefix, UINT unique, LPSTR name) {
  if (directory == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    const std::string head = fiowin::WithTrailingSlash(directory);
    if (unique != 0) {
      return fiowin::CopyName(head + fioplatform::TempFileName(prefix, unique), name) ? unique : 0;
    }
    UINT created = 0;
    const bool made = fioplatform::CreateUnderFirstFreeNumber([&](UINT number) {
      created = number;
      return fiowin::CreateEmptyFile(head, prefix, number, name);
    });
    return made ? created : 0;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // extern "C"
