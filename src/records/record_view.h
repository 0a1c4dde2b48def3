// Typed access to the host's binary records at their fixed byte offsets.
// Fields are little-endian and unaligned; a field that does not lie wholly
// inside the block is never touched (reads give 0, writes are dropped).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win32.h"

template <class V, SIZE_T Offset>
struct RecordField {
  using Value = V;
  static constexpr SIZE_T offset = Offset;
  static constexpr SIZE_T width = sizeof(V);
};

// A zero-terminated single-byte string within a fixed-width field.
template <SIZE_T Offset, SIZE_T Width>
struct TextField {
  static constexpr SIZE_T offset = Offset;
  static constexpr SIZE_T width = Width;
};

// Fields in layout order cover a record exactly, without gaps or overlaps.
struct FieldExtent {
  SIZE_T offset;
  SIZE_T width;
};
template <SIZE_T N>
constexpr bool TilesRecord(const FieldExtent (&fields)[N], SIZE_T recordSize) {
  SIZE_T next = 0;
  for (const FieldExtent& f : fields) {
    if (f.offset != next) return false;
    next = f.offset + f.width;
  }
  return next == recordSize;
}

class CRecordView {
 public:
  CRecordView(void* data, SIZE_T size) : m_data(static_cast<BYTE*>(data)), m_size(size) {}

  SIZE_T Size() const { return m_size; }

  bool Holds(SIZE_T offset, SIZE_T width) const {
    return m_data != nullptr && offset <= m_size && width <= m_size - offset;
  }
  template <class F>
  bool Holds() const {
    return Holds(F::offset, F::width);
  }

  template <class F>
  typename F::Value Get() const {
    return GetAt<typename F::Value>(F::offset);
  }
  template <class F>
  void Set(typename F::Value value) {
    SetAt<typename F::Value>(F::offset, value);
  }

  template <class V>
  V GetAt(SIZE_T offset) const {
    V value{};
    if (Holds(offset, sizeof(V))) std::memcpy(&value, m_data + offset, sizeof(V));
    return value;
  }
  template <class V>
  void SetAt(SIZE_T offset, V value) {
    if (Holds(offset, sizeof(V))) std::memcpy(m_data + offset, &value, sizeof(V));
  }

  // Copies the field's text, at most its width - 1 characters, and terminates it.
  template <class F>
  void GetText(char* out, SIZE_T outSize) const {
    if (outSize == 0) return;
    SIZE_T n = 0;
    if (Holds<F>()) {
      const char* text = reinterpret_cast<const char*>(m_data + F::offset);
      while (n < F::width && n + 1 < outSize && text[n] != '\0') ++n;
      std::memcpy(out, text, n);
    }
    out[n] = '\0';
  }
  // Stores at most width - 1 characters of text and fills the rest with zeros.
  template <class F>
  void SetText(const char* text) {
    static_assert(F::width > 0);
    if (!Holds<F>()) return;
    char* field = reinterpret_cast<char*>(m_data + F::offset);
    SIZE_T n = 0;
    while (n + 1 < F::width && text[n] != '\0') ++n;
    std::memcpy(field, text, n);
    std::memset(field + n, 0, F::width - n);
  }

 private:
  BYTE* m_data;
  SIZE_T m_size;
};

// Locks a movable global block for the lifetime of the object.
class CLockedBlock {
 public:
  explicit CLockedBlock(HGLOBAL block)
      : m_block(block),
        m_data(block ? GlobalLock(block) : nullptr),
        m_size(m_data ? GlobalSize(block) : 0) {}
  ~CLockedBlock() {
    if (m_data) GlobalUnlock(m_block);
  }
  CLockedBlock(const CLockedBlock&) = delete;
  CLockedBlock& operator=(const CLockedBlock&) = delete;

  bool IsLocked() const { return m_data != nullptr; }
  CRecordView View() const { return CRecordView(m_data, m_size); }
  SIZE_T Size() const { return m_size; }

 private:
  HGLOBAL m_block;
  void* m_data;
  SIZE_T m_size;
};
