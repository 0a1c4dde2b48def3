#include "ui/help_file.h"

#include <cstring>
#ifdef _WIN32
#include <mbstring.h>
#endif

#include "resources/resource_ids.h"
#include "framework/win_app.h"

namespace {

// Cuts a module's full file name at its last separator, which leaves its
// directory; the search steps over double-byte characters on Windows.
void CutToDirectory(char* path) {
#ifdef _WIN32
  unsigned char* separator = _mbsrchr(reinterpret_cast<unsigned char*>(path), '\\');
#else
  char* separator = std::strrchr(path, '/');
#endif
  if (separator != nullptr) *separator = '\0';
}

}  // namespace

void AskHelpEngine(HWND window, UINT command, ULONG_PTR data) {
  char savedDirectory[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, savedDirectory);

  HINSTANCE module = AfxGetInstanceHandle();
  char directory[MAX_PATH] = "";
  GetModuleFileNameA(module, directory, MAX_PATH);
  CutToDirectory(directory);
  SetCurrentDirectoryA(directory);

  char helpFile[MAX_PATH] = "";
  LoadStringA(module, IDS_HELP_FILE, helpFile, MAX_PATH);
  WinHelpA(window, helpFile, command, data);

  SetCurrentDirectoryA(savedDirectory);
}
