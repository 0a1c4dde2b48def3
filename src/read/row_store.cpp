#include "read/row_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "platform/temp_file.h"
#include "read/row_memory.h"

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

uint64_t CRowStore::RunCapacity(uint64_t rowBytes) {
  return rowBytes < RunBudgetBytes ? RunBudgetBytes / rowBytes : 1;
}

uint64_t CRowStore::MemoryFor(uint64_t rowCount, uint64_t rowBytes) {
  const uint64_t slotCount = rowCount < MaxRowSlots ? rowCount : MaxRowSlots;
  uint64_t bytes = 0;
  if (!CheckedMultiply(slotCount, rowBytes, &bytes)) return UINT64_MAX;
  if (rowCount <= MaxRowSlots) return bytes;
  // The two run buffers.
  uint64_t runs = 0;
  if (!CheckedMultiply(RunCapacity(rowBytes) * rowBytes, 2, &runs) ||
      !CheckedAdd(bytes, runs, &bytes)) {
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
  if (!CreateSlots(slotCount)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (m_slotCount < m_rowCount) {
    if (!CreateRuns()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (!CreateBackingFile()) return Fail(GetLastError());
  }
  return 1;
}

int CRowStore::Fail(DWORD error) {
  m_failure = error;
  return 0;
}

bool CRowStore::CreateSlots(int32_t slotCount) {
  return TryCatchAll(
      [&] {
        for (int32_t i = 0; i < slotCount; ++i) {
          // Zeroed: the codec never writes the bits past a packed row's last pixel.
          m_slots[i].buffer.Allocate(static_cast<SIZE_T>(m_rowBytes), true);
          m_slotCount = i + 1;
        }
        return true;
      },
      [] { return false; });
}

bool CRowStore::CreateRuns() {
  const auto capacity = static_cast<int32_t>(RunCapacity(static_cast<uint64_t>(m_rowBytes)));
  return TryCatchAll(
      [&] {
        const SIZE_T bytes = static_cast<SIZE_T>(capacity) * static_cast<SIZE_T>(m_rowBytes);
        m_pendingWrites.bytes.Allocate(bytes);
        m_readAhead.bytes.Allocate(bytes);
        m_runCapacity = capacity;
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
  if (slot.rowIndex == row) return slot.buffer.Data();
  const bool wasEmpty = slot.rowIndex == -1;
  if (!wasEmpty && slot.modified) EvictToFile(slot);
  if (!fresh) LoadFromFile(row, slot);
  slot.modified = false;
  slot.rowIndex = row;
  if (wasEmpty) NoteFilledSlot(static_cast<int32_t>(&slot - m_slots));
  return slot.buffer.Data();
}

void CRowStore::ReleaseRow(int32_t row, bool modified) {
  if (m_slotCount == 0) return;
  CRowSlot& slot = FindSlot(row);
  if (modified) slot.modified = true;
}

// The row joins the run of rows waiting to be written when it continues it;
// otherwise that run goes to the file first.
void CRowStore::EvictToFile(const CRowSlot& slot) {
  CRowRun& run = m_pendingWrites;
  if (run.RowCount() == m_runCapacity || (run.RowCount() > 0 && slot.rowIndex != run.endRow)) {
    FlushPendingWrites();
  }
  if (run.RowCount() == 0) run.bufferRow = run.firstRow = run.endRow = slot.rowIndex;
  ++run.endRow;
  std::memcpy(RowInRun(run, slot.rowIndex), slot.buffer.Data(), static_cast<size_t>(m_rowBytes));
  // What was read ahead of this row is older than it now.
  if (m_readAhead.Holds(slot.rowIndex)) m_readAhead.Clear();
}

// The newest copy of a row is in the rows waiting to be written, else in the
// rows read ahead, else in the file. A row that follows the last one loaded
// continues a sequential scan and brings the rows after it along.
void CRowStore::LoadFromFile(int32_t row, CRowSlot& slot) {
  const bool sequential = row == m_lastLoadedRow + 1;
  m_lastLoadedRow = row;
  if (m_pendingWrites.Holds(row)) {
    std::memcpy(slot.buffer.Data(), RowInRun(m_pendingWrites, row),
                static_cast<size_t>(m_rowBytes));
    return;
  }
  if (!m_readAhead.Holds(row)) {
    if (!sequential) {
      ReadRowsFromFile(row, 1, slot.buffer.Data());
      return;
    }
    // Rows read ahead must not miss what is still waiting to be written.
    FlushPendingWrites();
    m_readAhead.Clear();
    const int32_t count = m_rowCount - row < m_runCapacity ? m_rowCount - row : m_runCapacity;
    ReadRowsFromFile(row, count, m_readAhead.bytes.Data());
    m_readAhead.bufferRow = m_readAhead.firstRow = row;
    m_readAhead.endRow = row + count;
  }
  std::memcpy(slot.buffer.Data(), RowInRun(m_readAhead, row), static_cast<size_t>(m_rowBytes));
  // Slot 0 holds the row from now on; the rows before it are passed.
  m_readAhead.firstRow = row + 1;
}

void CRowStore::FlushPendingWrites() {
  if (m_pendingWrites.RowCount() == 0) return;
  const int32_t firstRow = m_pendingWrites.firstRow;
  const int32_t count = m_pendingWrites.RowCount();
  // Once tried, the run is gone: after a failure the store is only destroyed.
  m_pendingWrites.Clear();
  WriteRowsToFile(firstRow, count, m_pendingWrites.bytes.Data());
}

BYTE* CRowStore::RowInRun(const CRowRun& run, int32_t row) const {
  return run.bytes.Data() +
         static_cast<size_t>(row - run.bufferRow) * static_cast<size_t>(m_rowBytes);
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

// A run of several rows is at most RunBudgetBytes and a single row below 2^31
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
