// A temporary file of the module's own: a new name in the temporary directory
// that begins with the prefix, created exclusively for reading and writing,
// not shared. name receives the full name whenever a file was created, even
// when it could not then be opened, so that the caller deletes it; otherwise
// it is empty. Returns the open file, which closing deletes, or INVALID_HANDLE_VALUE.
#pragma once

#include "platform/win32.h"

extern "C" HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size);
