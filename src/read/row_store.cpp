#include "read/row_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "platform/temp_file.h"
#include "read/row_budget.h"

namespace {

bool MoveFilePointer(HANDLE file, uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low =
      SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

}  // namespace

// Closing the file deletes it, on every target.
CRowStore::~CRowStore() {
  if (m_backingFile != INVALID_HANDLE_VALUE) CloseHandle(m_backingFile);
}

uint64_t CRowStore::WindowCapacity(uint64_t rowBytes) {
  return rowBytes < WindowBudgetBytes ? WindowBudgetBytes / rowBytes : 1;
}

uint64_t CRowStore::MemoryFor(uint64_t rowCount, uint64_t rowBytes) {
  uint64_t bytes = 0;
  if (rowCount <= MaxRowSlots) {
    return CheckedMultiply(rowCount, rowBytes, &bytes) ? bytes : UINT64_MAX;
  }
  // Slots 1 and above, and the window in slot 0's place.
  uint64_t window = 0;
  if (!CheckedMultiply(uint64_t{MaxRowSlots - 1}, rowBytes, &bytes) ||
      !CheckedMultiply(WindowCapacity(rowBytes), rowBytes, &window) ||
      !CheckedAdd(bytes, window, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

int CRowStore::Init(int32_t rowCount, int32_t rowBytes) {
  if (rowCount <= 0 || rowBytes <= 0 || m_slotCount != 0) return Fail(ERROR_INVALID_PARAMETER);
  // Refused before anything is allocated when it could never be held at once.
  if (!FitsRowMemory(MemoryFor(static_cast<uint64_t>(rowCount), static_cast<uint64_t>(rowBytes)))) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const int32_t slotCount = rowCount < MaxRowSlots ? rowCount : MaxRowSlots;
  m_rowCount = rowCount;
  m_rowBytes = rowBytes;
  std::fill(std::begin(m_slotTable), std::end(m_slotTable), int16_t{-1});
  if (slotCount < m_rowCount && !CreateRowWindow()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!CreateSlots(slotCount)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (HasWindow() && !CreateBackingFile()) return Fail(GetLastError());
  return 1;
}

int CRowStore::Fail(DWORD error) {
  m_failure = error;
  return 0;
}

// Zeroed, the slots and the window, since the codec never writes the bits
// past a packed row's last pixel. With a window, slot 0 has no buffer.
bool CRowStore::CreateSlots(int32_t slotCount) {
  return TryCatchAll(
      [&] {
        for (int32_t i = HasWindow() ? 1 : 0; i < slotCount; ++i) {
          m_slots[i].buffer.Allocate(static_cast<SIZE_T>(m_rowBytes), true);
        }
        m_slotCount = slotCount;
        return true;
      },
      [] { return false; });
}

bool CRowStore::CreateRowWindow() {
  const auto capacity = static_cast<int32_t>(WindowCapacity(static_cast<uint64_t>(m_rowBytes)));
  return TryCatchAll(
      [&] {
        m_window.bytes.Allocate(static_cast<SIZE_T>(capacity) * static_cast<SIZE_T>(m_rowBytes),
                                true);
        m_windowCapacity = capacity;
        return true;
      },
      [] { return false; });
}

// Both factors are below 2^31, so the file's length fits in 63 bits.
bool CRowStore::CreateBackingFile() {
  m_backingFile = FioCreateTempFile("PNG$", m_backingFileName, sizeof m_backingFileName);
  if (m_backingFile == INVALID_HANDLE_VALUE) return false;
  m_fileBytes = static_cast<uint64_t>(m_rowCount) * static_cast<uint64_t>(m_rowBytes);
  return MoveFilePointer(m_backingFile, m_fileBytes) && SetEndOfFile(m_backingFile) != FALSE;
}

// Multiplicative hashing of a row index into the slot table's 2^10 entries.
uint32_t CRowStore::SlotTableIndex(int32_t row) {
  static_assert(SlotTableSize == 1 << 10);
  return (static_cast<uint32_t>(row) * 2654435761u) >> 22;
}

// The first slot that holds row or is empty; slot 0 when every slot holds
// another row. Slots fill in order and a row is in one slot at most, so the
// row's own slot, else the first empty one, else slot 0 is that slot.
CRowStore::CRowSlot& CRowStore::FindSlot(int32_t row) {
  if (m_filledSlots > 0 && m_slots[0].rowIndex == row) return m_slots[0];
  for (uint32_t h = SlotTableIndex(row); m_slotTable[h] != -1; h = (h + 1) % SlotTableSize) {
    if (m_slots[m_slotTable[h]].rowIndex == row) return m_slots[m_slotTable[h]];
  }
  return m_filledSlots < m_slotCount ? m_slots[m_filledSlots] : m_slots[0];
}

// Slots above 0 keep their first row for the life of the store.
void CRowStore::NoteFilledSlot(int32_t slotIndex) {
  ++m_filledSlots;
  if (slotIndex == 0) return;
  uint32_t h = SlotTableIndex(m_slots[slotIndex].rowIndex);
  while (m_slotTable[h] != -1) h = (h + 1) % SlotTableSize;
  m_slotTable[h] = static_cast<int16_t>(slotIndex);
}

BYTE* CRowStore::GetRow(int32_t row, bool fresh) {
  if (m_slotCount == 0 || row < 0 || row >= m_rowCount) {
    AfxThrowFileException(CFileException::generic);
  }
  CRowSlot& slot = FindSlot(row);
  const bool wasEmpty = slot.rowIndex == -1;
  const auto slotIndex = static_cast<int32_t>(&slot - m_slots);
  if (slotIndex == 0 && HasWindow()) {
    slot.rowIndex = row;
    if (wasEmpty) NoteFilledSlot(0);
    return GetWindowRow(row, fresh);
  }
  // A slot of its own is filled once and keeps its row, zeros until written.
  if (wasEmpty) {
    slot.rowIndex = row;
    NoteFilledSlot(slotIndex);
  }
  return slot.buffer.Data();
}

// Rows in slots of their own never leave them; only the window's rows go to the file.
void CRowStore::ReleaseRow(int32_t row, bool modified) {
  if (modified && HasWindow() && &FindSlot(row) == &m_slots[0]) MarkWindowRow(row);
}

// The row's place in the window. A row that follows the window's last row
// continues a scan in order: when it is not fresh, the rows after it up to the
// window's end come along in one read, so that a pass costs one read per
// window. Any other row is read alone. A row that does not fit after the
// window's rows moves the window to it.
BYTE* CRowStore::GetWindowRow(int32_t row, bool fresh) {
  CRowWindow& window = m_window;
  if (window.Holds(row)) return RowInWindow(row);
  const bool inOrder = row == window.endRow;
  if (!inOrder || row == WindowEndRow()) MoveWindowTo(row);
  int32_t count = 1;
  if (!fresh) {
    if (inOrder) count = WindowEndRow() - row;
    ReadRowsFromFile(row, count, RowInWindow(row));
  }
  window.endRow = row + count;
  return RowInWindow(row);
}

// The window's changed rows go to the file first; the window then starts at row.
void CRowStore::MoveWindowTo(int32_t row) {
  FlushWindow();
  m_window.bufferRow = m_window.endRow = row;
}

// The changed rows stay one stretch: a mark that does not join it sends the
// stretch to the file first.
void CRowStore::MarkWindowRow(int32_t row) {
  CRowWindow& window = m_window;
  if (!window.Holds(row)) return;
  if (window.IsDirty() && (row < window.dirtyFirst - 1 || row > window.dirtyEnd)) FlushWindow();
  if (!window.IsDirty()) window.dirtyFirst = window.dirtyEnd = row;
  window.dirtyFirst = std::min(window.dirtyFirst, row);
  window.dirtyEnd = std::max(window.dirtyEnd, row + 1);
}

void CRowStore::FlushWindow() {
  CRowWindow& window = m_window;
  if (!window.IsDirty()) return;
  const int32_t firstRow = window.dirtyFirst;
  const int32_t count = window.dirtyEnd - window.dirtyFirst;
  // Once tried, the rows count as written: after a failure the store is only destroyed.
  window.dirtyFirst = window.dirtyEnd = 0;
  WriteRowsToFile(firstRow, count, RowInWindow(firstRow));
}

// The row after the window's room: its capacity from bufferRow on, but not
// past the image. Counted in 64 bits, since a window of many small rows can
// reach beyond the largest row number.
int32_t CRowStore::WindowEndRow() const {
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{m_window.bufferRow} + m_windowCapacity, m_rowCount));
}

BYTE* CRowStore::RowInWindow(int32_t row) const {
  return m_window.bytes.Data() +
         static_cast<size_t>(row - m_window.bufferRow) * static_cast<size_t>(m_rowBytes);
}

void CRowStore::SeekToRow(int32_t row) {
  // Both factors are below 2^31, so the offset fits in 63 bits.
  const uint64_t offset = static_cast<uint64_t>(row) * static_cast<uint64_t>(m_rowBytes);
  if (!MoveFilePointer(m_backingFile, offset)) {
    FailFileAccess(CFileException::generic, GetLastError());
  }
}

// A store whose Init failed has no file to use.
void CRowStore::RequireFile() {
  if (m_backingFile == INVALID_HANDLE_VALUE) {
    FailFileAccess(CFileException::generic, ERROR_INVALID_HANDLE);
  }
}

void CRowStore::FailFileAccess(int cause, DWORD error) {
  m_failure = error;
  AfxThrowFileException(cause);
}

// The window is at most WindowBudgetBytes or one row below 2^31
// bytes, so every transfer's size fits a DWORD.
void CRowStore::WriteRowsToFile(int32_t firstRow, int32_t rowCount, const BYTE* bytes) {
  RequireFile();
  CheckFileLength();
  SeekToRow(firstRow);
  const DWORD size = static_cast<DWORD>(rowCount) * static_cast<DWORD>(m_rowBytes);
  DWORD written = 0;
  if (!WriteFile(m_backingFile, bytes, size, &written, nullptr)) {
    FailFileAccess(CFileException::diskFull, GetLastError());
  }
  // A write that the file took only in part found the disk full.
  if (written != size) FailFileAccess(CFileException::diskFull, ERROR_DISK_FULL);
}

// A file cut short from outside must not be written past the cut: that would
// grow it back with a hole, whose rows would read back as zeros.
void CRowStore::CheckFileLength() {
  LONG high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(m_backingFile, 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    FailFileAccess(CFileException::generic, GetLastError());
  }
  const uint64_t length = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  if (length != m_fileBytes) FailFileAccess(CFileException::generic, ERROR_FILE_INVALID);
}

// The file was sized for every row, so a short read means that it was damaged.
void CRowStore::ReadRowsFromFile(int32_t firstRow, int32_t rowCount, BYTE* bytes) {
  RequireFile();
  SeekToRow(firstRow);
  const DWORD size = static_cast<DWORD>(rowCount) * static_cast<DWORD>(m_rowBytes);
  DWORD read = 0;
  if (!ReadFile(m_backingFile, bytes, size, &read, nullptr)) {
    FailFileAccess(CFileException::generic, GetLastError());
  }
  if (read != size) FailFileAccess(CFileException::generic, ERROR_FILE_INVALID);
}
