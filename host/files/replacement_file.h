// A file that takes the place of an output only once it is complete. It is
// written under a name of its own, created exclusively in the output's folder,
// flushed to the disk and then renamed over the output; until then, and on any
// failure or interrupting signal, the output keeps what it had.
#pragma once

#include <string>

#include "platform/win32.h"

class CReplacementFile {
 public:
  // Creates the file beside path; throws an unusable-output failure naming name.
  CReplacementFile(const std::string& path, const std::string& name);
  // Removes the file unless it took the output's place.
  ~CReplacementFile();
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  HFILE Handle() const { return m_handle; }
  // Flushes and closes the file and renames it over the output; throws naming
  // the output, which then keeps what it had.
  void Commit();

 private:
  void Discard();

  std::string m_path;  // the output, its links followed
  std::string m_name;
  std::string m_temporaryPath;
  HFILE m_handle = HFILE_ERROR;
};

// Whether path names a device, a pipe or a socket, which is written in place:
// only a file in a folder is replaced.
bool NamesDevice(const std::string& path);
