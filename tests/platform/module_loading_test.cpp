// LoadLibraryA, LoadLibraryExA, GetProcAddress and FreeLibrary with a module
// built like PNG32.fio, a plain shared object and a data module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module_test_module.h"
#include "platform/posix/resources.h"
#include "platform/win32.h"

namespace {

// A last-error value that no call sets, so that an untouched one shows.
constexpr DWORD kSentinel = 0xDEADBEEF;

// The module keeps the address of this record until it detaches, so a record must outlive the last
// FreeLibrary.
struct DetachRecord {
  int calls = 0;
  HINSTANCE instance = nullptr;
  bool staticsAlive = false;
};

// The context is the pointer given to ModuleTestOnDetach; DllMain's detach passes it back
// unchanged.
void RecordDetach(HINSTANCE instance, bool staticsAlive, void* context) {
  auto* record = static_cast<DetachRecord*>(context);
  ++record->calls;
  record->instance = instance;
  record->staticsAlive = staticsAlive;
}

// Through void (*)(), the generic function pointer type, as FARPROC is meant.
template <typename Proc>
Proc Find(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(ModuleLoading, AttachAndDetachThroughDllMain) {
  HMODULE module = LoadLibraryA(TEST_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  // A handle must fit in 32 bits even where pointers are wider.
  EXPECT_LE(reinterpret_cast<uintptr_t>(module), UINT32_MAX);

  auto info = Find<ModuleTestAttachInfoProc>(module, "ModuleTestAttachInfo");
  ASSERT_NE(info, nullptr);
  // This points into the module's own static data, so it may be read only while the module is
  // loaded.
  const ModuleTestAttach* attach = info();
  EXPECT_EQ(attach->count, 1);
  EXPECT_EQ(attach->instance, module);
  EXPECT_TRUE(attach->staticsReady);
  EXPECT_STREQ(attach->firstString, "Loaded at attach");
  EXPECT_STREQ(attach->fileName, TEST_MODULE_PATH);

  DetachRecord detach;
  Find<ModuleTestOnDetachProc>(module, "ModuleTestOnDetach")(RecordDetach, &detach);
  // The detach callback runs inside this call, which is why the record can be checked right after
  // it.
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(detach.calls, 1);
  EXPECT_EQ(detach.instance, module);
  EXPECT_TRUE(detach.staticsAlive);
}

// A death test runs its statement in a child process, so the result has to come back as text on
// standard error. A direct write does not depend on any stream still working this late in the
// exit.
void ReportDetach(HINSTANCE, bool staticsAlive, void*) {
  const char* text = staticsAlive ? "detached with statics alive\n" : "detached too late\n";
  ssize_t ignored = write(2, text, std::strlen(text));
  (void)ignored;
}

// The child never calls FreeLibrary, so std::exit itself must bring about the detach. The pattern
// is anchored at both ends, so a second report or any other output fails the test. If the load
// fails, _Exit(3) gives a code that cannot pass for success.
TEST(ModuleLoadingDeathTest, ProcessExitDetachesAModuleStillLoaded) {
  EXPECT_EXIT(
      {
        HMODULE module = LoadLibraryA(TEST_MODULE_PATH);
        if (module == nullptr) std::_Exit(3);
        Find<ModuleTestOnDetachProc>(module, "ModuleTestOnDetach")(ReportDetach, nullptr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^detached with statics alive\n$");
}

// Both loads give one handle and one attach, but each adds to the count. The first free only
// lowers it from 2 to 1, so the module still answers; the second brings it to 0 and detaches.
TEST(ModuleLoading, LoadingTwiceCountsUntilTheLastFree) {
  HMODULE first = LoadLibraryA(TEST_MODULE_PATH);
  HMODULE second = LoadLibraryA(TEST_MODULE_PATH);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Find<ModuleTestAttachInfoProc>(first, "ModuleTestAttachInfo")()->count, 1);

  DetachRecord detach;
  Find<ModuleTestOnDetachProc>(first, "ModuleTestOnDetach")(RecordDetach, &detach);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(detach.calls, 0);
  EXPECT_NE(GetProcAddress(first, "ModuleTestAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(detach.calls, 1);

  // From here the handle is stale, and the calls must report it as unknown instead of using it.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(first, name, sizeof name), 0u);
  EXPECT_EQ(LoadStringA(first, 1, name, sizeof name), 0);
}

TEST(ModuleLoading, ProcedureAddresses) {
  HMODULE module = LoadLibraryA(TEST_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  auto add = Find<ModuleTestAddProc>(module, "ModuleTestAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);

  struct Case {
    const char* name;
    DWORD error;
  };
  // A name pointer as small as 1 is how Win32 passes an ordinal. It is not an address, so it must
  // not be read as a string.
  const Case missing[] = {
      {"NoSuchProcedure", ERROR_PROC_NOT_FOUND},
      {"DllMain", ERROR_PROC_NOT_FOUND},  // the entry point is not exported
      {nullptr, ERROR_PROC_NOT_FOUND},
      {reinterpret_cast<const char*>(1), ERROR_PROC_NOT_FOUND},  // ordinals are not kept
  };
  for (const Case& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(FreeLibrary(module));
  // The same lookup now fails with a different error: it is the module that is unknown, not the
  // name.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "ModuleTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// A stdcall name "NAME@N" as a Windows host asks for it finds the ELF symbol NAME.
TEST(ModuleLoading, DecoratedNamesFindTheUndecoratedSymbol) {
  HMODULE module = LoadLibraryA(TEST_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  const FARPROC add = GetProcAddress(module, "ModuleTestAdd");
  ASSERT_NE(add, nullptr);
  struct Case {
    const char* name;
    bool found;
  };
  // The suffix is an @ followed by one or more digits and nothing else. The number is not checked,
  // so @0 and @123456 are found as well as @8, but the part before the @ must match in full, as
  // ModuleTestAd@8 shows.
  const Case cases[] = {
      {"ModuleTestAdd", true},      {"ModuleTestAdd@8", true},
      {"ModuleTestAdd@0", true},    {"ModuleTestAdd@123456", true},
      {"ModuleTestAdd@", false},    {"ModuleTestAdd@x8", false},
      {"ModuleTestAdd@8x", false},  {"ModuleTestAdd@-8", false},
      {"ModuleTestAdd@8@8", false}, {"@8", false},
      {"ModuleTestAd@8", false},    {"ModuleTestAdd8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sentinel, not 0, so that a successful lookup is also seen to leave the last error alone,
    // with or without a suffix.
    SetLastError(kSentinel);
    const FARPROC found = GetProcAddress(module, c.name);
    if (c.found) {
      EXPECT_EQ(reinterpret_cast<void*>(found), reinterpret_cast<void*>(add));
      EXPECT_EQ(GetLastError(), kSentinel);
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoading, PlainSharedObject) {
  HMODULE library = LoadLibraryA(FIOWIN_PATH);
  ASSERT_NE(library, nullptr);
  // Equal addresses show that the load gave the copy this program is linked with and not a second
  // one.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "LoadStringA")),
            reinterpret_cast<void*>(&LoadStringA));
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(library, name, sizeof name), std::string(FIOWIN_PATH).size());
  EXPECT_STREQ(name, FIOWIN_PATH);
  EXPECT_EQ(LoadStringA(library, 1, name, sizeof name), 0);  // no resources
  EXPECT_TRUE(FreeLibrary(library));
  // Only one load was made, so a second free fails even though the program itself still uses the
  // library.
  EXPECT_FALSE(FreeLibrary(library));
}

TEST(ModuleLoading, RefusedPaths) {
  ASSERT_EQ(chdir(TEST_MODULE_DIR), 0);  // the bare name would be found here
  struct Case {
    const char* path;
    DWORD error;
  };
  // A bare name is refused although the file lies in the current directory; there is no search. A
  // null path is a bad argument, not a missing module, and so has its own error.
  const Case cases[] = {
      {TEST_MODULE_NAME, ERROR_MOD_NOT_FOUND},
      {"PNGRES.DLL", ERROR_MOD_NOT_FOUND},
      {"/nonexistent/module.fio", ERROR_MOD_NOT_FOUND},
      {TEST_DATA_PATH, ERROR_MOD_NOT_FOUND},  // resources are not code
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "null");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.path), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(c.path, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Data files follow the same rule: the bare name is refused even from the directory that holds
  // the file.
  ASSERT_EQ(chdir(TEST_DATA_DIR), 0);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExA(TEST_DATA_NAME, nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleLoading, RelativePathGivesTheFullFileName) {
  ASSERT_EQ(chdir(TEST_MODULE_DIR), 0);
  // The leading "./" makes this a path and not a bare name, so it loads; the name reported later
  // is nevertheless the absolute one.
  HMODULE module = LoadLibraryA((std::string("./") + TEST_MODULE_NAME).c_str());
  ASSERT_NE(module, nullptr);
  char name[MAX_PATH];
  GetModuleFileNameA(module, name, sizeof name);
  EXPECT_STREQ(name, TEST_MODULE_PATH);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoading, DataModule) {
  HMODULE data = LoadLibraryExA(TEST_DATA_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(data), UINT32_MAX);
  char text[MAX_PATH];
  // The result leaves out the terminator: "Loaded at attach" has 16 characters.
  EXPECT_EQ(LoadStringA(data, 1, text, sizeof text), 16);
  EXPECT_STREQ(text, "Loaded at attach");
  char path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(data, path, sizeof path), std::string(TEST_DATA_PATH).size());
  EXPECT_STREQ(path, TEST_DATA_PATH);
  SetLastError(0);
  // The handle is a known module that has no code, hence ERROR_PROC_NOT_FOUND and not
  // ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(GetProcAddress(data, "ModuleTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  // Whether the second load gives the same handle is left open; what counts is that freeing it
  // does not end the first.
  HMODULE again = LoadLibraryExA(TEST_DATA_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(LoadStringA(data, 3, text, sizeof text), 10);  // the first load is still there

  EXPECT_TRUE(FreeLibrary(data));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadStringA(data, 1, text, sizeof text), 0);

  // A shared object is no resource file.
  EXPECT_EQ(LoadLibraryExA(TEST_MODULE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  // The file exists but is of the wrong kind, unlike a data file loaded as code, which counts as
  // not found.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST(ModuleLoading, BadArguments) {
  // The reserved argument must be null. The path and flag are good, so it alone causes the
  // failure.
  HANDLE reserved = reinterpret_cast<HANDLE>(1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExA(TEST_DATA_PATH, reserved, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // None of these values came from a load: null, a made-up address and the highest possible one.
  for (HMODULE bad : {static_cast<HMODULE>(nullptr), reinterpret_cast<HMODULE>(0x12345678),
                      reinterpret_cast<HMODULE>(UINTPTR_MAX)}) {
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(bad, "ModuleTestAdd"), nullptr);
  }
}

}  // namespace
