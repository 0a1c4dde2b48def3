#include "host/module/read_failure.h"

#include <algorithm>
#include <filesystem>

#include "host/files/host_paths.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

enum class Stage { kMade, kGrown };

struct StopCause {
  DWORD error;
  Stage stage;
  const char* reason;
};

constexpr StopCause kStopCauses[] = {
    {ERROR_DISK_FULL, Stage::kGrown, "no space left on device"},
    {ERROR_WRITE_FAULT, Stage::kGrown, "the device could not be written"},
    {ERROR_PATH_NOT_FOUND, Stage::kMade, "no such folder"},
    {ERROR_ACCESS_DENIED, Stage::kMade, "permission denied"},
};

// A file-size limit fails a write as a full disk does; the message names both
// where a limit is set.
std::string FullDiskReason(const char* reason) {
#ifndef _WIN32
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::string(reason) + " or the file size limit of " + std::to_string(limit.rlim_cur) +
           " bytes reached";
  }
#endif
  return reason;
}

#ifdef _WIN32
// Windows keeps a folder's permissions in its security descriptor: a file made
// and gone at once tells.
bool MayCreateIn(const std::string& folder) {
  std::string probe = folder + "\\fiohost-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE file = CreateFileW(HostPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
  CloseHandle(file);
  return true;
}
#else
bool MayCreateIn(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }
#endif

// A call inside the read may fail on the way to one that succeeds (a folder
// looked for and not found), so a cause for the file's making is only named
// when the folder shows it.
bool FolderShows(DWORD error, const std::string& folder) {
  std::error_code failure;
  bool isFolder = std::filesystem::is_directory(HostPath(folder), failure);
  if (error == ERROR_PATH_NOT_FOUND) return !isFolder;
  return isFolder && !MayCreateIn(folder);
}

}  // namespace

std::optional<std::string> DescribeStoppedRead(DWORD lastError) {
  auto it = std::find_if(std::begin(kStopCauses), std::end(kStopCauses),
                         [lastError](const StopCause& c) { return c.error == lastError; });
  if (it == std::end(kStopCauses)) return std::nullopt;
  const std::string folder = TemporaryFolder();
  if (it->stage == Stage::kMade) {
    if (!FolderShows(it->error, folder)) return std::nullopt;
    return "the module's temporary file could not be made in " + folder + ": " + it->reason;
  }
  std::string reason = it->error == ERROR_DISK_FULL ? FullDiskReason(it->reason) : it->reason;
  return "the module's temporary file in " + folder + " could not grow: " + reason;
}
