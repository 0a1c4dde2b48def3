/*
 * Raises framework exceptions as CException pointers and tracks try frames as a linked list per
 * thread. Each frame links itself in on construction, and on destruction restores its outer frame
 * and deletes what it caught, so frames must close in reverse order of opening.
 */
#include "framework/exceptions.h"

#include <atomic>
#include <new>

#include "framework/module_runtime.h"

namespace {
std::atomic<long> liveExceptions{0};
}  // namespace

CException::CException(bool autoDelete) : m_autoDelete(autoDelete) {
  // The preallocated exception is not counted, since it outlives the failure it reports.
  if (m_autoDelete) ++liveExceptions;
}

CException::~CException() {
  if (m_autoDelete) --liveExceptions;
}

void CException::Delete() {
  if (m_autoDelete) delete this;
}

long CException::LiveObjects() { return liveExceptions; }

CMemoryException* PreallocatedMemoryException() {
  static CMemoryException exception(false);
  return &exception;
}

namespace {

template <class E, class... Args>
[[noreturn]] void Raise(Args... args) {
  E* exception = new (std::nothrow) E(args...);
  if (exception == nullptr) throw static_cast<CException*>(PreallocatedMemoryException());
  // Thrown as the base pointer type, so handlers catch CException* and tell kinds apart with
  // dynamic_cast.
  throw static_cast<CException*>(exception);
}

}  // namespace

void AfxThrowUserException() { Raise<CUserException>(); }
void AfxThrowMemoryException() { Raise<CMemoryException>(); }
void AfxThrowFileException(int cause) { Raise<CFileException>(cause); }

CTryFrame::CTryFrame() : m_outer(ThisThreadState().innermostFrame) {
  ThisThreadState().innermostFrame = this;
}

CTryFrame::~CTryFrame() {
  ThisThreadState().innermostFrame = m_outer;
  if (m_caught != nullptr) m_caught->Delete();
}

void CTryFrame::Catch(CException* exception) {
  if (m_caught != nullptr) m_caught->Delete();
  m_caught = exception;
}

CTryFrame* CTryFrame::Innermost() { return ThisThreadState().innermostFrame; }
