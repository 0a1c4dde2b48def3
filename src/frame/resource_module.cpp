#include "frame/resource_module.h"

#include <cstring>

#include "framework/win_app.h"

namespace {

constexpr const char* kResourceModuleName = "PNGRES.DLL";

HINSTANCE resourceInstance = nullptr;
HMODULE resourceModule = nullptr;

// The resource module's full name in the directory of the module itself; the
// current directory and the search path are never consulted.
bool ResourceModulePath(HINSTANCE moduleInstance, char (&path)[MAX_PATH]) {
  const DWORD length = GetModuleFileNameA(moduleInstance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  char* separator = std::strrchr(path, '/');
#ifdef _WIN32
  char* backslash = std::strrchr(path, '\\');
  if (separator == nullptr || (backslash != nullptr && backslash > separator))
    separator = backslash;
#endif
  if (separator == nullptr) return false;
  const size_t directoryLength = static_cast<size_t>(separator - path) + 1;
  if (directoryLength + std::strlen(kResourceModuleName) + 1 > MAX_PATH) return false;
  std::strcpy(path + directoryLength, kResourceModuleName);
  return true;
}

}  // namespace

HINSTANCE ResourceInstance() { return resourceInstance; }
HMODULE ResourceModule() { return resourceModule; }

void LoadResourceModule(HINSTANCE moduleInstance) {
  resourceInstance = moduleInstance;
  char path[MAX_PATH];
  if (!ResourceModulePath(moduleInstance, path)) return;
  // Mapped as data only: none of its code runs, not even its entry point.
  resourceModule =
      LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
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
