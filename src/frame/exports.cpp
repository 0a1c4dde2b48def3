// Every export but tfDLLGetFileFmtNum calls its operation inside the guard,
// which turns a CException into the export's failure value.
#include "frame/exports.h"

#include "frame/fio_dll.h"
#include "framework/exceptions.h"

namespace {

// The failure value an export passes matches what CFioDLL answers for an unsupported operation: -1
// for the two option dialogs, 0 for the others. To the host, a caught exception therefore looks
// the same as an operation the format lacks.
template <class Op>
int32_t Guarded(int32_t failureValue, Op&& op) {
  return TryCatchAll(op, [failureValue] { return failureValue; });
}

}  // namespace

extern "C" {

// Needs no guard while the only implementation returns the constant 1; an override that can throw
// would let its exception out into the host.
int32_t FIOCALL tfDLLGetFileFmtNum() { return g_pFioApp->GetFileFmtNum(); }

// The result is a global memory handle carried as a 32-bit value; 0 means there is no record.
int32_t FIOCALL tfDLLGetFormatInfo() {
  return Guarded(0, [] { return g_pFioApp->GetFormatInfo(); });
}

int32_t FIOCALL tfDLLGetFileData(int32_t hFile, int32_t a2, int32_t a3, int32_t a4) {
  return Guarded(0, [&] { return g_pFioApp->GetFileData(hFile, a2, a3, a4); });
}

int32_t FIOCALL tfDLLShowDlgFormatInfo(int32_t a1, int32_t a2, int32_t a3) {
  return Guarded(0, [&] { return g_pFioApp->ShowDlgFormatInfo(a1, a2, a3); });
}

int32_t FIOCALL tfDLLShowDlgFileData(int32_t a1, int32_t hWndParent, int32_t hFileData, int32_t a4,
                                     int32_t enablePrev, int32_t enableNext) {
  return Guarded(0, [&] {
    return g_pFioApp->ShowDlgFileData(a1, hWndParent, hFileData, a4, enablePrev, enableNext);
  });
}

// The PNG class does not override this operation, so the host gets -1 with or without an
// exception.
int32_t FIOCALL tfDLLShowDlgOpenOption(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  return Guarded(-1, [&] { return g_pFioApp->ShowDlgOpenOption(a1, a2, a3, a4, a5); });
}

int32_t FIOCALL tfDLLShowDlgSaveOption(int32_t a1, int32_t hWndParent, int32_t hFileData,
                                       int32_t a4, int32_t a5) {
  return Guarded(-1,
                 [&] { return g_pFioApp->ShowDlgSaveOption(a1, hWndParent, hFileData, a4, a5); });
}

int32_t FIOCALL tfDLLFileRead(int32_t hFile, int32_t a2, int32_t hFileData,
                              HostTransferContext* context, ReadRowCallback readRowProc,
                              int32_t a6) {
  return Guarded(
      0, [&] { return g_pFioApp->FileRead(hFile, a2, hFileData, context, readRowProc, a6); });
}

int32_t FIOCALL tfDLLFileWrite(int32_t hFile, int32_t hFileData, HostTransferContext* context,
                               WriteRowCallback writeRowProc) {
  return Guarded(0, [&] { return g_pFioApp->FileWrite(hFile, hFileData, context, writeRowProc); });
}

// This export and the next three, up to tfDLLGetPreviewImage, end in the base class's 0, since
// CFioPngDLL overrides none of their operations.
int32_t FIOCALL tfDLLFileReadVector(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                    int32_t a6, int32_t a7) {
  return Guarded(0, [&] { return g_pFioApp->FileReadVector(a1, a2, a3, a4, a5, a6, a7); });
}

int32_t FIOCALL tfDLLFileWriteVector(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  return Guarded(0, [&] { return g_pFioApp->FileWriteVector(a1, a2, a3, a4, a5); });
}

int32_t FIOCALL tfDLLGetOffsetTable(int32_t a1, int32_t a2) {
  return Guarded(0, [&] { return g_pFioApp->GetOffsetTable(a1, a2); });
}

int32_t FIOCALL tfDLLGetPreviewImage(int32_t a1, int32_t a2) {
  return Guarded(0, [&] { return g_pFioApp->GetPreviewImage(a1, a2); });
}

// The three values are INT_PTR, wide enough for a pointer on a 64-bit build too. On 32-bit Windows
// the six parameters take 6 x 4 = 24 bytes, which is the 24 in FIO_ESCAPE_EXPORT_NAME; one more
// parameter would change the decorated name that the host looks up.
int32_t FIOCALL tfDLLEscape(int32_t a1, int32_t hFileData, int32_t operation, INT_PTR value1,
                            INT_PTR value2, INT_PTR value3) {
  return Guarded(
      0, [&] { return g_pFioApp->Escape(a1, hFileData, operation, value1, value2, value3); });
}

}  // extern "C"
