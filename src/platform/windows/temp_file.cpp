// The module's temporary file on Windows, named as on every target. The folder
// is found with the wide calls, so that a TMP outside the ANSI code page works;
// the system deletes the file when its handle closes or the process ends.
#include "platform/temp_file.h"

#include <new>
#include <string>

#include "platform/temp_file_name.h"

namespace {

// A string that a call fills in a buffer of the size it is given, returning
// its length, or the size it needs when the buffer is too small, or 0.
template <class Fill>
std::wstring FilledString(Fill&& fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return std::wstring();
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length);
  }
}

std::wstring FullPath(const std::wstring& path) {
  return FilledString([&](LPWSTR buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}

bool IsExistingFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring WithTrailingSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path;
}

// The folder that TMP names, else the root of the current drive, else the
// current directory: the first that is an existing folder, as a full path
// with its separator; empty when none is.
std::wstring TemporaryFolder() {
  const std::wstring candidates[] = {
      FilledString(
          [](LPWSTR buffer, DWORD size) { return GetEnvironmentVariableW(L"TMP", buffer, size); }),
      FullPath(L"\\"),
      FilledString([](LPWSTR buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }),
  };
  for (const std::wstring& candidate : candidates) {
    if (!candidate.empty() && IsExistingFolder(candidate)) {
      return WithTrailingSeparator(FullPath(candidate));
    }
  }
  return std::wstring();
}

std::wstring Widened(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// The ANSI code page's spelling, with its default character for what it lacks.
std::string Narrowed(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

fioplatform::TempNameAttempt CreateFileOfNumber(const std::wstring& folder, LPCSTR prefix,
                                                UINT number, LPSTR name, DWORD size, HANDLE* file) {
  const std::wstring path = folder + Widened(fioplatform::TempFileName(prefix, number));
  const std::string spelled = Narrowed(path);
  if (spelled.size() >= size) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return fioplatform::TempNameAttempt::kFailed;
  }
  *file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (*file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
               ? fioplatform::TempNameAttempt::kTaken
               : fioplatform::TempNameAttempt::kFailed;
  }
  spelled.copy(name, spelled.size());
  name[spelled.size()] = '\0';
  return fioplatform::TempNameAttempt::kCreated;
}

}  // namespace

namespace fioplatform {

// Unique enough to start from: a name that exists is passed over, and the
// exclusive creation keeps any other file safe.
UINT RandomTempFileNumber() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  UINT number = static_cast<UINT>(counter.LowPart) ^ (GetCurrentProcessId() << 16) ^ GetTickCount();
  number *= 2654435761u;
  return number != 0 ? number : 1;
}

}  // namespace fioplatform

extern "C" HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size) {
  if (name == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  name[0] = '\0';
  HANDLE file = INVALID_HANDLE_VALUE;
  try {
    const std::wstring folder = TemporaryFolder();
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    fioplatform::CreateUnderFirstFreeNumber(
        [&](UINT number) { return CreateFileOfNumber(folder, prefix, number, name, size, &file); });
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return file;
}

// An HFILE is the file's handle cut to 32 bits, as a Win32 handle always fits.
extern "C" HFILE FioCreateTempHfile(LPCSTR prefix, LPSTR name, DWORD size) {
  HANDLE file = FioCreateTempFile(prefix, name, size);
  return file == INVALID_HANDLE_VALUE ? HFILE_ERROR
                                      : static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
}

extern "C" DWORD FioGetTempDirectory(LPSTR buffer, DWORD size) {
  try {
    const std::wstring folder = TemporaryFolder();
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    const std::string spelled = Narrowed(folder);
    if (buffer == nullptr || spelled.size() >= size) return static_cast<DWORD>(spelled.size() + 1);
    spelled.copy(buffer, spelled.size());
    buffer[spelled.size()] = '\0';
    return static_cast<DWORD>(spelled.size());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
