// Test hooks of libfiowin: allocation, thread creation and file read failures on demand, so
// that every allocation of an operation can be made to fail in turn. POSIX build only.
#pragma once

#ifndef _WIN32
#include <cstddef>

extern "C" {
// Makes the nth allocation from now fail (GlobalAlloc, a growing GlobalReAlloc,
// HeapAlloc); 0 disables the injection.
void FioFailNthAllocation(long nth);
// Allocations attempted since the process started; a test takes the difference.
long FioAllocationCount(void);
// The largest allocation attempted since the previous call, refused ones included.
size_t FioTakeLargestAllocation(void);
// Makes the nth CreateThread from now fail as the system would when out of
// threads; 0 disables the injection.
void FioFailNthThreadCreation(long nth);
// Makes every _lread of file that would reach past byte offset fail, reading
// nothing, as a device that gives up does (ERROR_READ_FAULT); HFILE_ERROR as
// the file disables the injection.
void FioFailFileReadsPast(int file, long long offset);
}
#endif
