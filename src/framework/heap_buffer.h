// A buffer on the ordinary heap, owned by one object and freed on every way out.
#pragma once

#include "framework/exceptions.h"
#include "platform/win32.h"

class CHeapBuffer {
 public:
  CHeapBuffer() = default;
  // Allocates size bytes (zero-filled when zeroed); a CMemoryException when the heap is exhausted.
  explicit CHeapBuffer(SIZE_T size, bool zeroed = false) { Allocate(size, zeroed); }
  ~CHeapBuffer() { Free(); }
  CHeapBuffer(const CHeapBuffer&) = delete;
  CHeapBuffer& operator=(const CHeapBuffer&) = delete;
  CHeapBuffer(CHeapBuffer&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
    other.m_data = nullptr;
    other.m_size = 0;
  }
  CHeapBuffer& operator=(CHeapBuffer&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = other.m_data;
      m_size = other.m_size;
      other.m_data = nullptr;
      other.m_size = 0;
    }
    return *this;
  }

  void Allocate(SIZE_T size, bool zeroed = false) {
    Free();
    // A zero-byte request still gets a distinct block.
    m_data = static_cast<BYTE*>(
        HeapAlloc(GetProcessHeap(), zeroed ? HEAP_ZERO_MEMORY : 0, size == 0 ? 1 : size));
    if (m_data == nullptr) AfxThrowMemoryException();
    m_size = size;
  }

  BYTE* Data() const { return m_data; }
  SIZE_T Size() const { return m_size; }

 private:
  void Free() {
    if (m_data != nullptr) HeapFree(GetProcessHeap(), 0, m_data);
    m_data = nullptr;
    m_size = 0;
  }

  BYTE* m_data = nullptr;
  SIZE_T m_size = 0;
};
