// The format module, loaded the way the host application loads it: by its
// file name, with every one of its fourteen exports looked up by name.
#pragma once

#include <string>

#include "frame/exports.h"
#include "host/files/owned_handles.h"

enum ExportSlot {
  kGetFileFmtNum,
  kGetFormatInfo,
  kGetFileData,
  kShowDlgFormatInfo,
  kShowDlgFileData,
  kShowDlgOpenOption,
  kShowDlgSaveOption,
  kFileRead,
  kFileWrite,
  kFileReadVector,
  kFileWriteVector,
  kGetOffsetTable,
  kGetPreviewImage,
  kEscape,
  kExportCount,
};

extern const char* const kExportNames[kExportCount];

class CFioModule {
 public:
  // Throws an unusable-input failure naming the module when it cannot be
  // loaded or lacks an export.
  explicit CFioModule(const std::string& path);

  const std::string& Path() const { return m_path; }

  int32_t GetFileFmtNum() const;
  HGLOBAL GetFormatInfo() const;
  HGLOBAL GetFileData(HFILE file) const;
  int32_t FileRead(HFILE file, HGLOBAL record, HostTransferContext* context,
                   ReadRowCallback readRowProc) const;
  int32_t FileWrite(HFILE file, HGLOBAL record, HostTransferContext* context,
                    WriteRowCallback writeRowProc) const;
  // The dialogs, without an owner window.
  int32_t ShowDlgFileData(HGLOBAL record, int32_t enablePrev, int32_t enableNext) const;
  int32_t ShowDlgSaveOption() const;

 private:
  template <class Function>
  Function Export(ExportSlot slot) const;

  std::string m_path;
  COwnedModule m_module;
  FARPROC m_exports[kExportCount] = {};
};

// The PNG32.fio beside the running fiohost.
std::string DefaultModulePath();
