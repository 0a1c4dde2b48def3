// The module and the host as files: the export table the host binds to, the
// DLLs they import (system DLLs only), the version resource, and no time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

// A PE image read from its file, with RVAs mapped through its section table.
class CPeFile {
 public:
  // Leaves m_valid false at the first check that fails, and a file that can't be opened simply
  // reads as empty. Nothing is reported here, so each test asserts IsValid() before it looks at
  // anything else.
  explicit CPeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // 0x40 bytes hold the whole DOS header, so the 32-bit field at 0x3C can be read. 0x5A4D is
    // "MZ" read as a little-endian number.
    if (m_bytes.size() < 0x40 || U16(0) != 0x5A4D) return;
    m_pe = U32(0x3C);
    // The 24 bytes are the 4-byte signature "PE\0\0" and the 20-byte file header; the optional
    // header starts right behind them.
    if (m_pe + 24 > m_bytes.size() || U32(m_pe) != 0x00004550) return;
    const uint32_t optional = m_pe + 24;
    // The section table follows the optional header, whose length varies and is itself stored in
    // the file header at m_pe + 20.
    m_sections = optional + U16(m_pe + 20);
    m_sectionCount = U16(m_pe + 6);
    // 0x10B marks a 32-bit image. A 64-bit one has its data directories at another offset than the
    // 96 that DirectoryRva uses, so it is refused here. The second condition demands that the
    // whole section table, 40 bytes an entry, lies within the file, because Offset walks it.
    m_valid = U16(optional) == 0x10B && m_sections + 40 * m_sectionCount <= m_bytes.size();
  }

  bool IsValid() const { return m_valid; }
  // Searches the raw bytes of the whole file, headers and resources included, not just mapped
  // sections. Only the exact bytes of text match: a path in other case, with other separators or
  // stored as UTF-16 is not found. An empty text is found in a file that has any bytes.
  bool Contains(const std::string& text) const {
    return std::search(m_bytes.begin(), m_bytes.end(), text.begin(), text.end()) != m_bytes.end();
  }
  // File header fields are counted from m_pe, with the 4-byte signature included: machine at 4,
  // section count at 6, time stamp at 8, size of the optional header at 20.
  uint16_t Machine() const { return U16(m_pe + 4); }
  // The optional header's 16-bit field at offset.
  uint16_t OptionalU16(uint32_t offset) const { return U16(m_pe + 24 + offset); }
  uint32_t TimeDateStamp() const { return U32(m_pe + 8); }
  // Data directory entry index: its RVA (0 when absent).
  uint32_t DirectoryRva(int index) const { return U32(m_pe + 24 + 96 + 8 * index); }

  // The file offset of an RVA; 0 when no section holds it.
  uint32_t Offset(uint32_t rva) const {
    // A section loaded at RVA 0x1000 with its data at file offset 0x400 maps RVA 0x1010 to 0x400 +
    // 0x10 = 0x410.
    for (uint32_t i = 0; i < m_sectionCount; ++i) {
      const uint32_t header = m_sections + 40 * i;
      const uint32_t start = U32(header + 12);
      // Virtual size and raw size can differ either way: raw data is padded to the file alignment,
      // and memory may go on past the data in the file. The larger of the two decides which
      // section an RVA belongs to.
      const uint32_t size = std::max(U32(header + 8), U32(header + 16));
      // The test rva >= start must come first, since the unsigned subtraction would wrap for an
      // RVA below the section.
      if (rva >= start && rva - start < size) return U32(header + 20) + (rva - start);
    }
    // No section's data begins at file offset 0, where the DOS header lies, so 0 is free to mean
    // "not found"; RvaString relies on that.
    return 0;
  }
  // Reads past the end of the file give 0 instead of failing, so callers see such a field as
  // absent or zero. The copy by memcpy allows odd offsets, which a cast pointer would not; the
  // value is taken in the machine's byte order, little-endian like the file.
  uint16_t U16(uint32_t offset) const {
    uint16_t value = 0;
    if (offset + 2 <= m_bytes.size()) std::memcpy(&value, &m_bytes[offset], 2);
    return value;
  }
  uint32_t U32(uint32_t offset) const {
    uint32_t value = 0;
    if (offset + 4 <= m_bytes.size()) std::memcpy(&value, &m_bytes[offset], 4);
    return value;
  }
  // Only the RVA of the first byte is mapped; the other bytes are read straight on from the file.
  uint32_t RvaU32(uint32_t rva) const { return U32(Offset(rva)); }
  uint16_t RvaU16(uint32_t rva) const { return U16(Offset(rva)); }
  // Reads up to the terminating zero or the end of the file. An RVA that no section holds gives an
  // empty string.
  std::string RvaString(uint32_t rva) const {
    std::string text;
    for (uint32_t at = Offset(rva); at != 0 && at < m_bytes.size() && m_bytes[at] != 0; ++at) {
      text += m_bytes[at];
    }
    return text;
  }

 private:
  std::vector<char> m_bytes;
  // File offset of the PE signature; the header accessors add their fixed offsets to it.
  uint32_t m_pe = 0;
  // File offset of the first section header, not an RVA.
  uint32_t m_sections = 0;
  uint32_t m_sectionCount = 0;
  // Set by the constructor's last statement, so it is true only when every check has passed.
  bool m_valid = false;
};

// The two lists count differently: functionRvas starts at index 0 for the ordinal ordinalBase,
// while the ordinals in names already have the base added. With base 2, ordinal 11 is
// functionRvas[9].
struct ExportTable {
  std::string moduleName;
  uint32_t ordinalBase = 0;
  std::vector<uint32_t> functionRvas;                   // by ordinal - base
  std::vector<std::pair<std::string, uint32_t>> names;  // name, ordinal, in table order
};

// Entry 0 of the data directories is the export directory. Its fields hold RVAs, so each table,
// and then each name in it, takes one more lookup through the section table. An image without
// exports gives an empty table, with base 0.
ExportTable ReadExports(const CPeFile& pe) {
  ExportTable table;
  const uint32_t directory = pe.DirectoryRva(0);
  if (directory == 0) return table;
  table.moduleName = pe.RvaString(pe.RvaU32(directory + 12));
  table.ordinalBase = pe.RvaU32(directory + 16);
  const uint32_t functionCount = pe.RvaU32(directory + 20);
  const uint32_t nameCount = pe.RvaU32(directory + 24);
  const uint32_t functions = pe.RvaU32(directory + 28);
  const uint32_t names = pe.RvaU32(directory + 32);
  const uint32_t ordinals = pe.RvaU32(directory + 36);
  // The limit of 1000 ends the loop soon even when a damaged file gives a huge count.
  for (uint32_t i = 0; i < functionCount && i < 1000; ++i) {
    table.functionRvas.push_back(pe.RvaU32(functions + 4 * i));
  }
  for (uint32_t i = 0; i < nameCount && i < 1000; ++i) {
    // The name table and the ordinal table run in parallel: entry i of one belongs to entry i of
    // the other. The second holds 16-bit indexes into the function table, not ordinals, hence the
    // added base: index 1 with base 2 is ordinal 3.
    table.names.emplace_back(pe.RvaString(pe.RvaU32(names + 4 * i)),
                             table.ordinalBase + pe.RvaU16(ordinals + 2 * i));
  }
  return table;
}

// Entry 1 of the data directories is the import directory, a row of 20-byte descriptors with no
// count; one whose name field, at 12, is zero ends it. Names keep the file's own spelling, and
// callers lower them to compare.
std::vector<std::string> ReadImportedDlls(const CPeFile& pe) {
  std::vector<std::string> dlls;
  const uint32_t directory = pe.DirectoryRva(1);
  for (uint32_t descriptor = directory; directory != 0; descriptor += 20) {
    const uint32_t name = pe.RvaU32(descriptor + 12);
    if (name == 0) break;
    dlls.push_back(pe.RvaString(name));
  }
  return dlls;
}

// Windows ignores case in DLL names, so they are compared in lower case. The lambda takes an
// unsigned char because std::tolower is undefined for negative values, which a plain char above
// 0x7F may be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Each imported DLL (in lower case) with the functions taken from it, by name
// or as "#ordinal".
std::map<std::string, std::vector<std::string>> ReadImportedFunctions(const CPeFile& pe) {
  std::map<std::string, std::vector<std::string>> imports;
  const uint32_t directory = pe.DirectoryRva(1);
  for (uint32_t descriptor = directory; directory != 0; descriptor += 20) {
    const uint32_t name = pe.RvaU32(descriptor + 12);
    if (name == 0) break;
    // Taken by reference, so two descriptors for one DLL, even spelled in different case, add to
    // the same list. A DLL from which nothing is taken still gets an entry, which the XP test
    // reports as an empty list.
    std::vector<std::string>& functions = imports[Lower(pe.RvaString(name))];
    // The lookup table, at 0, is preferred. Some linkers leave it out, and then the address table,
    // at 16, holds the same entries in the file until the loader overwrites them in memory.
    const uint32_t lookup =
        pe.RvaU32(descriptor) != 0 ? pe.RvaU32(descriptor) : pe.RvaU32(descriptor + 16);
    // A zero entry ends the table. The limit stops a table without an end, and counts the DLL's
    // whole list, not just this descriptor's share.
    for (uint32_t entry = lookup; pe.RvaU32(entry) != 0 && functions.size() < 10000; entry += 4) {
      const uint32_t thunk = pe.RvaU32(entry);
      // The top bit marks an import by ordinal, kept in the low 16 bits: 0x80000011 becomes "#17".
      // Otherwise the entry is the RVA of a 16-bit hint followed by the name, so the name starts 2
      // bytes on.
      functions.push_back(thunk & 0x80000000u ? "#" + std::to_string(thunk & 0xFFFF)
                                              : pe.RvaString(thunk + 2));
    }
  }
  return imports;
}

// Functions that Windows XP SP3 has, of the system DLLs the module may use: what
// the module imports, and what it may well come to (files, paths, environment,
// time). A function absent here is refused until someone has made sure that XP
// has it; a table of later functions could never be complete.
const std::map<std::string, std::set<std::string>>& WindowsXpFunctions() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. Keys must be in lower case, as ReadImportedFunctions writes them; function names
  // are case-sensitive. No entry has the form "#ordinal", so an import by ordinal fails the test
  // too.
  static const std::map<std::string, std::set<std::string>> table = {
      {"kernel32.dll",
       {"CloseHandle",
        "CompareStringA",
        "CreateDirectoryA",
        "CreateEventA",
        "CreateFileA",
        "CreateFileW",
        "CreateSemaphoreA",
        "CreateSemaphoreW",
        "CreateThread",
        "DeleteCriticalSection",
        "DeleteFileA",
        "DeleteFileW",
        "DuplicateHandle",
        "EnterCriticalSection",
        "ExitProcess",
        "FindClose",
        "FindFirstFileA",
        "FindNextFileA",
        "FlushFileBuffers",
        "FormatMessageA",
        "FreeLibrary",
        "GetACP",
        "GetCommandLineA",
        "GetCurrentDirectoryA",
        "GetCurrentDirectoryW",
        "GetCurrentProcess",
        "GetCurrentProcessId",
        "GetCurrentThread",
        "GetCurrentThreadId",
        "GetDriveTypeA",
        "GetEnvironmentVariableA",
        "GetEnvironmentVariableW",
        "GetFileAttributesA",
        "GetFileAttributesW",
        "GetFileSize",
        "GetFileSizeEx",
        "GetFileType",
        "GetFullPathNameA",
        "GetFullPathNameW",
        "GetLastError",
        "GetLocalTime",
        "GetModuleFileNameA",
        "GetModuleFileNameW",
        "GetModuleHandleA",
        "GetModuleHandleW",
        "GetOEMCP",
        "GetPrivateProfileIntA",
        "GetPrivateProfileStringA",
        "GetProcAddress",
        "GetProcessHeap",
        "GetProfileIntA",
        "GetProfileStringA",
        "GetStartupInfoA",
        "GetStdHandle",
        "GetSystemInfo",
        "GetSystemTime",
        "GetSystemTimeAsFileTime",
        "GetTempFileNameA",
        "GetTempPathA",
        "GetTempPathW",
        "GetTickCount",
        "GetVersion",
        "GetVersionExA",
        "GetWindowsDirectoryA",
        "GlobalAlloc",
        "GlobalFree",
        "GlobalLock",
        "GlobalReAlloc",
        "GlobalSize",
        "GlobalUnlock",
        "HeapAlloc",
        "HeapFree",
        "HeapReAlloc",
        "HeapSize",
        "InitializeCriticalSection",
        "InterlockedCompareExchange",
        "InterlockedDecrement",
        "InterlockedExchange",
        "InterlockedIncrement",
        "IsDBCSLeadByte",
        "IsDBCSLeadByteEx",
        "LeaveCriticalSection",
        "LoadLibraryA",
        "LoadLibraryExA",
        "LoadLibraryExW",
        "LoadLibraryW",
        "LocalAlloc",
        "LocalFree",
        "MoveFileA",
        "MoveFileExA",
        "MultiByteToWideChar",
        "OutputDebugStringA",
        "QueryPerformanceCounter",
        "QueryPerformanceFrequency",
        "RaiseException",
        "ReadFile",
        "ReleaseSemaphore",
        "RemoveDirectoryA",
        "SetCurrentDirectoryA",
        "SetEndOfFile",
        "SetEvent",
        "SetFilePointer",
        "SetFilePointerEx",
        "SetLastError",
        "SetUnhandledExceptionFilter",
        "Sleep",
        "TerminateProcess",
        "TlsAlloc",
        "TlsFree",
        "TlsGetValue",
        "TlsSetValue",
        "UnhandledExceptionFilter",
        "VirtualAlloc",
        "VirtualFree",
        "VirtualProtect",
        "VirtualQuery",
        "WaitForMultipleObjects",
        "WaitForSingleObject",
        "WideCharToMultiByte",
        "WriteFile",
        "WritePrivateProfileStringA",
        "_lclose",
        "_lcreat",
        "_llseek",
        "_lopen",
        "_lread",
        "_lwrite",
        "lstrcpynA",
        "lstrlenA"}},
      {"user32.dll", {"BeginPaint",       "CallWindowProcA",    "CharLowerBuffA",
                      "CharUpperBuffA",   "CheckDlgButton",     "DefWindowProcA",
                      "DialogBoxParamA",  "DrawTextA",          "EnableWindow",
                      "EndDialog",        "EndPaint",           "FillRect",
                      "FrameRect",        "GetClientRect",      "GetDC",
                      "GetDlgCtrlID",     "GetDlgItem",         "GetDlgItemTextA",
                      "GetParent",        "GetSysColor",        "GetSysColorBrush",
                      "GetSystemMetrics", "GetWindow",          "GetWindowLongA",
                      "GetWindowRect",    "GetWindowTextA",     "GetWindowTextLengthA",
                      "InvalidateRect",   "IsDlgButtonChecked", "IsIconic",
                      "IsWindowVisible",  "LoadStringA",        "MapWindowPoints",
                      "MessageBoxA",      "MonitorFromWindow",  "GetMonitorInfoA",
                      "MoveWindow",       "ReleaseDC",          "SendDlgItemMessageA",
                      "SendMessageA",     "SetDlgItemTextA",    "SetFocus",
                      "SetRect",          "SetWindowLongA",     "SetWindowPos",
                      "SetWindowTextA",   "ShowWindow",         "SystemParametersInfoA",
                      "WinHelpA",         "wsprintfA"}},
      {"gdi32.dll",
       {"CreateFontIndirectA", "CreateICA", "CreatePalette", "CreatePen", "CreateSolidBrush",
        "DeleteDC", "DeleteObject", "ExtTextOutA", "GetDeviceCaps", "GetNearestPaletteIndex",
        "GetPaletteEntries", "GetStockObject", "GetTextExtentPoint32A", "Rectangle", "SelectObject",
        "SetBkColor", "SetBkMode", "SetTextColor"}},
      {"comdlg32.dll", {"ChooseColorA", "CommDlgExtendedError"}},
      {"msvcrt.dll", {"__getmainargs",  "__initenv",
                      "__lconv_init",   "__mb_cur_max",
                      "__set_app_type", "__setusermatherr",
                      "_amsg_exit",     "_beginthreadex",
                      "_cexit",         "_close",
                      "_endthreadex",   "_errno",
                      "_fdopen",        "_fileno",
                      "_fmode",         "_fstat",
                      "_fstati64",      "_get_osfhandle",
                      "_initterm",      "_iob",
                      "_isatty",        "_lock",
                      "_lseek",         "_lseeki64",
                      "_mbsrchr",       "_onexit",
                      "_open",          "_open_osfhandle",
                      "_read",          "_setjmp",
                      "_setjmp3",       "_setmode",
                      "_snprintf",      "_strdup",
                      "_stricmp",       "_strnicmp",
                      "_tempnam",       "_unlink",
                      "_unlock",        "_vsnprintf",
                      "_wfopen",        "_write",
                      "abort",          "atexit",
                      "atof",           "atoi",
                      "calloc",         "exit",
                      "fclose",         "ferror",
                      "fflush",         "fgetc",
                      "fopen",          "fprintf",
                      "fputc",          "fputs",
                      "fread",          "free",
                      "fseek",          "ftell",
                      "fwrite",         "getenv",
                      "gmtime",         "isalpha",
                      "isdigit",        "isspace",
                      "localeconv",     "localtime",
                      "longjmp",        "malloc",
                      "memchr",         "memcmp",
                      "memcpy",         "memmove",
                      "memset",         "printf",
                      "qsort",          "realloc",
                      "remove",         "rename",
                      "setlocale",      "signal",
                      "sprintf",        "strchr",
                      "strcmp",         "strcoll",
                      "strcpy",         "strerror",
                      "strftime",       "strlen",
                      "strncmp",        "strncpy",
                      "strrchr",        "strstr",
                      "strtol",         "strtoul",
                      "strxfrm",        "time",
                      "tolower",        "toupper",
                      "vfprintf",       "wcscpy",
                      "wcslen",         "wcsrchr"}},
  };
  return table;
}

TEST(PeImageTest, ModuleImportsOnlyWhatWindowsXpHas) {
  CPeFile pe(FIO_MODULE_PATH);
  ASSERT_TRUE(pe.IsValid());
  const auto imports = ReadImportedFunctions(pe);
  ASSERT_FALSE(imports.empty());
  const auto& xp = WindowsXpFunctions();
  for (const auto& [dll, functions] : imports) {
    const auto known = xp.find(dll);
    // An assertion, because known is dereferenced below. This list of DLLs is stricter than the
    // one in ModuleAndHostImportOnlySystemDlls: advapi32.dll passes there but has no entry here,
    // so a module that begins to use it needs one.
    ASSERT_NE(known, xp.end()) << dll;
    EXPECT_FALSE(functions.empty()) << dll;
    for (const std::string& function : functions) {
      // An expectation, not an assertion, so one run names every function of the DLL that is
      // missing from the table.
      EXPECT_EQ(known->second.count(function), 1u) << dll << " " << function;
    }
  }
}

// The header claims the version the module runs on: XP (5.1) and later.
TEST(PeImageTest, ModuleHeaderClaimsWindowsXp) {
  CPeFile pe(FIO_MODULE_PATH);
  ASSERT_TRUE(pe.IsValid());
  const struct {
    const char* field;
    uint32_t offset;
    uint16_t value;
  } cases[] = {{"MajorOperatingSystemVersion", 40, 5},
               {"MinorOperatingSystemVersion", 42, 1},
               {"MajorSubsystemVersion", 48, 5},
               {"MinorSubsystemVersion", 50, 1}};
  // The values must match exactly: a header that claims 6.0 fails just as one that claims 5.0
  // does.
  for (const auto& c : cases) EXPECT_EQ(pe.OptionalU16(c.offset), c.value) << c.field;
}

TEST(PeImageTest, ModuleExportsTheFourteenNamesAtTheirOrdinals) {
  CPeFile pe(FIO_MODULE_PATH);
  ASSERT_TRUE(pe.IsValid());
  EXPECT_EQ(pe.Machine(), 0x14C);  // 32-bit x86
  const ExportTable table = ReadExports(pe);
  EXPECT_EQ(table.moduleName, "PNG32.fio");
  EXPECT_EQ(table.ordinalBase, 2u);

  // Listed by ordinal for the reader; the copy sorted below is what gets compared.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"tfDLLGetFileFmtNum", 2},      {"_tfDLLEscape@24", 3},         {"tfDLLGetFormatInfo", 11},
      {"tfDLLGetFileData", 12},       {"tfDLLShowDlgFormatInfo", 13}, {"tfDLLShowDlgFileData", 14},
      {"tfDLLShowDlgSaveOption", 15}, {"tfDLLFileRead", 16},          {"tfDLLFileWrite", 17},
      {"tfDLLShowDlgOpenOption", 18}, {"tfDLLFileReadVector", 19},    {"tfDLLFileWriteVector", 20},
      {"tfDLLGetOffsetTable", 21},    {"tfDLLGetPreviewImage", 22},
  };
  // The loader finds names by binary search, so the table is sorted by name.
  std::vector<std::pair<std::string, uint32_t>> sorted = expected;
  // Pairs sort by name first, byte by byte, so "_tfDLLEscape@24" leads: '_' is 0x5F and 't' is
  // 0x74. Comparing the whole vectors checks names, ordinals and table order at once, and an extra
  // export fails as well.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(table.names, sorted);

  // The loop below indexes up to 20, so a wrong size has to end the test here.
  ASSERT_EQ(table.functionRvas.size(), 21u);  // ordinals 2 to 22
  for (uint32_t ordinal = 2; ordinal <= 22; ++ordinal) {
    // Ordinals 4 to 10 have no function. These 7 gaps and the 14 names make up the 21 slots.
    const bool unused = ordinal >= 4 && ordinal <= 10;
    // Checks both directions: a gap must have RVA 0, and a used ordinal must not.
    EXPECT_EQ(table.functionRvas[ordinal - 2] == 0, unused) << "ordinal " << ordinal;
  }
}

TEST(PeImageTest, ModuleAndHostImportOnlySystemDlls) {
  // In lower case, to match what Lower returns. A DLL added here is allowed for the host as well
  // as for the module.
  const char* const systemDlls[] = {"kernel32.dll", "user32.dll",   "gdi32.dll",
                                    "comdlg32.dll", "advapi32.dll", "msvcrt.dll"};
  for (const char* path : {FIO_MODULE_PATH, FIOHOST_PATH}) {
    // Adds the path to each failure message, since the same checks run for both files.
    SCOPED_TRACE(path);
    CPeFile pe(path);
    ASSERT_TRUE(pe.IsValid());
    const std::vector<std::string> dlls = ReadImportedDlls(pe);
    EXPECT_FALSE(dlls.empty());
    for (const std::string& imported : dlls) {
      const std::string dll = Lower(imported);
      EXPECT_NE(std::find(std::begin(systemDlls), std::end(systemDlls), dll), std::end(systemDlls))
          << dll;
    }
  }
}

// Two builds of one commit are alike only without the link time in the header
// and without the folders they were built in.
TEST(PeImageTest, ModuleAndHostCarryNoTimeStampNorBuildFolder) {
  for (const char* path : {FIO_MODULE_PATH, FIOHOST_PATH}) {
    SCOPED_TRACE(path);
    CPeFile pe(path);
    ASSERT_TRUE(pe.IsValid());
    EXPECT_EQ(pe.TimeDateStamp(), 0u);
    // The folders are looked for exactly as the two macros spell them.
    EXPECT_FALSE(pe.Contains(FIO_SOURCE_DIR));
    EXPECT_FALSE(pe.Contains(FIO_BINARY_DIR));
  }
}

// Reads one string from the version block's table for language 0409 (US English) and code page
// 04E4 (1252). The resource must keep that table, or every lookup gives "<absent>", which then
// shows up in the failed comparison.
std::string VersionString(const std::vector<BYTE>& info, const char* name) {
  const std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return "<absent>";
  }
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(PeImageTest, ModuleCarriesItsVersionResource) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(FIO_MODULE_PATH, &ignored);
  // A size of 0 means that the file has no version resource or could not be read.
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(FIO_MODULE_PATH, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The query "\\" gives the fixed part of the block. fixed points into info and owns nothing, so
  // info must outlive it.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"FileDescription", "PNG File I/O"},
               {"FileVersion", "3.0.0.0"},
               {"InternalName", "T32PNG"},
               {"OriginalFilename", "T32PNG.FIO"}};
  for (const auto& c : cases) EXPECT_EQ(VersionString(info, c.name), c.value) << c.name;
}

}  // namespace
