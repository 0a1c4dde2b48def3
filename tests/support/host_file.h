// A file opened for reading the way the host opens image files, closed when
// the object goes.
#pragma once

#include <string>

#include "platform/win32.h"

class CHostFile {
 public:
  explicit CHostFile(const std::string& path) : m_file(_lopen(path.c_str(), OF_READ)) {}
  ~CHostFile() {
    if (m_file != HFILE_ERROR) _lclose(m_file);
  }
  CHostFile(const CHostFile&) = delete;
  CHostFile& operator=(const CHostFile&) = delete;

  HFILE Get() const { return m_file; }
  bool IsOpen() const { return m_file != HFILE_ERROR; }
  // The current position in the file.
  LONG Position() const { return _llseek(m_file, 0, 1); }

 private:
  HFILE m_file;
};
