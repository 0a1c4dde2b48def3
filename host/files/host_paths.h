// Paths as the host holds them. On Windows they are UTF-8 text, read from the
// wide command line and the wide system calls, and every file is opened with
// the wide calls, so that any folder works; on POSIX they are the bytes given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32.h"

// The path for std::filesystem, and back.
std::filesystem::path HostPath(const std::string& path);
std::string HostPathText(const std::filesystem::path& path);

// The system's handles on the file, as _lopen (OF_READ) and _lcreat (a new,
// empty file to read and write) give them; HFILE_ERROR with the last error set.
HFILE OpenHostFileToRead(const std::string& path);
HFILE CreateHostFile(const std::string& path);

// Moves the file's position to offset from its start, at any size; false when
// the system refuses.
bool SeekHostFile(HFILE file, uint64_t offset);
// The size of a file on a disk; nothing for a pipe or a device.
std::optional<uint64_t> HostFileSize(HFILE file);

// A path that the system gave in the ANSI code page, as the host holds paths.
std::string HostPathFromAnsi(const std::string& path);

// The file's full path as a host puts it into the record's filePath: in the
// single-byte code page (the ANSI code page on Windows, 1252 on POSIX), '?'
// for each character that has no code there.
std::string RecordPathOf(const std::string& path);

#ifdef _WIN32
// UTF-16 and UTF-8, U+FFFD for what is not well formed.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view text);
#endif

// The folder in which the platform makes its temporary files, the module's
// and the host's alike, as messages name it; "the temporary folder" when the
// platform cannot tell.
std::string TemporaryFolder();

// The running program's own full path; empty when the system cannot tell.
std::string ProgramPath();
