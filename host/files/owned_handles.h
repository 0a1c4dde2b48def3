// Owners of the Win32 objects the host creates: each releases its object on
// every way out.
#pragma once

#include <utility>

#include "platform/win32.h"

// Holds one handle and passes it to Release when the owner is destroyed, reset or assigned over;
// kNone marks an owner that holds nothing. Moving and Detach leave kNone behind, so the old owner
// releases nothing later, and the declared moves rule out copying. The aliases at the end pair
// each handle type with its release function and empty value.
template <class Handle, auto Release, auto kNone>
class COwned {
 public:
  COwned() = default;
  explicit COwned(Handle handle) : m_handle(handle) {}
  ~COwned() { Reset(); }
  COwned(COwned&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
  COwned& operator=(COwned&& other) noexcept {
    // Without this test, an owner moved onto itself would release its handle and end up empty.
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, kNone);
    }
    return *this;
  }

  Handle Get() const { return m_handle; }
  bool IsValid() const { return m_handle != kNone; }
  // Gives up ownership without releasing.
  Handle Detach() { return std::exchange(m_handle, kNone); }
  void Reset() {
    if (m_handle != kNone) Release(std::exchange(m_handle, kNone));
  }

 private:
  Handle m_handle = kNone;
};

inline void FreeGlobal(HGLOBAL block) { GlobalFree(block); }
inline void DeletePalette(HPALETTE palette) { DeleteObject(palette); }
inline void CloseFile(HFILE file) { _lclose(file); }
inline void ReleaseModule(HMODULE module) { FreeLibrary(module); }

using COwnedGlobal = COwned<HGLOBAL, FreeGlobal, nullptr>;
using COwnedPalette = COwned<HPALETTE, DeletePalette, nullptr>;
using COpenFile = COwned<HFILE, CloseFile, HFILE_ERROR>;
using COwnedModule = COwned<HMODULE, ReleaseModule, nullptr>;
