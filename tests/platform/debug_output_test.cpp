/*
 * Checks where OutputDebugStringA sends its text, as chosen by the environment variable
 * FIO_DEBUG_OUTPUT: to a file, to standard error, or nowhere. Each test sets the variable first
 * and then compares the whole output, so added separators or lost characters would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ReadAll;
using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

TEST(OutputDebugString, AppendsTheTextExactly) {
  ScopedTempDir dir;
  std::string path = dir / "debug.log";
  WriteAll(path, "earlier\n");
  ScopedEnv env("FIO_DEBUG_OUTPUT", path.c_str());
  OutputDebugStringA("****Speed \n");
  // Nothing is added between calls, so the next text follows on the same line; the empty and null
  // strings leave no trace.
  OutputDebugStringA("no newline");
  OutputDebugStringA("");
  OutputDebugStringA(nullptr);
  OutputDebugStringA("****Space \n");
  EXPECT_EQ(ReadAll(path), "earlier\n****Speed \nno newline****Space \n");
}

TEST(OutputDebugString, CreatesTheFile) {
  ScopedTempDir dir;
  std::string path = dir / "new.log";
  ScopedEnv env("FIO_DEBUG_OUTPUT", path.c_str());
  OutputDebugStringA("****Speed \n");
  EXPECT_EQ(ReadAll(path), "****Speed \n");
}

TEST(OutputDebugString, DashIsStandardError) {
  ScopedEnv env("FIO_DEBUG_OUTPUT", "-");
  testing::internal::CaptureStderr();
  OutputDebugStringA("****Space \n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "****Space \n");
}

TEST(OutputDebugString, SilentWhenUnsetOrUnwritable) {
  ScopedTempDir dir;
  // The cast gives both list elements the same type, which the loop's initializer list needs. Null
  // leaves the variable unset, unlike the empty string.
  for (const char* target : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("FIO_DEBUG_OUTPUT", target);
    testing::internal::CaptureStderr();
    OutputDebugStringA("****Speed \n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  std::string unwritable = dir / "missing/debug.log";
  ScopedEnv env("FIO_DEBUG_OUTPUT", unwritable.c_str());
  // A marker value: a failed attempt to open the file must not disturb the caller's last error.
  // The missing folder must not be created either.
  SetLastError(1234);
  OutputDebugStringA("****Speed \n");
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
