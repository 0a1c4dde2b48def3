// WinHelpA without a help viewer: every request is recorded for the caller to
// read back, and a request to show help from a file that does not exist says
// so in one line on standard error, as the help engine would tell its user.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../fio_dialog_script.h"

namespace fiowin {
namespace {

std::vector<FioHelpRequest> requests;

// The help file of "FILE>window", made absolute against the current directory.
std::string HelpFilePath(const char* file) {
  std::string name(file);
  name = name.substr(0, name.find('>'));
  if (!name.empty() && name[0] == '/') return name;
  char directory[MAX_PATH];
  if (getcwd(directory, sizeof directory) == nullptr) return name;
  return std::string(directory) + "/" + name;
}

void CopyField(char (&field)[MAX_PATH], const std::string& text) {
  size_t copied = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), copied);
  field[copied] = '\0';
}

}  // namespace
}  // namespace fiowin

extern "C" {

BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  if (helpFile == nullptr && command != HELP_QUIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    FioHelpRequest request{};
    request.window = window;
    request.command = command;
    request.data = data;
    std::string path = helpFile == nullptr ? std::string() : fiowin::HelpFilePath(helpFile);
    fiowin::CopyField(request.file, helpFile == nullptr ? "" : helpFile);
    fiowin::CopyField(request.path, path);
    request.fileFound = !path.empty() && access(path.c_str(), R_OK) == 0;
    fiowin::requests.push_back(request);
    if (command != HELP_QUIT && !request.fileFound) {
      if (command == HELP_CONTEXT) {
        std::fprintf(stderr, "help: cannot open the help file %s (context %lu was asked for)\n",
                     path.c_str(), static_cast<unsigned long>(data));
      } else {
        std::fprintf(stderr, "help: cannot open the help file %s (command %u, data %lu)\n",
                     path.c_str(), command, static_cast<unsigned long>(data));
      }
    }
    return TRUE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

int FioHelpRequestCount(void) { return static_cast<int>(fiowin::requests.size()); }

BOOL FioGetHelpRequest(int index, FioHelpRequest* request) {
  if (request == nullptr || index < 0 || index >= FioHelpRequestCount()) return FALSE;
  *request = fiowin::requests[static_cast<size_t>(index)];
  return TRUE;
}

void FioClearHelpRequests(void) { fiowin::requests.clear(); }

}  // extern "C"
