// Inspecting crafted files and the PngSuite through GetPngFileData, with the
// record and its palette released by the test as the host would.
#pragma once

#include <string>

#include "read/file_inspection.h"
#include "records/host_records.h"
#include "records/host_types.h"
#include "support/host_file.h"
#include "support/png_builder.h"

// The record of one inspection, freed with its palette when the test is done.
class CReturnedRecord {
 public:
  explicit CReturnedRecord(HGLOBAL record)
      : m_record(record), m_data(record ? GlobalLock(record) : nullptr) {}
  ~CReturnedRecord() {
    if (m_record == nullptr) return;
    if (Palette() != nullptr) DeleteObject(Palette());
    GlobalUnlock(m_record);
    GlobalFree(m_record);
  }
  CReturnedRecord(const CReturnedRecord&) = delete;
  CReturnedRecord& operator=(const CReturnedRecord&) = delete;

  bool Exists() const { return m_record != nullptr && m_data != nullptr; }
  HGLOBAL Handle() const { return m_record; }
  CRecordView View() const { return CRecordView(m_data, m_data ? GlobalSize(m_record) : 0); }
  template <class F>
  typename F::Value Get() const {
    return View().Get<F>();
  }
  // A text field read up to its full width, so that a missing terminator shows.
  template <class F>
  std::string Text() const {
    char text[F::width + 1];
    View().GetText<F>(text, sizeof text);
    return text;
  }
  HPALETTE Palette() const { return PaletteFromValue(View().Get<FileData::Palette>()); }

 private:
  HGLOBAL m_record;
  void* m_data;
};

// Inspects a file as the host would, with the handle at its first byte; also
// reports where the handle was left.
inline HGLOBAL InspectPath(const std::string& path, LONG* endPosition = nullptr) {
  CHostFile host(path);
  if (!host.IsOpen()) return nullptr;
  HGLOBAL record = GetPngFileData(host.Get());
  if (endPosition != nullptr) *endPosition = host.Position();
  return record;
}

inline HGLOBAL InspectBytes(const PngBytes& bytes) {
  CTempPngFile file(bytes);
  return InspectPath(file.Path());
}
