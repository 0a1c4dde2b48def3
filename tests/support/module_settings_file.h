// The module's settings file as a freshly loaded module reads it: section
// "PNG" of "Tamso32.INI" in the Windows directory (libfiowin's on POSIX, the
// system's on Windows). The test's own content stands for the life of the
// object; whatever the file held before comes back afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/win32.h"

class CModuleSettingsFile {
 public:
  // The lines of section "PNG", such as "Threads=2\n".
  explicit CModuleSettingsFile(const std::string& pngSection) : m_path(SettingsPath()) {
    std::ifstream in(m_path, std::ios::binary);
    if (in) {
      m_previous =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    in.close();
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << "[PNG]\n" << pngSection;
  }
  ~CModuleSettingsFile() {
    if (m_previous) {
      std::ofstream(m_path, std::ios::binary | std::ios::trunc) << *m_previous;
    } else {
      std::error_code ignored;
      std::filesystem::remove(m_path, ignored);
    }
  }
  CModuleSettingsFile(const CModuleSettingsFile&) = delete;
  CModuleSettingsFile& operator=(const CModuleSettingsFile&) = delete;

 private:
  static std::filesystem::path SettingsPath() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::filesystem::path(windows) / "Tamso32.INI";
  }

  std::filesystem::path m_path;
  std::optional<std::string> m_previous;
};
