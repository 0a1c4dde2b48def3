/*
 * EscapeTransparency locks the record's block, checks its size and extension size, and dispatches
 * on the operation code. The helpers read or change TransparencyTable through the view and pass
 * results out through addresses carried in the integer arguments. The lock lasts until the
 * function returns.
 */
#include "records/escape.h"

#include <cstring>

#include "records/host_records.h"

namespace {

// Copied bytewise, so the caller's address need not be aligned.
void StoreInt32(INT_PTR address, int32_t value) {
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}

// The answer goes to supportedOut, and the result is 1 either way. Only the low 16 bits of code
// count: 0x10002 is taken as 2.
int32_t QueryOperation(INT_PTR code, INT_PTR supportedOut) {
  const uint16_t op = static_cast<uint16_t>(code);
  StoreInt32(supportedOut, op >= ESC_GETCOUNT && op <= ESC_SETENTRY ? 1 : 0);
  return 1;
}

// The stored count comes from the record and may exceed 256, so both limits apply.
bool IsEntryIndex(const CRecordView& record, INT_PTR index) {
  const int32_t i = static_cast<int32_t>(index);
  return i >= 0 && i < record.Get<TransparencyTable::Count>() && i < TransparencyTable::kEntryCount;
}

int32_t GetEntry(const CRecordView& record, INT_PTR index, INT_PTR colorOut, INT_PTR opacityOut) {
  if (!IsEntryIndex(record, index)) return 0;
  const int32_t i = static_cast<int32_t>(index);
  StoreInt32(colorOut, static_cast<int32_t>(TransparencyTable::GetEntryColor(record, i)));
  *reinterpret_cast<BYTE*>(opacityOut) = TransparencyTable::GetEntryOpacity(record, i);
  return 1;
}

int32_t SetEntry(CRecordView& record, INT_PTR index, INT_PTR color, INT_PTR opacity) {
  if (!IsEntryIndex(record, index)) return 0;
  TransparencyTable::SetEntry(record, static_cast<int32_t>(index), static_cast<COLORREF>(color),
                              static_cast<BYTE>(opacity));
  return 1;
}

}  // namespace

int32_t EscapeTransparency(HGLOBAL fileData, uint32_t operation, INT_PTR value1, INT_PTR value2,
                           INT_PTR value3) {
  // A handle that cannot be locked gives size 0 and is refused by the size check.
  CLockedBlock block(fileData);
  CRecordView record = block.View();
  // A block shorter than the record has no table, whatever its signature says.
  if (record.Size() < FileData::kSize ||
      record.Get<FileData::ExtensionSize>() != FileData::kExtensionSize) {
    return 0;
  }
  switch (operation) {
    case ESC_QUERY:
      return QueryOperation(value1, value2);
    case ESC_GETCOUNT:
      StoreInt32(value1, record.Get<TransparencyTable::Count>());
      return 1;
    case ESC_GETENTRY:
      return GetEntry(record, value1, value2, value3);
    case ESC_SETENTRY:
      return SetEntry(record, value1, value2, value3);
    default:
      return 0;
  }
}
