// Where profile files live and how they are read and replaced.
#pragma once

#include <optional>
#include <string>

namespace fiowin {

struct ProfileLocation {
  std::string path;
  // The Windows directory when the name carried none (prepared on writing).
  std::optional<std::string> directory;
};

// A name without a '/' is a file in the Windows directory, found there without
// regard to case, so "Tamso32.INI" and "TAMSO32.INI" are one file; a file not
// there yet takes the name as given. Nothing when there is no Windows directory.
std::optional<ProfileLocation> LocateProfile(const std::string& name);

// The file's bytes, an empty text for a missing file; false with errno set when
// it exists but cannot be read.
bool ReadProfileFile(const std::string& path, std::string* text);

// Replaces the file by one holding text: written to a new file beside it and
// renamed over it, so a crash leaves the old or the new file, never a part.
bool ReplaceProfileFile(const std::string& path, const std::string& text);

}  // namespace fiowin
