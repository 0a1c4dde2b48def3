// The framework's exception family and the per-thread chain of try frames.
// Exceptions are thrown as pointers; the try frame that catches one owns it and
// deletes it when the frame closes, so no exception object outlives its frame.
// When there is no memory left for the exception itself, the preallocated
// CMemoryException is thrown instead, so that nothing but the family ever leaves.
#pragma once

#include <type_traits>

#include "platform/win32.h"

class CException {
 public:
  CException() : CException(true) {}
  virtual ~CException();
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;

  // Frees an allocated exception; a preallocated one stays.
  void Delete();

  // Allocated exception objects alive in this process: 0 whenever no failure is in flight.
  static long LiveObjects();

 protected:
  explicit CException(bool autoDelete);

 private:
  const bool m_autoDelete;
};

class CUserException : public CException {};

class CMemoryException : public CException {
 public:
  CMemoryException() = default;

 private:
  friend CMemoryException* PreallocatedMemoryException();
  explicit CMemoryException(bool autoDelete) : CException(autoDelete) {}
};

class CFileException : public CException {
 public:
  enum Cause { none = 0, generic = 1, fileNotFound = 2, accessDenied = 5, diskFull = 13 };
  explicit CFileException(int cause) : m_cause(cause) {}
  int m_cause;
};

[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause);

// One link of the per-thread chain of active try blocks.
class CTryFrame {
 public:
  CTryFrame();
  ~CTryFrame();
  CTryFrame(const CTryFrame&) = delete;
  CTryFrame& operator=(const CTryFrame&) = delete;

  // The frame takes the caught exception and deletes it when it closes.
  void Catch(CException* exception);

  static CTryFrame* Innermost();
  CTryFrame* Outer() const { return m_outer; }

 private:
  CTryFrame* m_outer;
  CException* m_caught = nullptr;
};

// Runs op in a try frame of its own. When a CException leaves op, the frame
// deletes it and the result is onFailure(), or onFailure(exception) when it
// takes the exception, which stays the frame's; exceptions of other types pass.
template <class Op, class OnFailure>
auto TryCatchAll(Op&& op, OnFailure&& onFailure) -> decltype(op()) {
  CTryFrame frame;
  try {
    return op();
  } catch (CException* exception) {
    frame.Catch(exception);
    if constexpr (std::is_invocable_v<OnFailure, const CException*>) {
      return onFailure(static_cast<const CException*>(exception));
    } else {
      return onFailure();
    }
  }
}
