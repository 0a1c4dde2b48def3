// The application object of a module: constructed with the module's static
// objects, initialised when the system attaches the module, exited when it
// detaches it.
#pragma once

#include "platform/win32.h"

class CWinApp {
 public:
  explicit CWinApp(const char* appName);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  const char* m_pszAppName;
  HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// The module from which the framework loads dialog templates.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
