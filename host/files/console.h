// The process's standard streams as the host uses them. The one file that
// knows how each system names them.
#pragma once

#include <cstdio>

#include "platform/win32.h"

// Standard output as a file handle that _lwrite writes to, and standard
// input as one that _lread reads.
HFILE StandardOutputFile();
HFILE StandardInputFile();

// Whether the stream is shown on a terminal, where progress may be drawn.
bool IsTerminal(std::FILE* stream);
// Whether the file is a terminal (on Windows a console; the NUL device is none).
bool IsTerminalFile(HFILE file);

// Flushes standard output; throws a failure (2) naming it when anything
// written to it did not arrive.
void CheckStandardOutput();
