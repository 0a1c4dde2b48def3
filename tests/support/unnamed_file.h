// Files whose name is gone while a process still has them open, as a user
// sees them: links in /proc/<pid>/fd that read "<former name> (deleted)".
// Linux only.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// The /proc links of process pid's open files whose former name lies in
// directory and begins with prefix; opening such a link reaches the file.
inline std::vector<std::filesystem::path> UnnamedFilesOf(pid_t pid,
                                                         const std::filesystem::path& directory,
                                                         const std::string& prefix) {
  const std::string head = (std::filesystem::weakly_canonical(directory) / prefix).string();
  const std::string deleted = " (deleted)";
  std::vector<std::filesystem::path> links;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (unreadable || target.rfind(head, 0) != 0 || target.size() < deleted.size() ||
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0) {
      continue;
    }
    links.push_back(entry.path());
  }
  return links;
}

inline std::vector<std::filesystem::path> OwnUnnamedFiles(const std::filesystem::path& directory,
                                                          const std::string& prefix) {
  return UnnamedFilesOf(getpid(), directory, prefix);
}
