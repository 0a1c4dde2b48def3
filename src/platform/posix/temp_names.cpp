// Temporary names. Windows forms "<first three prefix characters><hex>.TMP";
// here the whole prefix is kept and followed by a decimal number without an
// extension, so that the row store's "PNG$" prefix survives as it is.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "../fault_injection.h"
#include "../win32.h"
#include "descriptor_io.h"
#include "last_error.h"
#include "string_results.h"

namespace fiowin {
namespace {

constexpr const char* kTemporaryDirectoryVariables[] = {"TMP", "TMPDIR"};
constexpr const char* kSystemTemporaryDirectory = "/tmp";
constexpr int kCreateAttempts = 100;

// The first number to try next, set by a test; 0 for a random one.
std::atomic<UINT> nextNumber{0};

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

UINT RandomNonzeroNumber() {
  UINT number = 0;
  while (number == 0) {
    if (getrandom(&number, sizeof number, 0) != sizeof number) {
      number = static_cast<UINT>(std::time(nullptr)) ^ static_cast<UINT>(getpid());
    }
  }
  return number;
}

// Forms the name into out, which holds MAX_PATH bytes.
bool FormName(const std::string& head, UINT number, LPSTR out) {
  std::string name = head + std::to_string(number);
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  name.copy(out, name.size());
  out[name.size()] = '\0';
  return true;
}

// Creates the file exclusively; 0 success, else the errno of the failure.
int CreateExclusively(LPCSTR name) {
  int fd = OpenDescriptor(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

UINT FirstNumber() {
  UINT number = nextNumber.exchange(0);
  return number != 0 ? number : RandomNonzeroNumber();
}

// The number after number, 0 being no number.
UINT NextNumber(UINT number) { return number == UINT32_MAX ? 1 : number + 1; }

// Tries numbers upwards from the first one until a name is free.
UINT CreateUniqueFile(const std::string& head, LPSTR out) {
  UINT number = FirstNumber();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt, number = NextNumber(number)) {
    if (!FormName(head, number, out)) return 0;
    int error = CreateExclusively(out);
    if (error == 0) return number;
    if (error == EEXIST) continue;
    // The directory itself is missing when the new name's parent is.
    SetLastError(error == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
    return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace
}  // namespace fiowin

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
    std::string head = fiowin::WithTrailingSlash(directory) + (prefix == nullptr ? "" : prefix);
    if (unique != 0) return fiowin::FormName(head, unique, name) ? unique : 0;
    return fiowin::CreateUniqueFile(head, name);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

void FioSetNextTempFileNumber(unsigned number) { fiowin::nextNumber = number; }

}  // extern "C"
