// What every fuzz target shares: a private scratch area for the process, with
// the temporary directory and the Windows directory pointed into it, and the
// way a broken invariant is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Creates the scratch area on first use: $TMP and $TMPDIR name its "tmp"
// folder, $FIO_WINDIR its "windir" folder. Removed when the process exits.
void PrepareFuzzEnvironment();

const std::string& TempDirectory();
const std::string& WindowsDirectoryPath();

// Writes the input into a file of the scratch area's "input" folder and returns its path.
std::string WriteInputFile(const char* name, const uint8_t* data, size_t size);

// Whether a file whose name starts with prefix is in directory.
bool DirectoryHoldsFileStartingWith(const std::string& directory, const std::string& prefix);

// Prints what went wrong and aborts, so that the fuzzer records the input.
[[noreturn]] void ReportBrokenInvariant(const char* what);
