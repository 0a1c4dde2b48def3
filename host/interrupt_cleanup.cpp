#include "host/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/win32.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Written only while no removal is pending, read by the handler.
char pendingPath[4096];
volatile std::sig_atomic_t removalPending = 0;

void RemovePendingFile() {
  if (!removalPending) return;
#ifdef _WIN32
  // The file is open for sharing deletion: it goes when its last handle closes.
  DeleteFileA(pendingPath);
#else
  unlink(pendingPath);
#endif
}

#ifdef _WIN32

BOOL WINAPI RemoveOnBreak(DWORD) {
  RemovePendingFile();
  return FALSE;  // the default handler ends the process
}

#else

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveAndEnd(int signal) {
  RemovePendingFile();
  // Blocked until the handler returns, the signal then ends the process by
  // its default action, with the status that names it.
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

#endif

}  // namespace

void InstallInterruptCleanup() {
#ifdef _WIN32
  SetConsoleCtrlHandler(RemoveOnBreak, TRUE);
#else
  for (int signal : kSignals) {
    struct sigaction previous = {};
    sigaction(signal, nullptr, &previous);
    // A signal the process was started ignoring (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
#endif
}

void SetFileToRemoveOnInterrupt(const char* path) {
  removalPending = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path == nullptr || std::strlen(path) >= sizeof pendingPath) return;
  std::strcpy(pendingPath, path);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removalPending = 1;
}
