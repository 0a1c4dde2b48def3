// A limit on the size of the files the process writes, for tests of a disk
// that fills. SIGXFSZ keeps its disposition: libfiowin fails a write past the
// limit before the kernel would signal, so a test that got the signal dies.
// The previous limit returns when the object is destroyed.
#pragma once

#include <sys/resource.h>

class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~CFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

 private:
  rlimit m_previous;
};
