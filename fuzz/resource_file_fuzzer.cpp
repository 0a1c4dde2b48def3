// The input is a compiled resource file, loaded as a data module: its strings
// are loaded into buffers of several sizes and its dialog templates decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fuzz_environment.h"
#include "platform/posix/resource_format.h"
#include "platform/posix/resources.h"
#include "platform/posix/resources_dialog.h"
#include "platform/win32.h"

namespace {

constexpr int kBufferSizes[] = {1, 2, 16, 300};
constexpr uint32_t kLowIds = 16;
constexpr size_t kMaxListedIds = 256;

// The low ids and those the file's entry table names, as far as the input holds them.
std::set<uint32_t> IdsToTry(const uint8_t* data, size_t size) {
  std::set<uint32_t> ids;
  for (uint32_t id = 0; id < kLowIds; ++id) ids.insert(id);
  for (size_t i = 0; i < kMaxListedIds; ++i) {
    const size_t at = fio::res::kHeaderSize + i * fio::res::kEntrySize + fio::res::kEntryId;
    if (at + 4 > size) break;
    const uint32_t id = fio::res::ReadU32(data + at);
    ids.insert(id);
    ids.insert(id + 1);
  }
  return ids;
}

// Each buffer is exactly as large as the caller says, so a write past it is caught.
void LoadStringIntoBuffers(HMODULE module, uint32_t id) {
  for (int size : kBufferSizes) {
    std::vector<char> buffer(static_cast<size_t>(size), '\x7f');
    const int copied = LoadStringA(module, id, buffer.data(), size);
    if (copied < 0 || copied >= size || buffer[static_cast<size_t>(copied)] != '\0') {
      ReportBrokenInvariant("LoadStringA broke its buffer rules");
    }
  }
}

// The template is decoded from a copy of exactly its size, so a read past it is caught.
void DecodeDialog(HMODULE module, uint32_t id) {
  if (id > INT32_MAX) return;
  SIZE_T size = 0;
  const void* found = FioFindDialogTemplate(module, static_cast<int>(id), &size);
  if (found == nullptr) return;
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(found),
                                  static_cast<const unsigned char*>(found) + size);
  const auto dialog = fio::res::DecodeDialogTemplate(copy.data(), copy.size());
  if (!dialog) return;
  size_t textBytes = dialog->caption.size() + dialog->fontName.size();
  for (const auto& item : dialog->items) textBytes += item.className.size() + item.text.size();
  if (textBytes > size) ReportBrokenInvariant("a dialog decoded to more text than it holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzEnvironment();
  const std::string path = WriteInputFile("input.res", data, size);
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 0;
  for (uint32_t id : IdsToTry(data, size)) {
    LoadStringIntoBuffers(module, id);
    DecodeDialog(module, id);
  }
  if (!FreeLibrary(module)) ReportBrokenInvariant("a loaded data module does not free");
  return 0;
}
