// How a shared object built on libfiowin becomes a module with an instance
// handle, a file name and resources, as a DLL is on Windows.
#pragma once

#include "../win32.h"

extern "C" {
// Registers the shared object that contains address, with its compiled
// resources (which must stay valid until it is unregistered).
HINSTANCE FioRegisterModule(const void* address, const void* resources, SIZE_T size);
void FioUnregisterModule(HINSTANCE instance);
}
