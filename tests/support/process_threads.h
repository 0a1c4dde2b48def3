// The threads of this process as the system lists them (POSIX only), for tests
// that a piece of work leaves no thread behind.
#pragma once

#include <dirent.h>
#include <unistd.h>

inline int ThreadsOfProcess() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(tasks);
  return count;
}

// The count once threads that have ended are gone from the list: a thread that
// has been joined may stay listed for a moment while the system finishes its
// exit. A thread that is still running keeps the count above expected.
inline int ThreadsOfProcessOnceEnded(int expected) {
  int count = ThreadsOfProcess();
  for (int i = 0; i < 1000 && count != expected; ++i) {
    usleep(1000);
    count = ThreadsOfProcess();
  }
  return count;
}
