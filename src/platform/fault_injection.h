// Test hooks of libfiowin: allocation failures on demand, so that every
// allocation of an operation can be made to fail in turn. POSIX build only.
#pragma once

#ifndef _WIN32
extern "C" {
// Makes the nth allocation from now fail (GlobalAlloc, a growing GlobalReAlloc,
// HeapAlloc); 0 disables the injection.
void FioFailNthAllocation(long nth);
// Allocations attempted since the process started; a test takes the difference.
long FioAllocationCount(void);
// Makes the next GetTempFileNameA that creates a file try number first (then
// count up past names that exist), so a test can put files in its way; 0
// returns to a random first number.
void FioSetNextTempFileNumber(unsigned number);
}
#endif
