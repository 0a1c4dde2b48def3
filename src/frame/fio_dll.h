// The plug-in contract: one virtual operation per export, in slot order. The
// base class answers every operation with "not supported".
#pragma once

#include <cstdint>

#include "framework/win_app.h"
#include "records/row_protocol.h"

// Declaration order sets the virtual table order, so a new operation belongs after Escape: placed
// earlier, it would move the slots of those behind it. InitInstance and ExitInstance reuse the
// slots CWinApp gave them.
class CFioDLL : public CWinApp {
 public:
  explicit CFioDLL(const char* appName) : CWinApp(appName) {}

  // An override must not throw, because the export calls this operation outside the guard.
  virtual int32_t GetFileFmtNum();
  virtual int32_t GetFormatInfo();
  virtual int32_t GetFileData(int32_t hFile, int32_t, int32_t, int32_t);
  virtual int32_t ShowDlgFormatInfo(int32_t, int32_t, int32_t);
  virtual int32_t ShowDlgFileData(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                  int32_t enablePrev, int32_t enableNext);
  // Here and in ShowDlgSaveOption the "not supported" answer is -1, not 0.
  virtual int32_t ShowDlgOpenOption(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t ShowDlgSaveOption(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                    int32_t);
  virtual int32_t FileRead(int32_t hFile, int32_t, int32_t hFileData, HostTransferContext* context,
                           ReadRowCallback readRowProc, int32_t);
  virtual int32_t FileWrite(int32_t hFile, int32_t hFileData, HostTransferContext* context,
                            WriteRowCallback writeRowProc);
  virtual int32_t FileReadVector(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t FileWriteVector(int32_t, int32_t, int32_t, int32_t, int32_t);
  virtual int32_t GetOffsetTable(int32_t, int32_t);
  virtual int32_t GetPreviewImage(int32_t, int32_t);
  virtual int32_t Escape(int32_t, int32_t hFileData, int32_t operation, INT_PTR value1,
                         INT_PTR value2, INT_PTR value3);

  // An override has to call this version, or resourceInstance stays null and LoadModuleString does
  // not look in this module.
  BOOL InitInstance() override;
  // Afterwards strings come from the module's own resources again, so an override that needs the
  // resource module must do its work before calling this.
  int ExitInstance() override;
};

// Every export calls through this pointer to the module's single application object.
extern CFioDLL* g_pFioApp;
