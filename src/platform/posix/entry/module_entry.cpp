// The module entry of a shared object built on libfiowin: loading registers
// the object as a module with its embedded resources and attaches it through
// DllMain; unloading detaches and unregisters it, as the system does for a DLL.
//
// Compiled into each module, never into libfiowin, and linked as the module's
// last object: the constructors in .init_array run in link order, so the
// module's own static objects exist before DllMain sees the attach. The detach
// is registered with atexit after them, so it runs before their destructors,
// both when the module is freed and when the process exits with it loaded.
#include <cstdlib>

#include "platform/posix/module_registry.h"

// Defined by the module's generated resource source and by its framework.
// Hidden, so that every module binds to its own even when several are loaded.
extern "C" __attribute__((visibility("hidden"))) const unsigned char FioModuleResources[];
extern "C" __attribute__((visibility("hidden"))) const SIZE_T FioModuleResourcesSize;
extern "C" __attribute__((visibility("hidden"))) BOOL WINAPI DllMain(HINSTANCE instance,
                                                                     DWORD reason, LPVOID reserved);

namespace {

HINSTANCE moduleInstance = nullptr;

void DetachModule() {
  DllMain(moduleInstance, DLL_PROCESS_DETACH, nullptr);
  FioUnregisterModule(moduleInstance);
  moduleInstance = nullptr;
}

__attribute__((constructor)) void AttachModule() {
  moduleInstance = FioRegisterModule(&moduleInstance, FioModuleResources, FioModuleResourcesSize);
  if (moduleInstance == nullptr) return;
  DllMain(moduleInstance, DLL_PROCESS_ATTACH, nullptr);
  // In a shared object atexit belongs to the object: its handlers run when
  // the object is unloaded, newest first.
  std::atexit(DetachModule);
}

}  // namespace
