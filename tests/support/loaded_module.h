// PNG32.fio loaded as the host loads it, with its exports looked up by name.
#pragma once

#include <stdexcept>
#include <string>

#include "frame/exports.h"
#include "platform/win32.h"

// Resolves its six exports during construction, so a library or export that cannot be found throws
// before a test could call through a null pointer. The function pointers may be used only while
// the object lives, because the destructor frees the library.
class CLoadedModule {
 public:
  explicit CLoadedModule(const char* path = FIO_MODULE_PATH) : m_module(LoadLibraryA(path)) {
    if (m_module == nullptr) throw std::runtime_error(std::string("cannot load ") + path);
    getFileData = Find<decltype(&tfDLLGetFileData)>("tfDLLGetFileData");
    fileRead = Find<decltype(&tfDLLFileRead)>("tfDLLFileRead");
    fileWrite = Find<decltype(&tfDLLFileWrite)>("tfDLLFileWrite");
    // This export's name comes from a macro, while the others are looked up by literal names.
    escape = Find<decltype(&tfDLLEscape)>(FIO_ESCAPE_EXPORT_NAME);
    showDlgFileData = Find<decltype(&tfDLLShowDlgFileData)>("tfDLLShowDlgFileData");
    showDlgSaveOption = Find<decltype(&tfDLLShowDlgSaveOption)>("tfDLLShowDlgSaveOption");
  }
  ~CLoadedModule() { FreeLibrary(m_module); }
  CLoadedModule(const CLoadedModule&) = delete;
  CLoadedModule& operator=(const CLoadedModule&) = delete;

  // The pointer types follow the declarations in exports.h, so a changed signature there carries
  // over to the callers.
  decltype(&tfDLLGetFileData) getFileData;
  decltype(&tfDLLFileRead) fileRead;
  decltype(&tfDLLFileWrite) fileWrite;
  decltype(&tfDLLEscape) escape;
  decltype(&tfDLLShowDlgFileData) showDlgFileData;
  decltype(&tfDLLShowDlgSaveOption) showDlgSaveOption;

 private:
  template <class F>
  F Find(const char* name) {
    // Going through void (*)() avoids compiler warnings about casting between unrelated function
    // types; calls are made through F.
    F f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    if (f == nullptr) throw std::runtime_error(std::string("no export ") + name);
    return f;
  }

  HMODULE m_module;
};
