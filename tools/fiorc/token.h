// A token of a resource script after preprocessing.
#pragma once

#include <cstdint>
#include <string>

#include "compile_error.h"

namespace fiorc {

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;    // a name, a punctuator, or a string literal's decoded bytes
  int64_t number = 0;  // the value of a Number
  SourceLocation where;

  bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
  bool IsName(const char* t) const { return Is(TokenKind::Name, t); }
  bool IsPunct(const char* t) const { return Is(TokenKind::Punct, t); }
};

}  // namespace fiorc
