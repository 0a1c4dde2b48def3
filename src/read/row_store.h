// The rows of an interlaced image between passes: up to MaxRowSlots rows in
// memory, the rest of a taller image in a temporary file "PNG$...".
#pragma once

#include <cstdint>

#include "framework/heap_buffer.h"
#include "platform/win32.h"

class CRowStore {
 public:
  static constexpr int32_t MaxRowSlots = 512;

  CRowStore() = default;
  // Frees the slots; closes and deletes the temporary file. Rows still in
  // slots are not written back.
  ~CRowStore();
  CRowStore(const CRowStore&) = delete;
  CRowStore& operator=(const CRowStore&) = delete;

  // Makes min(rowCount, MaxRowSlots) slots and, for a taller image, a temporary
  // file of rowCount x rowBytes bytes. 1 when ready, 0 when it failed or
  // when the slots would not fit in the 32-bit module's 2 GiB.
  int Init(int32_t rowCount, int32_t rowBytes);

  // Makes row present in a slot and returns its buffer, valid until the next
  // GetRow. With fresh the caller overwrites the whole row, so nothing is
  // loaded. A CFileException when the temporary file cannot be used.
  BYTE* GetRow(int32_t row, bool fresh);
  // Ends the use of row's buffer; modified marks the row as changed.
  void ReleaseRow(int32_t row, bool modified);

  // The temporary file's name, empty when the store has none.
  const char* BackingFileName() const { return m_backingFileName; }

 private:
  struct CRowSlot {
    int32_t rowIndex = -1;
    bool modified = false;
    CHeapBuffer buffer;
  };

  bool CreateSlots(int32_t slotCount);
  bool CreateBackingFile();
  CRowSlot& FindSlot(int32_t row);
  void SeekToRow(int32_t row);
  void WriteRowToFile(const CRowSlot& slot);
  void ReadRowFromFile(int32_t row, CRowSlot& slot);

  int32_t m_rowCount = 0;
  int32_t m_rowBytes = 0;
  int32_t m_slotCount = 0;
  CRowSlot m_slots[MaxRowSlots];
  bool m_backingFileOpen = false;
  HANDLE m_backingFile = INVALID_HANDLE_VALUE;
  char m_backingFileName[MAX_PATH] = {};
};
