/*
 * Connects the module's attach and detach to the application object constructed last, which
 * registers itself in a pointer that the Afx accessors share. On attach DllMain stores the
 * instance handle, which also serves as the resource handle until AfxSetResourceHandle replaces
 * it, and then calls InitInstance.
 */
#include "framework/win_app.h"

#include "framework/module_runtime.h"

namespace {
CWinApp* theApp = nullptr;
HINSTANCE resourceHandle = nullptr;
}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { theApp = this; }

CWinApp::~CWinApp() {
  // The registration of an object constructed later is left alone.
  if (theApp == this) theApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return theApp; }
HINSTANCE AfxGetInstanceHandle() { return theApp ? theApp->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return resourceHandle; }
void AfxSetResourceHandle(HINSTANCE instance) { resourceHandle = instance; }

// The system's attach and detach of the module run the application's
// InitInstance and ExitInstance; what the runtime kept goes after them.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  CWinApp* app = AfxGetApp();
  if (reason == DLL_PROCESS_ATTACH) PrepareModuleRuntime(instance);
  if (reason == DLL_PROCESS_ATTACH && app != nullptr) {
    app->m_hInstance = instance;
    AfxSetResourceHandle(instance);
    // A FALSE from InitInstance makes the system fail the load.
    return app->InitInstance();
  }
  if (reason == DLL_PROCESS_DETACH) {
    if (app != nullptr) app->ExitInstance();
    ReleaseModuleRuntime();
  }
  if (reason == DLL_THREAD_DETACH) ReleaseThreadRuntime();
  return TRUE;
}
