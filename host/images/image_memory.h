// Memory for the host's images: zero-filled and untouched, so that the system
// commits a page only when a row is written to it, and bounded by what the
// machine can hold before any of it is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Zero-filled bytes that are never cleared by the host; nullptr when there is
// no memory for them.
void* AllocateUntouched(size_t bytes);
void ReleaseUntouched(void* block, size_t bytes);

// Bytes in megabytes of 1000000, rounded up.
uint64_t Megabytes(uint64_t bytes);

// The most that the host's images may take: the machine's physical memory on
// POSIX, the address space of the process on Windows; and its description.
uint64_t ImageMemoryLimit();
std::string DescribeImageMemoryLimit();

// Bytes of an image, zero-filled by the system and never cleared by the host,
// so that only the pages written are ever committed.
class CImageBytes {
 public:
  CImageBytes() = default;
  ~CImageBytes() { Release(); }
  CImageBytes(CImageBytes&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
  CImageBytes& operator=(CImageBytes&& other) noexcept {
    if (this != &other) {
      Release();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
    }
    return *this;
  }
  CImageBytes(const CImageBytes&) = delete;
  CImageBytes& operator=(const CImageBytes&) = delete;

  // Replaces the bytes by size zeros; throws std::bad_alloc.
  void Allocate(size_t size);
  // Replaces the bytes by a copy of [first, last).
  void Assign(const uint8_t* first, const uint8_t* last);

  uint8_t* data() { return m_data; }
  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const uint8_t* begin() const { return m_data; }
  const uint8_t* end() const { return m_data + m_size; }

 private:
  void Release();

  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};
