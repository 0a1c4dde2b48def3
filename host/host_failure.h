// How a command ends when it cannot succeed: an exit status and one line of text.
#pragma once

#include <stdexcept>
#include <string>

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitRefused = 1,   // the module refused: an export's failure value
  kExitUnusable = 2,  // a usage error, or an input or output that cannot be used
};

class CHostFailure : public std::runtime_error {
 public:
  CHostFailure(int status, const std::string& message)
      : std::runtime_error(message), m_status(status) {}
  int Status() const { return m_status; }

 private:
  int m_status;
};

// A problem found in an input by a part that does not know the file's name;
// the command adds the name when it reports it.
class CInputProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void ThrowRefused(const std::string& file, const std::string& what) {
  throw CHostFailure(kExitRefused, file + ": " + what);
}
[[noreturn]] inline void ThrowUnusable(const std::string& file, const std::string& what) {
  throw CHostFailure(kExitUnusable, file + ": " + what);
}
[[noreturn]] inline void ThrowUsage(const std::string& what) {
  throw CHostFailure(kExitUnusable, what);
}

// Runs work and reports a CInputProblem in it as an unusable input named by file.
template <class Work>
auto ReportInputProblems(const std::string& file, Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const CInputProblem& problem) {
    ThrowUnusable(file, problem.what());
  }
}
