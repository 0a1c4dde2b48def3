#include "profile_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "descriptor_io.h"
#include "unique_fd.h"
#include "windows_directory.h"

namespace fiowin {
namespace {

// Far beyond any settings file; a larger one is refused rather than read.
constexpr off_t kMaxProfileBytes = 16 << 20;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The entry of directory whose name equals name without regard to case; the
// exact spelling when it exists, else the first in byte order.
std::string MatchingEntry(const std::string& directory, const std::string& name) {
  struct stat status;
  if (lstat((directory + "/" + name).c_str(), &status) == 0) return name;
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (dir == nullptr) return name;
  std::string best;
  while (const dirent* entry = readdir(dir.get())) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0 && (best.empty() || best > entry->d_name)) {
      best = entry->d_name;
    }
  }
  return best.empty() ? name : best;
}

// The file a write must replace: the target of a symbolic link, so that the
// link stays.
std::string ReplacementTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
      realpath(path.c_str(), resolved) != nullptr) {
    return resolved;
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file created beside the one it will replace, deleted again unless
// it was renamed into place.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target)
      : target_(target),
        name_(DirectoryOf(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX"),
        fd_(mkostemp(name_.data(), O_CLOEXEC)),
        created_(fd_.get() >= 0) {}
  ~ReplacementFile() {
    if (created_ && !renamed_) unlink(name_.c_str());
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Write(const std::string& text) {
    if (fd_.get() < 0) return false;
    struct stat original;
    // The replacement keeps the permissions of the file it replaces.
    if (stat(target_.c_str(), &original) == 0 && fchmod(fd_.get(), original.st_mode & 07777) != 0) {
      return false;
    }
    size_t done = 0;
    return WriteFully(fd_.get(), text.data(), text.size(), &done) && fsync(fd_.get()) == 0 &&
           fd_.Close();
  }

  bool Rename() {
    if (rename(name_.c_str(), target_.c_str()) != 0) return false;
    renamed_ = true;
    return true;
  }

 private:
  std::string target_;
  std::string name_;
  UniqueFd fd_;
  const bool created_;
  bool renamed_ = false;
};

void SyncDirectory(const std::string& directory) {
  UniqueFd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

std::optional<ProfileLocation> LocateProfile(const std::string& name) {
  if (name.find('/') != std::string::npos) return ProfileLocation{name, std::nullopt};
  std::optional<std::string> directory = WindowsDirectory();
  if (!directory) return std::nullopt;
  std::string base = *directory == "/" ? "" : *directory;
  return ProfileLocation{base + "/" + MatchingEntry(*directory, name), directory};
}

bool ReadProfileFile(const std::string& path, std::string* text) {
  text->clear();
  UniqueFd fd(OpenDescriptor(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat status;
  if (fstat(fd.get(), &status) != 0) return false;
  if (status.st_size > kMaxProfileBytes) {
    errno = EFBIG;
    return false;
  }
  text->resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  if (!ReadFully(fd.get(), text->data(), text->size(), &done)) return false;
  text->resize(done);
  return true;
}

bool ReplaceProfileFile(const std::string& path, const std::string& text) {
  std::string target = ReplacementTarget(path);
  ReplacementFile replacement(target);
  if (!replacement.Write(text) || !replacement.Rename()) return false;
  SyncDirectory(DirectoryOf(target));
  return true;
}

}  // namespace fiowin
