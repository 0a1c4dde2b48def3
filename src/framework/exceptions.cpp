#include "framework/exceptions.h"

#include <atomic>

namespace {
std::atomic<long> liveExceptions{0};
thread_local CTryFrame* innermostFrame = nullptr;
}  // namespace

CException::CException() { ++liveExceptions; }
CException::~CException() { --liveExceptions; }
long CException::LiveObjects() { return liveExceptions; }

void AfxThrowUserException() { throw new CUserException; }
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowFileException(int cause) { throw new CFileException(cause); }

CTryFrame::CTryFrame() : m_outer(innermostFrame) { innermostFrame = this; }

CTryFrame::~CTryFrame() {
  innermostFrame = m_outer;
  delete m_caught;
}

void CTryFrame::Catch(CException* exception) {
  delete m_caught;
  m_caught = exception;
}

CTryFrame* CTryFrame::Innermost() { return innermostFrame; }
