// Memory for the host's images: zero-filled and untouched, so that the system
// commits a page only when a row is written to it, and bounded by what the
// machine can hold before any of it is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// Zero-filled bytes that are never cleared by the host; nullptr when there is
// no memory for them.
void* AllocateUntouched(size_t bytes);
void ReleaseUntouched(void* block, size_t bytes);

// The most that the host's images may take: the machine's physical memory on
// POSIX, the address space of the process on Windows; and its description.
uint64_t ImageMemoryLimit();
std::string DescribeImageMemoryLimit();

// An allocator whose elements keep the zeros AllocateUntouched gives them.
template <class T>
struct CUntouchedAllocator {
  using value_type = T;

  CUntouchedAllocator() = default;
  template <class U>
  CUntouchedAllocator(const CUntouchedAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    void* block = AllocateUntouched(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t count) noexcept { ReleaseUntouched(block, count * sizeof(T)); }
  // A new element is left as allocated: zero.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const CUntouchedAllocator&, const CUntouchedAllocator&) { return true; }
};

using ImageBytes = std::vector<uint8_t, CUntouchedAllocator<uint8_t>>;
