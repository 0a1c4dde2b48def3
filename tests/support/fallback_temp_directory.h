// A directory that TMPDIR names for the life of the object, restored afterwards:
// where temporary files go when TMP names no directory. POSIX tests only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class CFallbackTempDirectory {
 public:
  // Creates path (inside a test's own directory) and points TMPDIR at it.
  explicit CFallbackTempDirectory(const std::filesystem::path& path) : m_path(path) {
    std::filesystem::create_directory(m_path);
    if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
    setenv("TMPDIR", m_path.c_str(), 1);
  }
  ~CFallbackTempDirectory() {
    if (m_previous) {
      setenv("TMPDIR", m_previous->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  CFallbackTempDirectory(const CFallbackTempDirectory&) = delete;
  CFallbackTempDirectory& operator=(const CFallbackTempDirectory&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::optional<std::string> m_previous;
};
