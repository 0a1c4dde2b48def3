// A movable global block owned until it is handed on: freed on every way out
// unless Release() gave it to someone else.
#pragma once

#include "platform/win32.h"

class CGlobalBlockOwner {
 public:
  explicit CGlobalBlockOwner(HGLOBAL block) : m_block(block) {}
  ~CGlobalBlockOwner() {
    if (m_block != nullptr) GlobalFree(m_block);
  }
  CGlobalBlockOwner(const CGlobalBlockOwner&) = delete;
  CGlobalBlockOwner& operator=(const CGlobalBlockOwner&) = delete;

  HGLOBAL Get() const { return m_block; }
  HGLOBAL Release() {
    HGLOBAL block = m_block;
    m_block = nullptr;
    return block;
  }

 private:
  HGLOBAL m_block;
};
