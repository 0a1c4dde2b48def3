// The exports dispatch to the application object through g_pFioApp inside the
// guard; here the object is one of the test's own.
#include <gtest/gtest.h>

#include "frame/exports.h"
#include "frame/fio_dll.h"
#include "framework/exceptions.h"

namespace {

// Raises the exception chosen by the test from every operation.
class CRaisingDLL : public CFioDLL {
 public:
  CRaisingDLL() : CFioDLL("raising") {}
  // Run calls this without a check, so a test must set it before calling any operation other than
  // GetFileFmtNum.
  void (*raise)() = nullptr;

  int32_t Run() {
    raise();
    // Reached only if raise returns. No row expects 99, so such a result would show up as a
    // mismatch.
    return 99;
  }
  // Does not go through Run, and so answers 1 whatever raise is set to.
  int32_t GetFileFmtNum() override { return 1; }
  int32_t GetFormatInfo() override { return Run(); }
  int32_t GetFileData(int32_t, int32_t, int32_t, int32_t) override { return Run(); }
  int32_t ShowDlgFormatInfo(int32_t, int32_t, int32_t) override { return Run(); }
  int32_t ShowDlgFileData(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return Run();
  }
  int32_t ShowDlgOpenOption(int32_t, int32_t, int32_t, int32_t, int32_t) override { return Run(); }
  int32_t ShowDlgSaveOption(int32_t, int32_t, int32_t, int32_t, int32_t) override { return Run(); }
  int32_t FileRead(int32_t, int32_t, int32_t, HostTransferContext*, ReadRowCallback,
                   int32_t) override {
    return Run();
  }
  int32_t FileWrite(int32_t, int32_t, HostTransferContext*, WriteRowCallback) override {
    return Run();
  }
  int32_t FileReadVector(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return Run();
  }
  int32_t FileWriteVector(int32_t, int32_t, int32_t, int32_t, int32_t) override { return Run(); }
  int32_t GetOffsetTable(int32_t, int32_t) override { return Run(); }
  int32_t GetPreviewImage(int32_t, int32_t) override { return Run(); }
  int32_t Escape(int32_t, int32_t, int32_t, INT_PTR, INT_PTR, INT_PTR) override { return Run(); }
};

CRaisingDLL raisingApp;
CFioDLL baseApp("base");

struct ExportCase {
  const char* name;
  // Lambdas without captures convert to plain function pointers, so the same calls can run against
  // either application object.
  int32_t (*call)();
  // Equal to failureValue in every row: the host gets the same answer for an operation that is not
  // supported and for one that failed. The two option dialogs use -1, the others 0.
  int32_t baseResult;
  int32_t failureValue;
};

const ExportCase kExports[] = {
    {"GetFileData", [] { return tfDLLGetFileData(3, 0, 0, 0); }, 0, 0},
    {"ShowDlgFormatInfo", [] { return tfDLLShowDlgFormatInfo(1, 2, 3); }, 0, 0},
    {"ShowDlgFileData", [] { return tfDLLShowDlgFileData(0, 0, 0, 0, 1, 1); }, 0, 0},
    {"ShowDlgOpenOption", [] { return tfDLLShowDlgOpenOption(1, 2, 3, 4, 5); }, -1, -1},
    {"ShowDlgSaveOption", [] { return tfDLLShowDlgSaveOption(0, 0, 0, 0, 0); }, -1, -1},
    {"FileRead", [] { return tfDLLFileRead(3, 0, 0, nullptr, nullptr, 0); }, 0, 0},
    {"FileWrite", [] { return tfDLLFileWrite(3, 0, nullptr, nullptr); }, 0, 0},
    {"FileReadVector", [] { return tfDLLFileReadVector(1, 2, 3, 4, 5, 6, 7); }, 0, 0},
    {"FileWriteVector", [] { return tfDLLFileWriteVector(1, 2, 3, 4, 5); }, 0, 0},
    {"GetOffsetTable", [] { return tfDLLGetOffsetTable(1, 2); }, 0, 0},
    {"GetPreviewImage", [] { return tfDLLGetPreviewImage(1, 2); }, 0, 0},
    {"Escape", [] { return tfDLLEscape(0, 0, 1, 0, 0, 0); }, 0, 0},
};

TEST(Exports, BaseDefaultsMeanNotSupported) {
  // Each test sets the pointer itself, as another test may have left it on the other object.
  g_pFioApp = &baseApp;
  EXPECT_EQ(tfDLLGetFileFmtNum(), 1);
  for (const ExportCase& e : kExports) EXPECT_EQ(e.call(), e.baseResult) << e.name;

  // Tested apart from the table because success gives a new memory handle instead of a fixed
  // value.
  const int32_t block = tfDLLGetFormatInfo();
  ASSERT_NE(block, 0);
  HGLOBAL handle = GlobalFromValue(block);
  EXPECT_EQ(GlobalSize(handle), 112u);
  EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(handle));
  for (int i = 0; i < 112; ++i) EXPECT_EQ(bytes[i], 0) << i;
  GlobalUnlock(handle);
  // The block belongs to the caller, so the test frees it.
  GlobalFree(handle);
}

TEST(Exports, TheGuardTurnsEveryFamilyMemberIntoTheFailureValue) {
  g_pFioApp = &raisingApp;
  // Three different exception types, to show that the guard does not depend on one of them.
  void (*const raisers[])() = {
      [] { AfxThrowUserException(); },
      [] { AfxThrowMemoryException(); },
      [] { AfxThrowFileException(CFileException::generic); },
  };
  for (auto raise : raisers) {
    raisingApp.raise = raise;
    for (const ExportCase& e : kExports) {
      EXPECT_EQ(e.call(), e.failureValue) << e.name;
      // Checked after each call, so that a leftover exception or try frame is reported with the
      // export that left it.
      EXPECT_EQ(CException::LiveObjects(), 0) << e.name;
      EXPECT_EQ(CTryFrame::Innermost(), nullptr) << e.name;
    }
    EXPECT_EQ(tfDLLGetFormatInfo(), 0);
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
}

TEST(Exports, GetFileFmtNumIsNotGuarded) {
  g_pFioApp = &raisingApp;
  raisingApp.raise = [] { AfxThrowUserException(); };
  EXPECT_EQ(tfDLLGetFileFmtNum(), 1);
}

}  // namespace

// Outside the unnamed namespace, since the exports refer to this variable from another source
// file. It can still start out pointing to baseApp, which is visible throughout this one.
CFioDLL* g_pFioApp = &baseApp;
