#include "read/row_memory.h"

#include "codec/png_codec.h"
#include "framework/checked_size.h"
#include "read/row_store.h"

bool ReadFitsRowMemory(uint64_t height, uint64_t rowBytes, bool interlaced) {
  // Beside libpng's rows: the work row, and the decoded row or the store.
  const uint64_t rows = interlaced ? CRowStore::MemoryFor(height, rowBytes) : rowBytes;
  uint64_t total = 0;
  return CheckedAdd(CPngReadContext::LibpngRowMemory(rowBytes), rowBytes, &total) &&
         CheckedAdd(total, rows, &total) && FitsRowMemory(total);
}
