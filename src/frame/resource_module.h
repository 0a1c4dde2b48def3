// Where the module's strings and dialog templates come from: its own
// resources, or the resource module "PNGRES.DLL" beside it.
#pragma once

#include "platform/win32.h"

// resourceInstance and resourceModule, for the life of the module.
HINSTANCE ResourceInstance();
HMODULE ResourceModule();

// Makes "PNGRES.DLL" from the module's own directory the resource module when
// it can be loaded as data; otherwise the module's own instance stays in use.
void LoadResourceModule(HINSTANCE moduleInstance);
void FreeResourceModule();

// Loads string id through resourceInstance; an empty string when it is missing.
int LoadModuleString(UINT id, char* buffer, int size);
