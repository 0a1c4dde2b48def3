/*
 * Builds the process's scratch tree on the first call to Area, points the environment variables
 * into it and registers its removal at exit. The path accessors and WriteInputFile all go through
 * Area, so whichever comes first does the setup. Code that reads TMP, TMPDIR or FIO_WINDIR has to
 * run after that.
 */
#include "fuzz_environment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

struct ScratchArea {
  std::string root;
  std::string temp;
  std::string windows;
  std::string input;
};

void RemoveScratchArea();

// A memory file system where there is one: the settings files are synced on
// every write, which costs nothing there, and no input touches a disk.
std::filesystem::path ScratchParent() {
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Never destroyed, so that the exit handler that removes it can still name it.
ScratchArea& Area() {
  static ScratchArea& area = *[] {
    std::string pattern = (ScratchParent() / "fiofuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real path from here on.
    if (mkdtemp(pattern.data()) == nullptr) ReportBrokenInvariant("cannot create scratch area");
    ScratchArea made{pattern, pattern + "/tmp", pattern + "/windir", pattern + "/input"};
    for (const std::string* dir : {&made.temp, &made.windows, &made.input}) {
      std::filesystem::create_directory(*dir);
    }
    setenv("TMP", made.temp.c_str(), 1);
    setenv("TMPDIR", made.temp.c_str(), 1);
    setenv("FIO_WINDIR", made.windows.c_str(), 1);
    std::atexit(RemoveScratchArea);
    return new ScratchArea(made);
  }();
  return area;
}

void RemoveScratchArea() {
  std::error_code ignored;
  // The error_code form does not throw on file system errors; an exception leaving an exit handler
  // would terminate the process.
  std::filesystem::remove_all(Area().root, ignored);
}

}  // namespace

void PrepareFuzzEnvironment() { Area(); }

const std::string& TempDirectory() { return Area().temp; }

const std::string& WindowsDirectoryPath() { return Area().windows; }

std::string WriteInputFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Area().input + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Empty input still leaves an empty file, and a possibly null data pointer is not used.
  if (size > 0) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Tested after close, so that a failed open, write or final flush is caught.
  if (!out) ReportBrokenInvariant("cannot write the input file");
  return path;
}

bool DirectoryHoldsFileStartingWith(const std::string& directory, const std::string& prefix) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

void ReportBrokenInvariant(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}
