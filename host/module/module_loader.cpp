/*
 * Loads the format module and calls its exports through typed methods. The constructor checks that
 * the file exists, loads it and resolves every export into m_exports, throwing at the first step
 * that fails, so a constructed object has all its slots filled. The calling methods then pick a
 * slot, cast it to the declared type of that export and convert memory handles to and from the
 * form the exports use.
 */
#include "host/module/module_loader.h"

#include <filesystem>

#include "host/host_failure.h"
#include "host/files/host_paths.h"
#include "records/host_records.h"

// The order must match ExportSlot, since the slot number is the index here: slot 7, kFileRead, is
// "tfDLLFileRead". Two names swapped would still compile and load, but calls would go to the wrong
// function with the wrong arguments.
const char* const kExportNames[kExportCount] = {
    "tfDLLGetFileFmtNum",     "tfDLLGetFormatInfo",   "tfDLLGetFileData",
    "tfDLLShowDlgFormatInfo", "tfDLLShowDlgFileData", "tfDLLShowDlgOpenOption",
    "tfDLLShowDlgSaveOption", "tfDLLFileRead",        "tfDLLFileWrite",
    "tfDLLFileReadVector",    "tfDLLFileWriteVector", "tfDLLGetOffsetTable",
    "tfDLLGetPreviewImage",   FIO_ESCAPE_EXPORT_NAME,
};

namespace {

constexpr const char* kModuleFileName = "PNG32.fio";

// A bare file name would send the loader through its search path; the user
// means the file in the current directory.
std::filesystem::path LoadablePath(const std::string& path) {
  // "PNG32.fio" becomes "./PNG32.fio", while "lib/PNG32.fio" is kept as given.
  std::filesystem::path p = HostPath(path);
  return p.has_parent_path() ? p : std::filesystem::path(".") / p;
}

HMODULE LoadModule(const std::string& path) {
#ifdef _WIN32
  return LoadLibraryW(LoadablePath(path).c_str());
#else
  return LoadLibraryA(LoadablePath(path).c_str());
#endif
}

}  // namespace

CFioModule::CFioModule(const std::string& path) : m_path(path) {
  std::error_code error;
  // With the error code, a path that cannot be examined counts as missing instead of throwing a
  // filesystem exception.
  if (!std::filesystem::exists(HostPath(path), error)) {
    ThrowUnusable(path, "no such module file; name the module with --module PATH");
  }
  // Held by a member, so its destructor still runs when a missing export throws out of the
  // constructor below.
  m_module = COwnedModule(LoadModule(path));
  if (!m_module.IsValid()) {
    ThrowUnusable(path,
                  "cannot load it as a module: not one built for this system, "
                  "or a library it needs is missing");
  }
  // Slots without a calling method are required too: a library lacking one of them is not taken
  // for a format module.
  for (int slot = 0; slot < kExportCount; ++slot) {
    m_exports[slot] = GetProcAddress(m_module.Get(), kExportNames[slot]);
    if (m_exports[slot] == nullptr) {
      ThrowUnusable(path,
                    std::string("not a format module: it has no export ") + kExportNames[slot]);
    }
  }
}

// Goes through void(*)(), the one function pointer type that converts to any
// other without a warning.
template <class Function>
Function CFioModule::Export(ExportSlot slot) const {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(m_exports[slot]));
}

int32_t CFioModule::GetFileFmtNum() const {
  // decltype only borrows the declared type; the function called is the one found in the loaded
  // module.
  return Export<decltype(&tfDLLGetFileFmtNum)>(kGetFileFmtNum)();
}

HGLOBAL CFioModule::GetFormatInfo() const {
  return GlobalFromValue(Export<decltype(&tfDLLGetFormatInfo)>(kGetFormatInfo)());
}

HGLOBAL CFioModule::GetFileData(HFILE file) const {
  return GlobalFromValue(Export<decltype(&tfDLLGetFileData)>(kGetFileData)(file, 0, 0, 0));
}

int32_t CFioModule::FileRead(HFILE file, HGLOBAL record, HostTransferContext* context,
                             ReadRowCallback readRowProc) const {
  return Export<decltype(&tfDLLFileRead)>(kFileRead)(file, 0, ValueFromGlobal(record), context,
                                                     readRowProc, 0);
}

int32_t CFioModule::FileWrite(HFILE file, HGLOBAL record, HostTransferContext* context,
                              WriteRowCallback writeRowProc) const {
  return Export<decltype(&tfDLLFileWrite)>(kFileWrite)(file, ValueFromGlobal(record), context,
                                                       writeRowProc);
}

int32_t CFioModule::ShowDlgFileData(HGLOBAL record, int32_t enablePrev, int32_t enableNext) const {
  return Export<decltype(&tfDLLShowDlgFileData)>(kShowDlgFileData)(0, 0, ValueFromGlobal(record), 0,
                                                                   enablePrev, enableNext);
}

// The record argument is locked and unlocked by the module but not read, so
// the host passes a block of its own.
int32_t CFioModule::ShowDlgSaveOption() const {
  // GHND asks for a zeroed, movable block; the owner keeps it until the dialog has returned.
  COwnedGlobal record(GlobalAlloc(GHND, FileData::kSize));
  return Export<decltype(&tfDLLShowDlgSaveOption)>(kShowDlgSaveOption)(
      0, 0, ValueFromGlobal(record.Get()), 0, 0);
}

std::string DefaultModulePath() {
  // The module is sought beside the program, so the current directory plays no part.
  const std::string self = ProgramPath();
  if (self.empty()) {
    ThrowUsage(
        "cannot find fiohost's own path, where the module lies; name the module with --module "
        "PATH");
  }
  return HostPathText(HostPath(self).parent_path() / kModuleFileName);
}
