// A fresh temporary directory that TMP names for the life of a test, so that
// the files a test leaves behind can be seen and nothing is shared between tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fio_test {

// The environment of the process as the C runtime and the system both see it.
inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}
inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// A new directory of the test's own under the system's temporary directory.
inline std::filesystem::path MakeTempDirectory() {
  std::random_device seed;
  std::mt19937 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("fiotest." + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace fio_test

class CTempDirectory {
 public:
  CTempDirectory() {
    m_path = fio_test::MakeTempDirectory();
    const char* previous = std::getenv("TMP");
    m_hadPrevious = previous != nullptr;
    if (m_hadPrevious) m_previous = previous;
    PointTmpAt(m_path.string());
  }
  ~CTempDirectory() {
    if (m_hadPrevious) {
      fio_test::SetEnvironment("TMP", m_previous.c_str());
    } else {
      fio_test::UnsetEnvironment("TMP");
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
  static void PointTmpAt(const std::string& value) {
    fio_test::SetEnvironment("TMP", value.c_str());
  }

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
