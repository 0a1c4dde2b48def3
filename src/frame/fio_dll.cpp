/*
 * Gives the fallback answers for operations that a format does not override, and ties the resource
 * module to the application's life. The plain fallbacks ignore their arguments and return 0, or -1
 * for the two option dialogs, while GetFormatInfo hands out a blank record for a derived class to
 * fill. InitInstance loads the resource module and ExitInstance releases it.
 */
#include "frame/fio_dll.h"

#include "frame/resource_module.h"
#include "records/host_records.h"

int32_t CFioDLL::GetFileFmtNum() { return 1; }

// GHND gives a movable, zero-filled block, so a field that an override leaves unset reads as 0.
// Nothing here frees it: the handle passes to the caller.
int32_t CFioDLL::GetFormatInfo() { return ValueFromGlobal(GlobalAlloc(GHND, FormatInfo::kSize)); }

int32_t CFioDLL::GetFileData(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t CFioDLL::ShowDlgFormatInfo(int32_t, int32_t, int32_t) { return 0; }
int32_t CFioDLL::ShowDlgFileData(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t CFioDLL::ShowDlgOpenOption(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t CFioDLL::ShowDlgSaveOption(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t CFioDLL::FileRead(int32_t, int32_t, int32_t, HostTransferContext*, ReadRowCallback,
                          int32_t) {
  return 0;
}
int32_t CFioDLL::FileWrite(int32_t, int32_t, HostTransferContext*, WriteRowCallback) { return 0; }
int32_t CFioDLL::FileReadVector(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
int32_t CFioDLL::FileWriteVector(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t CFioDLL::GetOffsetTable(int32_t, int32_t) { return 0; }
int32_t CFioDLL::GetPreviewImage(int32_t, int32_t) { return 0; }
int32_t CFioDLL::Escape(int32_t, int32_t, int32_t, INT_PTR, INT_PTR, INT_PTR) { return 0; }

// The answer is TRUE even when PNGRES.DLL cannot be loaded, since strings then come from the
// module's own instance.
BOOL CFioDLL::InitInstance() {
  LoadResourceModule(m_hInstance);
  return TRUE;
}

int CFioDLL::ExitInstance() {
  FreeResourceModule();
  return CWinApp::ExitInstance();
}
