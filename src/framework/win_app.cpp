#include "framework/win_app.h"

namespace {
CWinApp* theApp = nullptr;
HINSTANCE resourceHandle = nullptr;
}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { theApp = this; }

CWinApp::~CWinApp() {
  if (theApp == this) theApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return theApp; }
HINSTANCE AfxGetInstanceHandle() { return theApp ? theApp->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return resourceHandle; }
void AfxSetResourceHandle(HINSTANCE instance) { resourceHandle = instance; }

// The system's attach and detach of the module run the application's
// InitInstance and ExitInstance.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return TRUE;
  if (reason == DLL_PROCESS_ATTACH) {
    app->m_hInstance = instance;
    AfxSetResourceHandle(instance);
    return app->InitInstance();
  }
  if (reason == DLL_PROCESS_DETACH) app->ExitInstance();
  return TRUE;
}
