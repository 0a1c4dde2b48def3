// The module's fourteen exports, as the host calls them.
#pragma once

#include <cstdint>

#include "records/row_protocol.h"

extern "C" {
int32_t FIOCALL tfDLLGetFileFmtNum();
int32_t FIOCALL tfDLLGetFormatInfo();
int32_t FIOCALL tfDLLGetFileData(int32_t hFile, int32_t, int32_t, int32_t);
int32_t FIOCALL tfDLLShowDlgFormatInfo(int32_t, int32_t, int32_t);
int32_t FIOCALL tfDLLShowDlgFileData(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                     int32_t enablePrev, int32_t enableNext);
int32_t FIOCALL tfDLLShowDlgOpenOption(int32_t, int32_t, int32_t, int32_t, int32_t);
int32_t FIOCALL tfDLLShowDlgSaveOption(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                       int32_t);
int32_t FIOCALL tfDLLFileRead(int32_t hFile, int32_t, int32_t hFileData,
                              HostTransferContext* context, ReadRowCallback readRowProc, int32_t);
int32_t FIOCALL tfDLLFileWrite(int32_t hFile, int32_t hFileData, HostTransferContext* context,
                               WriteRowCallback writeRowProc);
int32_t FIOCALL tfDLLFileReadVector(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
int32_t FIOCALL tfDLLFileWriteVector(int32_t, int32_t, int32_t, int32_t, int32_t);
int32_t FIOCALL tfDLLGetOffsetTable(int32_t, int32_t);
int32_t FIOCALL tfDLLGetPreviewImage(int32_t, int32_t);
int32_t FIOCALL tfDLLEscape(int32_t, int32_t hFileData, int32_t operation, INT_PTR value1,
                            INT_PTR value2, INT_PTR value3)
#ifndef _WIN32
    __asm__("_tfDLLEscape")
#endif
        ;
}

// The name under which a host finds the escape export, with its stdcall
// decoration. ELF cannot spell the decoration, since '@' there separates a
// symbol's version: the symbol is "_tfDLLEscape", and the platform's
// GetProcAddress finds it under the decorated name too.
#define FIO_ESCAPE_EXPORT_NAME "_tfDLLEscape@24"
