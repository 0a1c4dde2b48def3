// Reads a resource script into tokens: comments removed, #include files
// spliced in, #define names replaced by their values.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "token.h"

namespace fiorc {

class SourceReader {
 public:
  explicit SourceReader(std::vector<std::filesystem::path> includeDirs);

  // All tokens of the script and its includes, ending in one End token.
  std::vector<Token> Read(const std::filesystem::path& script);

  // Every file that was read, the script first.
  const std::vector<std::filesystem::path>& Files() const { return files_; }

 private:
  void ReadFile(const std::filesystem::path& path, const SourceLocation& includedFrom, int depth);
  void HandleDirective(const std::string& name, std::vector<Token> args,
                       const std::filesystem::path& current, const SourceLocation& where,
                       int depth);
  void Include(const std::vector<Token>& args, const std::filesystem::path& current,
               const SourceLocation& where, int depth);
  void Define(std::vector<Token> args, const SourceLocation& where);
  std::filesystem::path FindInclude(const std::string& name, const std::filesystem::path& current,
                                    const SourceLocation& where) const;
  void Emit(const Token& token, std::set<std::string>& expanding);

  std::vector<std::filesystem::path> includeDirs_;
  std::vector<std::filesystem::path> files_;
  std::set<std::filesystem::path> onceFiles_;
  std::map<std::string, std::vector<Token>> defines_;
  std::vector<Token> tokens_;
};

}  // namespace fiorc
