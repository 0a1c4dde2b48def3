// The table behind every handle libfiowin gives out: global memory blocks, the
// heap, files and GDI objects (a new kind of handle adds its kind below). A
// handle value is a small nonzero number that fits in 32 bits, as handles do on
// Windows; each entry has a kind, so a handle of one kind passed where another
// is expected is simply not found.
#pragma once

#include <cstdint>
#include <memory>

namespace fiowin {

enum class HandleKind : uint8_t {
  kGlobalMemory,
  kHeap,
  kFile,
  kPalette,
  kDeviceContext,
  kWindow,
  kWindowDC,
  kBrush,
  kThread,
  kEvent,
  kSemaphore,
};

// What a handle refers to. Each concrete type names its kind as kKind.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Enters object under a fresh value; nullptr when the table cannot take it.
void* AddHandle(HandleKind kind, std::shared_ptr<HandleObject> object);
// The object behind handle when it is of this kind, else nullptr.
std::shared_ptr<HandleObject> FindHandle(const void* handle, HandleKind kind);
// Takes the entry out of the table; the object lives on while others hold it.
std::shared_ptr<HandleObject> RemoveHandle(const void* handle, HandleKind kind);

template <class T>
void* AddHandle(std::shared_ptr<T> object) {
  return AddHandle(T::kKind, std::move(object));
}

template <class T>
std::shared_ptr<T> FindHandle(const void* handle) {
  return std::static_pointer_cast<T>(FindHandle(handle, T::kKind));
}

template <class T>
std::shared_ptr<T> RemoveHandle(const void* handle) {
  return std::static_pointer_cast<T>(RemoveHandle(handle, T::kKind));
}

}  // namespace fiowin
