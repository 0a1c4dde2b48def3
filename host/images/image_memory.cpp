#include "host/images/image_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr uint64_t kMegabyte = 1000000;

#ifdef _WIN32
// Below this, the heap serves the block; above, whole pages of their own.
constexpr size_t kPagedBytes = 64 * 1024;
#endif

}  // namespace

uint64_t Megabytes(uint64_t bytes) { return bytes / kMegabyte + (bytes % kMegabyte != 0); }

#ifdef _WIN32

// Committed pages read as zero and take memory only once written.
void* AllocateUntouched(size_t bytes) {
  if (bytes < kPagedBytes) return std::calloc(bytes == 0 ? 1 : bytes, 1);
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleaseUntouched(void* block, size_t bytes) {
  if (bytes < kPagedBytes) {
    std::free(block);
  } else {
    VirtualFree(block, 0, MEM_RELEASE);
  }
}

uint64_t ImageMemoryLimit() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
  return status.ullTotalVirtual;
}

std::string DescribeImageMemoryLimit() {
  return "the " + std::to_string(ImageMemoryLimit() / kMegabyte) +
         " MB that this process can address";
}

#else

// The C library takes a large block straight from the system, whose fresh
// pages are zero, and so leaves it untouched.
void* AllocateUntouched(size_t bytes) { return std::calloc(bytes == 0 ? 1 : bytes, 1); }

void ReleaseUntouched(void* block, size_t) { std::free(block); }

uint64_t ImageMemoryLimit() {
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return uint64_t(pages) * uint64_t(pageSize);
}

std::string DescribeImageMemoryLimit() {
  return "the " + std::to_string(ImageMemoryLimit() / kMegabyte) + " MB of memory this machine has";
}

#endif

void CImageBytes::Allocate(size_t size) {
  void* block = AllocateUntouched(size);
  if (block == nullptr) throw std::bad_alloc();
  Release();
  m_data = static_cast<uint8_t*>(block);
  m_size = size;
}

void CImageBytes::Assign(const uint8_t* first, const uint8_t* last) {
  Allocate(static_cast<size_t>(last - first));
  if (m_size != 0) std::memcpy(m_data, first, m_size);
}

void CImageBytes::Release() {
  if (m_data != nullptr) ReleaseUntouched(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}
