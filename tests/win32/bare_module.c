/* A DLL of plain C that imports the same system DLLs as the module and has the
   same C runtime start-up: what one load and free costs the process without any
   of the module's own runtime. */
#include <windows.h>

#include <commdlg.h>
#include <stdlib.h>

__declspec(dllexport) int Probe(void) {
  void* block = malloc(64);
  int result = block != NULL && GetStockObject(WHITE_BRUSH) != NULL &&
               GetSystemMetrics(SM_CXSCREEN) >= 0 && CommDlgExtendedError() == 0 &&
               GetTickCount() != 0;
  free(block);
  return result;
}
