// The PNG module: the operations the PNG format implements.
#pragma once

#include "frame/fio_dll.h"

// Operations not overridden here keep the base answers: ShowDlgOpenOption gives -1, for example,
// and FileReadVector gives 0.
class CFioPngDLL : public CFioDLL {
 public:
  // Runs during static initialisation, since the one object is the namespace-scope theApp; loading
  // settings and resources is left to InitInstance.
  CFioPngDLL() : CFioDLL("fiopng.dll") {}

  int32_t GetFormatInfo() override;
  int32_t GetFileData(int32_t hFile, int32_t, int32_t, int32_t) override;
  int32_t ShowDlgFileData(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                          int32_t enablePrev, int32_t enableNext) override;
  int32_t ShowDlgSaveOption(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                            int32_t) override;
  int32_t FileRead(int32_t hFile, int32_t, int32_t hFileData, HostTransferContext* context,
                   ReadRowCallback readRowProc, int32_t) override;
  int32_t FileWrite(int32_t hFile, int32_t hFileData, HostTransferContext* context,
                    WriteRowCallback writeRowProc) override;
  int32_t Escape(int32_t, int32_t hFileData, int32_t operation, INT_PTR value1, INT_PTR value2,
                 INT_PTR value3) override;

  BOOL InitInstance() override;
  // Saves the settings before the base class frees the resource module.
  int ExitInstance() override;
};
