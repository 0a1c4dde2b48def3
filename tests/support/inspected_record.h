// The FileDataRecord that inspection returned for a host's file (directly or
// through the module's export), freed with its palette when the object goes.
#pragma once

#include "platform/win32.h"
#include "read/file_inspection.h"
#include "records/host_records.h"
#include "records/host_types.h"

class CInspectedRecord {
 public:
  explicit CInspectedRecord(HFILE file) : m_record(GetPngFileData(file)) {}
  explicit CInspectedRecord(HGLOBAL record) : m_record(record) {}
  ~CInspectedRecord() {
    if (m_record == nullptr) return;
    if (uint32_t palette = Field<FileData::Palette>()) DeleteObject(PaletteFromValue(palette));
    GlobalFree(m_record);
  }
  CInspectedRecord(const CInspectedRecord&) = delete;
  CInspectedRecord& operator=(const CInspectedRecord&) = delete;

  HGLOBAL Get() const { return m_record; }
  HGLOBAL Handle() const { return m_record; }
  template <class F>
  typename F::Value Field() const {
    CLockedBlock locked(m_record);
    return locked.View().Get<F>();
  }

 private:
  HGLOBAL m_record;
};
