#include "frame/resource_module.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "framework/win_app.h"

namespace {

HINSTANCE resourceInstance = nullptr;
HMODULE resourceModule = nullptr;

#ifdef _WIN32
// Paths in UTF-16, so that a folder outside the ANSI code page is found too.
using PathChar = wchar_t;
constexpr PathChar kResourceModuleName[] = L"PNGRES.DLL";
constexpr PathChar kSeparators[] = L"\\/";

// How a resource module is mapped, best first: as an image resource where the
// system knows that flag (Vista and later), else as a plain data file, for the
// loader of XP refuses the unknown flag with ERROR_INVALID_PARAMETER.
constexpr DWORD kDataLoadFlags[] = {LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE,
                                    LOAD_LIBRARY_AS_DATAFILE};

DWORD ModuleFileName(HINSTANCE module, PathChar* path, DWORD size) {
  return GetModuleFileNameW(module, path, size);
}

HMODULE LoadAsData(const PathChar* path) {
  for (const DWORD flags : kDataLoadFlags) {
    HMODULE module = LoadLibraryExW(path, nullptr, flags);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  }
  return nullptr;
}
#else
using PathChar = char;
constexpr PathChar kResourceModuleName[] = "PNGRES.DLL";
constexpr PathChar kSeparators[] = "/";

DWORD ModuleFileName(HINSTANCE module, PathChar* path, DWORD size) {
  return GetModuleFileNameA(module, path, size);
}

HMODULE LoadAsData(const PathChar* path) {
  return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}
#endif

// The resource module's full name in the directory of the module itself; the
// current directory and the search path are never consulted.
bool ResourceModulePath(HINSTANCE moduleInstance, PathChar (&path)[MAX_PATH]) {
  const DWORD length = ModuleFileName(moduleInstance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const size_t separator = std::basic_string_view<PathChar>(path, length).find_last_of(kSeparators);
  if (separator == std::basic_string_view<PathChar>::npos) return false;
  const size_t directoryLength = separator + 1;
  if (directoryLength + std::size(kResourceModuleName) > MAX_PATH) return false;
  std::copy(std::begin(kResourceModuleName), std::end(kResourceModuleName), path + directoryLength);
  return true;
}

}  // namespace

HINSTANCE ResourceInstance() { return resourceInstance; }
HMODULE ResourceModule() { return resourceModule; }

void LoadResourceModule(HINSTANCE moduleInstance) {
  resourceInstance = moduleInstance;
  PathChar path[MAX_PATH];
  if (!ResourceModulePath(moduleInstance, path)) return;
  // Mapped as data only: none of its code runs, not even its entry point.
  resourceModule = LoadAsData(path);
  if (resourceModule != nullptr) {
    resourceInstance = resourceModule;
    AfxSetResourceHandle(resourceModule);
  }
}

void FreeResourceModule() {
  if (resourceModule != nullptr) {
    FreeLibrary(resourceModule);
    resourceModule = nullptr;
  }
  resourceInstance = AfxGetInstanceHandle();
  AfxSetResourceHandle(resourceInstance);
}

int LoadModuleString(UINT id, char* buffer, int size) {
  const int length = LoadStringA(resourceInstance, id, buffer, size);
  if (length == 0 && size > 0) buffer[0] = '\0';
  return length;
}
