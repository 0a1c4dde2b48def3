// Resources of modules on POSIX beyond what win32.h declares: the Win32 error
// codes of the module functions and the lookup of dialog templates.
#pragma once

#include "../win32.h"

// Win32 error codes set by LoadLibraryA, GetProcAddress and LoadStringA.
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#endif

extern "C" {
// The compiled dialog template id of instance (the RES_DIALOG record of
// resource_format.h) and its size; valid until the module is freed. NULL when
// the module has no such template.
const void* FioFindDialogTemplate(HINSTANCE instance, int id, SIZE_T* size);
}
