#include "read/row_store.h"

#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "platform/temp_file.h"

namespace {

bool MoveFilePointer(HANDLE file, uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low =
      SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

}  // namespace

CRowStore::~CRowStore() {
  if (!m_backingFileOpen) return;
  if (m_backingFile != INVALID_HANDLE_VALUE) CloseHandle(m_backingFile);
  // A file that cannot be deleted does not change the outcome of the read.
  DeleteFileA(m_backingFileName);
}

int CRowStore::Init(int32_t rowCount, int32_t rowBytes) {
  if (rowCount <= 0 || rowBytes <= 0 || m_slotCount != 0) return 0;
  m_rowCount = rowCount;
  m_rowBytes = rowBytes;
  if (!CreateSlots(rowCount < MaxRowSlots ? rowCount : MaxRowSlots)) return 0;
  if (m_slotCount < m_rowCount && !CreateBackingFile()) return 0;
  return 1;
}

bool CRowStore::CreateSlots(int32_t slotCount) {
  return TryCatchAll(
      [&] {
        for (int32_t i = 0; i < slotCount; ++i) {
          m_slots[i].buffer.Allocate(static_cast<SIZE_T>(m_rowBytes));
          m_slotCount = i + 1;
        }
        return true;
      },
      [] { return false; });
}

bool CRowStore::CreateBackingFile() {
  uint64_t fileBytes;
  if (!CheckedMultiply(static_cast<uint64_t>(m_rowCount), static_cast<uint64_t>(m_rowBytes),
                       &fileBytes) ||
      fileBytes > INT64_MAX) {
    return false;
  }
  m_backingFile = FioCreateTempFile("PNG$", m_backingFileName, sizeof m_backingFileName);
  // A file that was created is ours to delete, even when it could not be opened.
  m_backingFileOpen = m_backingFileName[0] != '\0';
  if (m_backingFile == INVALID_HANDLE_VALUE) return false;
  return MoveFilePointer(m_backingFile, fileBytes) && SetEndOfFile(m_backingFile) != FALSE;
}

// The first slot that holds row or is empty; slot 0 when every slot holds another row.
CRowStore::CRowSlot& CRowStore::FindSlot(int32_t row) {
  for (int32_t i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].rowIndex == row || m_slots[i].rowIndex == -1) return m_slots[i];
  }
  return m_slots[0];
}

BYTE* CRowStore::GetRow(int32_t row, bool fresh) {
  if (m_slotCount == 0 || row < 0 || row >= m_rowCount) {
    AfxThrowFileException(CFileException::generic);
  }
  CRowSlot& slot = FindSlot(row);
  if (slot.rowIndex == row) return slot.buffer.Data();
  if (slot.rowIndex != -1 && slot.modified) WriteRowToFile(slot);
  if (!fresh) ReadRowFromFile(row, slot);
  slot.modified = false;
  slot.rowIndex = row;
  return slot.buffer.Data();
}

void CRowStore::ReleaseRow(int32_t row, bool modified) {
  if (m_slotCount == 0) return;
  CRowSlot& slot = FindSlot(row);
  if (modified) slot.modified = true;
}

void CRowStore::SeekToRow(int32_t row) {
  // Both factors are below 2^31, so the offset fits in 63 bits.
  const uint64_t offset = static_cast<uint64_t>(row) * static_cast<uint64_t>(m_rowBytes);
  if (!MoveFilePointer(m_backingFile, offset)) AfxThrowFileException(CFileException::generic);
}

void CRowStore::WriteRowToFile(const CRowSlot& slot) {
  if (m_backingFile == INVALID_HANDLE_VALUE) AfxThrowFileException(CFileException::generic);
  SeekToRow(slot.rowIndex);
  DWORD written = 0;
  if (!WriteFile(m_backingFile, slot.buffer.Data(), static_cast<DWORD>(m_rowBytes), &written,
                 nullptr) ||
      written != static_cast<DWORD>(m_rowBytes)) {
    AfxThrowFileException(CFileException::diskFull);
  }
}

void CRowStore::ReadRowFromFile(int32_t row, CRowSlot& slot) {
  if (m_backingFile == INVALID_HANDLE_VALUE) AfxThrowFileException(CFileException::generic);
  SeekToRow(row);
  DWORD read = 0;
  if (!ReadFile(m_backingFile, slot.buffer.Data(), static_cast<DWORD>(m_rowBytes), &read,
                nullptr) ||
      read != static_cast<DWORD>(m_rowBytes)) {
    AfxThrowFileException(CFileException::generic);
  }
}
