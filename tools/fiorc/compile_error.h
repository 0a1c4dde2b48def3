// The one kind of failure of the compiler: a message tied to a place in a script.
#pragma once

#include <stdexcept>
#include <string>

namespace fiorc {

struct SourceLocation {
  std::string file;
  int line = 0;
};

class CompileError : public std::runtime_error {
 public:
  CompileError(const SourceLocation& where, const std::string& what)
      : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": " + what) {}
};

}  // namespace fiorc
