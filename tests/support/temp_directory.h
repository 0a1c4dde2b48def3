// A fresh temporary directory that TMP names for the life of a test, so that
// the files a test leaves behind can be seen and nothing is shared between tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class CTempDirectory {
 public:
  CTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fiotest.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    const char* previous = std::getenv("TMP");
    m_hadPrevious = previous != nullptr;
    if (m_hadPrevious) m_previous = previous;
    PointTmpAt(m_path.string());
  }
  ~CTempDirectory() {
    if (m_hadPrevious) {
      setenv("TMP", m_previous.c_str(), 1);
    } else {
      unsetenv("TMP");
    }
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
  }
  CTempDirectory(const CTempDirectory&) = delete;
  CTempDirectory& operator=(const CTempDirectory&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Lets TMP name something else (a missing directory, a file) for the rest of the test.
  static void PointTmpAt(const std::string& value) { setenv("TMP", value.c_str(), 1); }

  // Names of the entries in the directory that begin with prefix.
  std::vector<std::string> EntriesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

 private:
  std::filesystem::path m_path;
  bool m_hadPrevious = false;
  std::string m_previous;
};
