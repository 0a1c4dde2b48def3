// A module built with fio_add_module for module_loading_test: it records its
// attach and reports its detach.
#include "module_test_module.h"

#include <cstring>

namespace {

ModuleTestAttach attach;
ModuleTestDetachCallback detachCallback = nullptr;
void* detachContext = nullptr;

// A static object of the module; its lifetime must enclose DllMain's calls.
struct StaticObject {
  StaticObject() { alive = true; }
  ~StaticObject() { alive = false; }
  bool alive = false;
};
StaticObject staticObject;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const ModuleTestAttach* ModuleTestAttachInfo() {
  return &attach;
}

__attribute__((visibility("default"))) void ModuleTestOnDetach(ModuleTestDetachCallback callback,
                                                               void* context) {
  detachCallback = callback;
  detachContext = context;
}

__attribute__((visibility("default"))) int ModuleTestAdd(int a, int b) { return a + b; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++attach.count;
    attach.instance = instance;
    attach.staticsReady = staticObject.alive;
    LoadStringA(instance, 1, attach.firstString, sizeof attach.firstString);
    GetModuleFileNameA(instance, attach.fileName, sizeof attach.fileName);
  } else if (reason == DLL_PROCESS_DETACH && detachCallback != nullptr) {
    detachCallback(instance, staticObject.alive, detachContext);
  }
  return TRUE;
}

}  // extern "C"
