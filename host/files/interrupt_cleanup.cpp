#include "host/files/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/win32.h"

#ifdef _WIN32
#include "host/files/host_paths.h"
#else
#include <unistd.h>
#endif

namespace {

// Written only while no removal is pending, read by the handler. Windows takes
// the name in UTF-16, so that a folder outside the ANSI code page works.
#ifdef _WIN32
wchar_t pendingPath[4096];
#else
char pendingPath[4096];
#endif
volatile std::sig_atomic_t removalPending = 0;

void RemovePendingFile() {
  if (!removalPending) return;
#ifdef _WIN32
  // The file is open for sharing deletion: it goes when its last handle closes.
  DeleteFileW(pendingPath);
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
  if (path == nullptr) return;
#ifdef _WIN32
  const std::wstring wide = WideFromUtf8(path);
  if (wide.size() >= std::size(pendingPath)) return;
  wide.copy(pendingPath, wide.size());
  pendingPath[wide.size()] = L'\0';
#else
  if (std::strlen(path) >= sizeof pendingPath) return;
  std::strcpy(pendingPath, path);
#endif
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removalPending = 1;
}
