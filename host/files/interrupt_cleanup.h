// What the host removes when a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) or,
// on Windows, Ctrl+C or Ctrl+Break ends it: the output it is writing under a
// temporary name. The process then ends as the signal would have ended it.
#pragma once

// Installs the handlers; once, before any output is begun.
void InstallInterruptCleanup();

// The one file to remove if the process is interrupted; nullptr for none. The
// path is copied, so it need not outlive the call.
void SetFileToRemoveOnInterrupt(const char* path);
