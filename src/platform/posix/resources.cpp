// Compiled resources: validation of a resource file, LoadStringA and the
// lookup of dialog templates.
#include "resources.h"

#include <algorithm>
#include <cstring>

#include "resources_table.h"

namespace fio::res {

// The table points into bytes instead of copying them, so the bytes must outlive it.
std::optional<ResourceTable> ResourceTable::Parse(const unsigned char* bytes, size_t size) {
  if (bytes == nullptr || size < kHeaderSize) return std::nullopt;
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (ReadU16(bytes + kHeaderVersion) != kFormatVersion) return std::nullopt;
  uint64_t count = ReadU32(bytes + kHeaderEntryCount);
  // Dividing avoids a product that could overflow. A 44-byte file has room for (44 - 12) / 16 = 2
  // entries; this bound keeps the loop's reads inside the file.
  if (count > (size - kHeaderSize) / kEntrySize) return std::nullopt;
  ResourceTable table;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + kHeaderSize + i * kEntrySize;
    uint64_t offset = ReadU32(entry + kEntryOffset);
    uint64_t length = ReadU32(entry + kEntryDataSize);
    // The offset is tested first so the subtraction cannot wrap. With size 100 and offset 90, a
    // length of 20 exceeds the remaining 10. One bad entry rejects the whole file.
    if (offset > size || length > size - offset) return std::nullopt;
    // The language is not part of the key.
    auto key = std::make_pair(ReadU16(entry + kEntryType), ReadU32(entry + kEntryId));
    table.entries_.emplace(key, ResourceBytes{bytes + offset, static_cast<size_t>(length)});
  }
  return table;
}

std::optional<ResourceBytes> ResourceTable::Find(ResourceType type, uint32_t id) const {
  auto it = entries_.find({type, id});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace fio::res

using fio::res::LookupResult;

extern "C" {

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves an empty string in the buffer if the lookup fails.
  buffer[0] = '\0';
  fio::res::ResourceBytes text;
  LookupResult result = fio::res::FindModuleResource(instance, fio::res::RES_STRING, id, text);
  if (result != LookupResult::kFound) {
    SetLastError(result == LookupResult::kNoModule ? ERROR_INVALID_HANDLE
                                                   : ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Keeps one byte for the terminator, which the stored text lacks: "Cancel" in a buffer of 4
  // becomes "Can" and returns 3.
  size_t copied = std::min(text.size, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data, copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

const void* FioFindDialogTemplate(HINSTANCE instance, int id, SIZE_T* size) {
  fio::res::ResourceBytes dialog;
  // Negative ids are refused before the cast, which would turn -1 into 4294967295.
  if (id < 0 ||
      fio::res::FindModuleResource(instance, fio::res::RES_DIALOG, static_cast<uint32_t>(id),
                                   dialog) != LookupResult::kFound) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = dialog.size;
  return dialog.data;
}

}  // extern "C"
