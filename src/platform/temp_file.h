// The module's temporary files, the same on every target: a new file named
// the prefix and a decimal number, created exclusively (never replacing a file
// or following a link) in the temporary directory, for reading and writing,
// not shared. Only the handle reaches the file: closing it, or the end of the
// process however it comes, deletes it. On POSIX the name is removed as soon
// as the file is made; on Windows the system deletes the file on close.
#pragma once

#include "platform/win32.h"

extern "C" {

// Creates the file and returns its handle; name (size bytes) receives the full
// name under which it was created, in the ANSI code page. INVALID_HANDLE_VALUE
// with the last error set and name empty when no file was made.
HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size);

// The same file as an HFILE, as _lopen gives one, for the HFILE calls;
// HFILE_ERROR with the last error set and name empty when no file was made.
HFILE FioCreateTempHfile(LPCSTR prefix, LPSTR name, DWORD size);

// The directory in which FioCreateTempFile creates its files, with its
// trailing separator, in the ANSI code page, as GetTempPathA returns a path:
// the length copied without the terminator, or the size needed with the
// terminator when the buffer is too small; 0 with the last error on failure.
// POSIX: $TMP, else $TMPDIR, else /tmp, each only when it is an existing
// directory. Windows: the folder that TMP names, else the root of the current
// drive, else the current directory, each only when it is an existing folder.
DWORD FioGetTempDirectory(LPSTR buffer, DWORD size);
}
