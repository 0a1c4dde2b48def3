/*
 * Converts paths between the host's text, std::filesystem and the system's calls, and opens, seeks
 * and measures files as HFILE values. On Windows a path goes through UTF-16, with one helper for
 * each direction, to the wide calls; on POSIX its bytes pass unchanged, except in RecordPathOf.
 * Both branches define the same functions apart from the UTF-16 ones, so a change to one usually
 * needs its counterpart in the other. FullPathText and TemporaryFolder serve both.
 */
#include "host/files/host_paths.h"

#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#endif

#include "host/text/code_page.h"
#include "platform/temp_file.h"

namespace fs = std::filesystem;

namespace {

// Gives the path back as it came when the system cannot make it absolute, so the result may still
// be relative.
std::string FullPathText(const std::string& path) {
  std::error_code error;
  fs::path full = fs::absolute(HostPath(path), error);
  return error ? path : HostPathText(full);
}

}  // namespace

#ifdef _WIN32

namespace {

// The text of a code page in UTF-16.
std::wstring WideFromCodePage(std::string_view text, UINT codePage) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return L"";
  const int length = static_cast<int>(text.size());
  // The first call only measures and the second fills. As the length is passed explicitly, no
  // terminating null is counted: the two UTF-8 bytes of an accented e give a size of 1.
  int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) { return WideFromCodePage(text, CP_UTF8); }

fs::path HostPath(const std::string& path) { return fs::path(WideFromUtf8(path)); }

namespace {

// The wide text in a code page; defaultChar (nullptr: the system's) for what it lacks.
std::string NarrowFromWide(std::wstring_view wide, UINT codePage, DWORD flags,
                           const char* defaultChar) {
  if (wide.empty()) return "";
  const int length = static_cast<int>(wide.size());
  int size =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, defaultChar, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(), size, defaultChar,
                      nullptr);
  return text;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
  return NarrowFromWide(wide, CP_UTF8, 0, nullptr);
}

std::string HostPathText(const fs::path& path) { return Utf8FromWide(path.native()); }

// An HFILE is a file handle cut to 32 bits, as a Win32 handle always fits. The
// sharing is _lopen's and _lcreat's: others may read and write meanwhile.
HFILE OpenHostFileToRead(const std::string& path) {
  HANDLE file =
      CreateFileW(HostPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR
                                      : static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
}

HFILE CreateHostFile(const std::string& path) {
  HANDLE file = CreateFileW(HostPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR
                                      : static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
}

bool SeekHostFile(HFILE file, uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  // An offset above INT64_MAX has turned negative in the cast; this test comes first, so that such
  // a value does not reach the system.
  return offset <= INT64_MAX &&
         SetFilePointerEx(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), to, nullptr,
                          FILE_BEGIN) != 0;
}

std::optional<uint64_t> HostFileSize(HFILE file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
  LARGE_INTEGER size;
  // The type is tested before the size is asked for, so a pipe or a console gives nothing.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::string HostPathFromAnsi(const std::string& path) {
  return Utf8FromWide(WideFromCodePage(path, CP_ACP));
}

std::string RecordPathOf(const std::string& path) {
  // The UTF-8 code page takes neither a default character nor the flag.
  if (GetACP() == CP_UTF8) return FullPathText(path);
  // WC_NO_BEST_FIT_CHARS stops Windows from substituting a similar letter, which would make the
  // record name a different path; the character becomes '?' instead.
  return NarrowFromWide(HostPath(FullPathText(path)).native(), CP_ACP, WC_NO_BEST_FIT_CHARS, "?");
}

std::string ProgramPath() {
  // A path longer than the buffer comes back cut, filling it.
  for (DWORD capacity = MAX_PATH;; capacity *= 2) {
    std::vector<wchar_t> buffer(capacity);
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
    if (length == 0) return "";
    if (length < capacity) return Utf8FromWide(std::wstring_view(buffer.data(), length));
    // The capacity doubles from 260 to 33280, the first size not below 32768; a path that fills
    // even that buffer counts as unknown.
    if (capacity >= 32768) return "";
  }
}

#else

fs::path HostPath(const std::string& path) { return fs::path(path); }

std::string HostPathText(const fs::path& path) { return path.string(); }

HFILE OpenHostFileToRead(const std::string& path) { return _lopen(path.c_str(), OF_READ); }

HFILE CreateHostFile(const std::string& path) { return _lcreat(path.c_str(), 0); }

// An HFILE is a file descriptor.
bool SeekHostFile(HFILE file, uint64_t offset) {
  // Where off_t has 32 bits, an offset of 3 GiB would turn negative in the cast, so the limit is
  // checked first.
  return offset <= uint64_t(std::numeric_limits<off_t>::max()) &&
         lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<uint64_t> HostFileSize(HFILE file) {
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

std::string HostPathFromAnsi(const std::string& path) { return path; }

std::string RecordPathOf(const std::string& path) {
  return ModuleTextFromTypedOrMarked(FullPathText(path));
}

std::string ProgramPath() {
  char self[4096];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  return length == 0 || length >= sizeof self ? "" : std::string(self, length);
}

#endif

std::string TemporaryFolder() {
  char directory[MAX_PATH + 1];
  DWORD length = FioGetTempDirectory(directory, sizeof directory);
  if (length == 0 || length >= sizeof directory) return "the temporary folder";
  // The loop below turns "/tmp/" into "/tmp" but keeps the last remaining character, so that "/"
  // does not become empty.
  std::string path = HostPathFromAnsi(std::string(directory, length));
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}
