// The threads of this process as the system lists them: /proc/self/task on
// Linux, a toolhelp snapshot on Windows; for tests that a piece of work leaves
// no thread behind.
#pragma once

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

inline int ThreadsOfProcess() {
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
#else
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(tasks);
  return count;
#endif
}

// The count once threads that have ended are gone from the list: a thread that
// has been joined may stay listed for a moment while the system finishes its
// exit. A thread that is still running keeps the count above expected.
inline int ThreadsOfProcessOnceEnded(int expected) {
  int count = ThreadsOfProcess();
  for (int i = 0; i < 1000 && count != expected; ++i) {
#ifdef _WIN32
    Sleep(1);
#else
    usleep(1000);
#endif
    count = ThreadsOfProcess();
  }
  return count;
}
