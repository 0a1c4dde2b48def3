#include "platform/temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A name that appeared between the C runtime's check and the creation is
// passed over; the runtime then offers the next one.
constexpr int kNameAttempts = 100;

}  // namespace

// The C runtime's temporary-name service looks in the directory that TMP
// names (then the root of the current drive, then the current directory) and
// keeps the whole prefix, unlike GetTempFileNameA, which keeps three characters.
extern "C" HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size) {
  if (name == nullptr || size == 0) return INVALID_HANDLE_VALUE;
  name[0] = '\0';
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char* candidate = _tempnam(nullptr, prefix);
    if (candidate == nullptr) return INVALID_HANDLE_VALUE;
    const bool fits = std::strlen(candidate) < size;
    if (fits) std::strcpy(name, candidate);
    std::free(candidate);
    if (!fits) break;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  name[0] = '\0';
  return INVALID_HANDLE_VALUE;
}
