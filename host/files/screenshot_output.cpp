#include "host/files/screenshot_output.h"

#include "host/host_failure.h"
#include "platform/fio_dialog_script.h"

CScreenshotOutput::CScreenshotOutput(const std::string& path)
    : m_file(path), m_standardOutput(path == kStandardOutputName) {}

void CScreenshotOutput::QueueShot() { FioScriptCall(Shoot, this); }

// Runs inside the module's dialog: a failure is kept for the command to
// report, and the rest of the script is dropped, so that the dialog closes as
// its close box would and nothing the script went on to do is kept.
void CScreenshotOutput::Shoot(HWND dialog, void* context) {
  auto* self = static_cast<CScreenshotOutput*>(context);
  self->m_taken = true;
  char problem[512];
  if (FioDrawScreenshot(dialog, Take, self, problem, sizeof problem)) return;
  try {
    if (!self->m_failure)
      ThrowUnusable(self->m_file.Name(), std::string("cannot write: ") + problem);
  } catch (...) {
    self->m_failure = std::current_exception();
  }
  FioScriptClear();
}

// Runs inside the encoder's frames, which no exception may cross.
BOOL CScreenshotOutput::Take(void* context, const void* bytes, size_t size) {
  auto* self = static_cast<CScreenshotOutput*>(context);
  try {
    self->m_file.Write(static_cast<const uint8_t*>(bytes), size);
    return TRUE;
  } catch (...) {
    self->m_failure = std::current_exception();
    return FALSE;
  }
}

void CScreenshotOutput::ThrowFailure() const {
  if (m_failure) std::rethrow_exception(m_failure);
}

void CScreenshotOutput::Finish() {
  ThrowFailure();
  if (!m_taken) ThrowUnusable(m_file.Name(), "cannot write: the dialog closed before its picture");
  m_file.Finish();
}
