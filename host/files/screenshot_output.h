// A picture of a dialog as the scripted user sees it, written through the
// host's one way out (COutputFile): "-" is standard output, which then carries
// the picture alone; a file takes the output's place only once the command
// has succeeded. POSIX window layer only.
#pragma once

#include <exception>
#include <string>

#include "host/files/host_files.h"

class CScreenshotOutput {
 public:
  // Begins the output; throws an unusable-output failure naming it.
  explicit CScreenshotOutput(const std::string& path);
  CScreenshotOutput(const CScreenshotOutput&) = delete;
  CScreenshotOutput& operator=(const CScreenshotOutput&) = delete;

  // Queues the picture at this point of the dialog's script.
  void QueueShot();
  bool TakesStandardOutput() const { return m_standardOutput; }
  // Throws the failure the picture met, if any: it is the command's failure,
  // whatever the dialog answered after it.
  void ThrowFailure() const;
  // After the dialog: throws when no picture was taken, else puts it in place.
  void Finish();

 private:
  static void Shoot(HWND dialog, void* context);
  static BOOL Take(void* context, const void* bytes, size_t size);

  COutputFile m_file;
  bool m_standardOutput;
  bool m_taken = false;
  // What went wrong inside the dialog, where nothing may be thrown.
  std::exception_ptr m_failure;
};
