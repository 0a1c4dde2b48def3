// The exports of the test module that module_loading_test loads.
#pragma once

#include "platform/win32.h"

extern "C" {
// What DllMain saw when the module was attached.
struct ModuleTestAttach {
  int count;                // attach calls so far
  HINSTANCE instance;       // the instance DllMain received
  bool staticsReady;        // the module's static objects were constructed before it
  char firstString[64];     // string 1, loaded from the instance inside the attach
  char fileName[MAX_PATH];  // GetModuleFileNameA of the instance inside the attach
};
typedef const ModuleTestAttach* (*ModuleTestAttachInfoProc)();

// Called from DllMain's detach with the instance and whether the module's static
// objects still existed.
typedef void (*ModuleTestDetachCallback)(HINSTANCE instance, bool staticsAlive, void* context);
typedef void (*ModuleTestOnDetachProc)(ModuleTestDetachCallback callback, void* context);

typedef int (*ModuleTestAddProc)(int a, int b);
}
