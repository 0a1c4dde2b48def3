#include "platform/temp_file.h"

#include <cstring>

extern "C" HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size) {
  if (name == nullptr || size == 0) return INVALID_HANDLE_VALUE;
  name[0] = '\0';
  char directory[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) return INVALID_HANDLE_VALUE;
  // GetTempFileNameA creates the file exclusively and keeps the whole prefix.
  char created[MAX_PATH];
  if (GetTempFileNameA(directory, prefix, 0, created) == 0) return INVALID_HANDLE_VALUE;
  if (std::strlen(created) >= size) {
    DeleteFileA(created);
    return INVALID_HANDLE_VALUE;
  }
  std::strcpy(name, created);
  // Opening the file that was just created, rather than creating one under the
  // name, never replaces a file or link that appeared in between. Closing the
  // handle deletes the file, and only while its name still names it.
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}
