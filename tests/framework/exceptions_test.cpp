/*
 * Checks that TryCatchAll turns a raised framework exception into its failure handler's value,
 * deletes the exception and closes its frame. Most tests raise through a shared table and then
 * look at two pieces of global state: the count of live exception objects must be zero and the
 * chain of CTryFrame records must be empty. A replaced nothrow operator new, switched by a flag,
 * leads the same raises down the path taken when memory runs out.
 */
#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

// The framework allocates its exceptions with the nothrow form of new; a test
// can make it fail, as it would when memory is exhausted.
namespace {
// While this is set, nothrow new of a single object fails throughout the program, so a test sets
// it just before a raise and clears it before its expectations run.
bool failNothrowNew = false;
}  // namespace

// This replaces the global function for the whole test program. It takes its memory from ordinary
// new, so ordinary delete can release it, and it must catch bad_alloc because an exception leaving
// a noexcept function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failNothrowNew) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

struct ThrowCase {
  const char* name;
  void (*raise)();
};

// The handler test below picks entries by position, so their order has to stay user, memory, file.
const ThrowCase kThrowCases[] = {
    {"user", [] { AfxThrowUserException(); }},
    {"memory", [] { AfxThrowMemoryException(); }},
    {"file", [] { AfxThrowFileException(CFileException::diskFull); }},
};

TEST(TryCatchAll, EveryFamilyMemberBecomesTheFailureValueAndIsDeleted) {
  for (const ThrowCase& c : kThrowCases) {
    SCOPED_TRACE(c.name);
    const int result = TryCatchAll(
        [&]() -> int {
          c.raise();
          return 1;
        },
        [] { return -7; });
    // Had the raise returned, the result would be 1.
    EXPECT_EQ(result, -7);
    EXPECT_EQ(CException::LiveObjects(), 0);
    EXPECT_EQ(CTryFrame::Innermost(), nullptr);
  }
}

TEST(TryCatchAll, AFailureHandlerThatTakesTheExceptionSeesTheOneRaised) {
  const struct {
    const char* name;
    void (*raise)();
    bool memory;
  } cases[] = {
      {"user", kThrowCases[0].raise, false},
      {"memory", kThrowCases[1].raise, true},
      {"file", kThrowCases[2].raise, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = TryCatchAll(
        [&]() -> int {
          c.raise();
          // The exception must still exist while the handler examines it, and it is gone once
          // TryCatchAll has returned.
          return 1;
        },
        [](const CException* exception) {
          return dynamic_cast<const CMemoryException*>(exception) != nullptr ? 5 : 6;
        });
    EXPECT_EQ(result, c.memory ? 5 : 6);
    EXPECT_EQ(CException::LiveObjects(), 0);
    EXPECT_EQ(CTryFrame::Innermost(), nullptr);
  }
}

TEST(TryCatchAll, ReturnsTheOperationResultWhenNothingIsRaised) {
  EXPECT_EQ(TryCatchAll([] { return 42; }, [] { return 0; }), 42);
  EXPECT_EQ(CTryFrame::Innermost(), nullptr);
}

TEST(TryCatchAll, NestedFramesFormAChainAndTheInnerOneCatches) {
  CTryFrame* outerSeen = nullptr;
  CTryFrame* innerOuter = nullptr;
  const int result = TryCatchAll(
      [&] {
        outerSeen = CTryFrame::Innermost();
        // The inner operation has no return statement, so its int result type must be spelt out;
        // otherwise it would be deduced as void.
        return TryCatchAll(
            [&]() -> int {
              innerOuter = CTryFrame::Innermost()->Outer();
              AfxThrowUserException();
            },
            [] { return 3; });
      },
      [] { return 9; });
  EXPECT_EQ(result, 3);
  EXPECT_NE(outerSeen, nullptr);
  EXPECT_EQ(innerOuter, outerSeen);
  EXPECT_EQ(CException::LiveObjects(), 0);
  EXPECT_EQ(CTryFrame::Innermost(), nullptr);
}

TEST(TryCatchAll, OtherExceptionsPassAndTheFrameIsClosed) {
  // runtime_error is no CException, so the handler's 0 is not returned, yet the frame must still
  // leave the chain.
  EXPECT_THROW(TryCatchAll([]() -> int { throw std::runtime_error("other"); }, [] { return 0; }),
               std::runtime_error);
  EXPECT_EQ(CTryFrame::Innermost(), nullptr);
}

TEST(TryCatchAll, WithoutMemoryForTheExceptionThePreallocatedOneIsThrown) {
  for (const ThrowCase& c : kThrowCases) {
    SCOPED_TRACE(c.name);
    failNothrowNew = true;
    bool caughtMemoryException = false;
    try {
      c.raise();
    } catch (CException* e) {
      // The user and file raises end in a memory exception here too, because their own object
      // could not be allocated.
      caughtMemoryException = dynamic_cast<CMemoryException*>(e) != nullptr;
      // Code that catches the exception itself must also delete it. The preallocated object has to
      // outlast this call, since the loop raises it again.
      e->Delete();
    }
    failNothrowNew = false;
    EXPECT_TRUE(caughtMemoryException);
    EXPECT_EQ(CException::LiveObjects(), 0);

    failNothrowNew = true;
    const int result = TryCatchAll(
        [&]() -> int {
          c.raise();
          return 1;
        },
        [] { return -2; });
    failNothrowNew = false;
    EXPECT_EQ(result, -2);
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
}

TEST(CFileException, KeepsItsCause) {
  try {
    AfxThrowFileException(CFileException::accessDenied);
  } catch (CException* e) {
    CFileException* file = dynamic_cast<CFileException*>(e);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_cause, CFileException::accessDenied);
    e->Delete();
  }
  EXPECT_EQ(CException::LiveObjects(), 0);
}

}  // namespace
