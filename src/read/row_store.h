// The rows of an interlaced image between passes: up to MaxRowSlots rows in
// memory, the rest of a taller image in a temporary file "PNG$...", which only
// the store's handle reaches and which goes when the handle closes. In a taller
// image the rows that take turns in slot 0 are used in place in a window of
// consecutive rows, which moves over the file in large transfers: a pass over
// the image costs the file a few reads and writes per megabyte, and no row is
// copied in memory on its way.
#pragma once

#include <cstdint>

#include "framework/heap_buffer.h"
#include "platform/win32.h"

class CRowStore {
 public:
  static constexpr int32_t MaxRowSlots = 512;

  CRowStore() = default;
  // Frees the slots; closes the temporary file, which deletes it. Rows still
  // in slots are not written back.
  ~CRowStore();
  CRowStore(const CRowStore&) = delete;
  CRowStore& operator=(const CRowStore&) = delete;

  // The bytes that a store of rowCount rows of rowBytes holds in memory: its
  // slots, or for a taller image slots 1 and above and the window that serves
  // as slot 0; UINT64_MAX when the count does not fit.
  static uint64_t MemoryFor(uint64_t rowCount, uint64_t rowBytes);

  // Makes min(rowCount, MaxRowSlots) slots and, for a taller image, a temporary
  // file of rowCount x rowBytes bytes. 1 when ready, 0 when it failed or when
  // its memory would exceed the row memory budget (nothing is allocated then).
  int Init(int32_t rowCount, int32_t rowBytes);

  // Makes row present in a slot and returns its buffer, valid until the next
  // GetRow. With fresh the caller overwrites the whole row, so nothing is
  // loaded. A CFileException when the temporary file cannot be used.
  BYTE* GetRow(int32_t row, bool fresh);
  // Ends the use of row's buffer; modified marks the row as changed. A
  // CFileException when changed rows had to go to the file first and could not.
  void ReleaseRow(int32_t row, bool modified);

  // The name under which the temporary file was created, empty when the store
  // has none. On POSIX the name is gone as soon as the file is made.
  const char* BackingFileName() const { return m_backingFileName; }
  // The system's error that made Init or a file transfer fail (ERROR_DISK_FULL
  // when the file could not grow); NO_ERROR while nothing failed.
  DWORD Failure() const { return m_failure; }

 private:
  struct CRowSlot {
    int32_t rowIndex = -1;
    CHeapBuffer buffer;
  };

  // Consecutive rows in one buffer that begins with row bufferRow: rows
  // bufferRow to endRow - 1 are valid, and rows dirtyFirst to dirtyEnd - 1,
  // all of them marked, are newer than the file.
  struct CRowWindow {
    int32_t bufferRow = 0;
    int32_t endRow = 0;
    int32_t dirtyFirst = 0;
    int32_t dirtyEnd = 0;
    CHeapBuffer bytes;

    bool Holds(int32_t row) const { return row >= bufferRow && row < endRow; }
    bool IsDirty() const { return dirtyEnd > dirtyFirst; }
  };

  // Bytes of the window; it holds as many whole rows as fit, at least one.
  static constexpr int32_t WindowBudgetBytes = 1024 * 1024;
  // Open-addressing table of the rows in slots 1 and above.
  static constexpr int32_t SlotTableSize = 2 * MaxRowSlots;

  static uint32_t SlotTableIndex(int32_t row);
  // The rows of the window: at most WindowBudgetBytes of them, at least one.
  static uint64_t WindowCapacity(uint64_t rowBytes);

  int Fail(DWORD error);
  [[noreturn]] void FailFileAccess(int cause, DWORD error);
  void RequireFile();
  bool HasWindow() const { return m_windowCapacity > 0; }
  bool CreateSlots(int32_t slotCount);
  bool CreateRowWindow();
  bool CreateBackingFile();
  CRowSlot& FindSlot(int32_t row);
  void NoteFilledSlot(int32_t slotIndex);
  BYTE* GetWindowRow(int32_t row, bool fresh);
  void MoveWindowTo(int32_t row);
  void MarkWindowRow(int32_t row);
  void FlushWindow();
  int32_t WindowEndRow() const;
  BYTE* RowInWindow(int32_t row) const;
  void WriteRowsToFile(int32_t firstRow, int32_t rowCount, const BYTE* bytes);
  void ReadRowsFromFile(int32_t firstRow, int32_t rowCount, BYTE* bytes);
  void CheckFileLength();
  void SeekToRow(int32_t row);

  int32_t m_rowCount = 0;
  int32_t m_rowBytes = 0;
  int32_t m_slotCount = 0;
  int32_t m_filledSlots = 0;
  CRowSlot m_slots[MaxRowSlots];
  // Slot index by row hash, -1 where free; slot 0 changes rows and is not in it.
  int16_t m_slotTable[SlotTableSize];
  // Rows of the window; 0 when the image fits the slots and there is none.
  int32_t m_windowCapacity = 0;
  // Slot 0 of a taller image: the rows that take turns in it, in place.
  CRowWindow m_window;
  HANDLE m_backingFile = INVALID_HANDLE_VALUE;
  // rowCount x rowBytes: the file's length from Init on.
  uint64_t m_fileBytes = 0;
  char m_backingFileName[MAX_PATH] = {};
  DWORD m_failure = NO_ERROR;
};
