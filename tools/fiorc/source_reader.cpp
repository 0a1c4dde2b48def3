/*
 * Turns a script and the files it includes into one flat token list. A Lexer cuts up each file's
 * text; directives are carried out as they are met, while other tokens pass through Emit, which
 * replaces defined names and appends the result to tokens_. An include reads the named file
 * recursively on the spot, so its tokens and defines come before whatever follows the directive.
 * The defines, the once-only files and the list of files read are shared by all nesting levels.
 * Syntax errors are raised as CompileError with the file and line.
 */
#include "source_reader.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

namespace fiorc {
namespace {

constexpr int kMaxIncludeDepth = 32;
constexpr int64_t kMaxNumber = 0xFFFFFFFF;

// System headers that scripts include for windres; their names are built in.
const std::set<std::string> kSystemHeaders = {"windows.h", "winresrc.h", "winuser.h", "winver.h",
                                              "commctrl.h"};

// The cast is needed because std::isalpha is undefined for negative values, which bytes above 0x7F
// become where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits one file's text into tokens; lines beginning with '#' come out as
// directives.
class Lexer {
 public:
  Lexer(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {}

  bool AtEnd() {
    SkipBlanks(false);
    return pos_ >= text_.size();
  }
  bool AtDirective() {
    SkipBlanks(false);
    return pos_ < text_.size() && text_[pos_] == '#' && lineStart_;
  }
  SourceLocation Here() const { return {file_, line_}; }

  // The directive's name and the tokens up to the end of its line.
  std::pair<std::string, std::vector<Token>> ReadDirective() {
    ++pos_;
    SkipBlanks(true);
    std::string name;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) name += text_[pos_++];
    std::vector<Token> args;
    while (true) {
      SkipBlanks(true);
      // The line break is left unread, so that the next SkipBlanks(false) counts it and sets
      // lineStart_ again.
      if (pos_ >= text_.size() || text_[pos_] == '\n') break;
      if (text_[pos_] == '<') {
        // An angle-bracketed name is accepted only here; in ordinary script text Next rejects '<'.
        args.push_back(ReadSystemHeaderName());
      } else {
        args.push_back(Next());
      }
    }
    return {name, std::move(args)};
  }

  // pos_ must already be on a character that is not blank, so callers run AtEnd or SkipBlanks
  // first.
  Token Next() {
    // From here on a '#' on the same line no longer counts as a directive and is rejected as an
    // unexpected character.
    lineStart_ = false;
    Token token;
    token.where = Here();
    char c = text_[pos_];
    if (c == '"') {
      token.kind = TokenKind::String;
      token.text = ReadString();
    } else if (c == 'L' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
      // The L prefix is dropped, so L"abc" and "abc" give the same token. This case has to come
      // before the name case, since L can also start a name.
      ++pos_;
      token.kind = TokenKind::String;
      token.text = ReadString();
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      token.kind = TokenKind::Number;
      token.number = ReadNumber();
    } else if (IsNameStart(c)) {
      token.kind = TokenKind::Name;
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) token.text += text_[pos_++];
    } else if (std::string(",|(){}+-~&").find(c) != std::string::npos) {
      token.kind = TokenKind::Punct;
      token.text = std::string(1, c);
      ++pos_;
    } else {
      throw CompileError(Here(), std::string("unexpected character '") + c + "'");
    }
    return token;
  }

 private:
  // Skips spaces and comments; with stopAtNewline, stops before a line break
  // that is not inside a block comment.
  void SkipBlanks(bool stopAtNewline) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        if (stopAtNewline) return;
        ++line_;
        ++pos_;
        lineStart_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        SkipBlockComment();
      } else {
        return;
      }
    }
  }

  void SkipBlockComment() {
    // Kept so that the error points at the opening of the comment and not at the end of the file.
    SourceLocation start = Here();
    pos_ += 2;
    while (pos_ < text_.size() && text_.compare(pos_, 2, "*/") != 0) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) throw CompileError(start, "unterminated comment");
    pos_ += 2;
  }

  Token ReadSystemHeaderName() {
    Token token{TokenKind::String, "", 0, Here()};
    size_t end = text_.find('>', pos_);
    // Without a line break find returns npos, the largest size_t, so the second test holds only
    // when a line break comes before the '>'.
    if (end == std::string::npos || text_.find('\n', pos_) < end) {
      throw CompileError(Here(), "unterminated header name");
    }
    const std::string_view name = std::string_view(text_).substr(pos_ + 1, end - pos_ - 1);
    token.text.reserve(name.size() + 2);
    // The brackets stay in the text because Include tells system headers from quoted files by the
    // leading '<'.
    token.text.push_back('<');
    token.text.append(name);
    token.text.push_back('>');
    pos_ = end + 1;
    return token;
  }

  int64_t ReadNumber() {
    int base = 10;
    if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0) {
      base = 16;
      pos_ += 2;
    }
    int64_t value = 0;
    size_t digits = 0;
    while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
      // A letter that is no digit in this base ends the number: 12ab stops after 12, and the check
      // for a following name character then rejects it.
      if (digit >= base) break;
      value = value * base + digit;
      // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
      // and cannot overflow int64_t.
      if (value > kMaxNumber) throw CompileError(Here(), "number too large");
      ++pos_;
      ++digits;
    }
    // Reached with 0x alone; a decimal number has at least the digit that made Next call this.
    if (digits == 0) throw CompileError(Here(), "hexadecimal number without digits");
    while (pos_ < text_.size() && std::strchr("lLuU", text_[pos_]) != nullptr) ++pos_;
    if (pos_ < text_.size() && IsNameChar(text_[pos_])) {
      throw CompileError(Here(), "malformed number");
    }
    return value;
  }

  std::string ReadString() {
    SourceLocation start = Here();
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw CompileError(start, "unterminated string");
      }
      char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one quote inside the string: "a""b" yields a"b.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          out += '"';
          ++pos_;
          continue;
        }
        return out;
      }
      if (c == '\\') {
        out += ReadEscape();
      } else {
        out += c;
      }
    }
  }

  char ReadEscape() {
    if (pos_ >= text_.size()) throw CompileError(Here(), "unterminated string");
    char c = text_[pos_++];
    switch (c) {
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case 'r':
        return '\r';
      case 'a':
        return '\a';
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'v':
        return '\v';
      case '\\':
        return '\\';
      case '"':
        return '"';
      case '\'':
        return '\'';
      case '?':
        return '?';
      case 'x':
        return ReadEscapedNumber(16, 2);
      default:
        if (c >= '0' && c <= '7') {
          // Steps back so that the first octal digit is read again as part of the number.
          --pos_;
          return ReadEscapedNumber(8, 3);
        }
        throw CompileError(Here(), std::string("unknown escape sequence '\\") + c + "'");
    }
  }

  // Reads up to maxDigits digits and stops early at a character that is no digit in the base. Both
  // \x41 and \101 give 65, while \777 would be 511 and is rejected because it does not fit in a
  // byte.
  char ReadEscapedNumber(int base, int maxDigits) {
    int value = 0;
    int digits = 0;
    while (digits < maxDigits && pos_ < text_.size()) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
      // 99 is above both bases in use, so any other character ends the loop.
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                              : 99;
      if (digit >= base) break;
      value = value * base + digit;
      ++pos_;
      ++digits;
    }
    if (digits == 0 || value > 0xFF) throw CompileError(Here(), "malformed escape sequence");
    return static_cast<char>(value);
  }

  std::string text_;
  std::string file_;
  size_t pos_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

std::string ReadWholeFile(const std::filesystem::path& path, const SourceLocation& where) {
  // Binary mode keeps the bytes unchanged; the '\r' of a CRLF line end is skipped as a blank by
  // the lexer.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(where, "cannot open '" + path.string() + "'");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SourceReader::SourceReader(std::vector<std::filesystem::path> includeDirs)
    : includeDirs_(std::move(includeDirs)) {}

std::vector<Token> SourceReader::Read(const std::filesystem::path& script) {
  // There is no script line to blame yet, so this is a plain runtime_error.
  if (!std::filesystem::is_regular_file(script)) {
    throw std::runtime_error("cannot open '" + script.string() + "'");
  }
  ReadFile(script, SourceLocation{script.string(), 0}, 0);
  Token end;
  end.where = tokens_.empty() ? SourceLocation{script.string(), 1} : tokens_.back().where;
  tokens_.push_back(end);
  return std::move(tokens_);
}

void SourceReader::ReadFile(const std::filesystem::path& path, const SourceLocation& includedFrom,
                            int depth) {
  std::error_code ignored;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ignored);
  if (onceFiles_.count(canonical) != 0) return;
  Lexer lexer(ReadWholeFile(path, includedFrom), path.string());
  files_.push_back(path);
  while (!lexer.AtEnd()) {
    if (lexer.AtDirective()) {
      SourceLocation where = lexer.Here();
      auto [name, args] = lexer.ReadDirective();
      // Handled here and not in HandleDirective, because the canonical path is known only here.
      if (name == "pragma" && args.size() == 1 && args[0].IsName("once")) {
        onceFiles_.insert(canonical);
        continue;
      }
      HandleDirective(name, std::move(args), path, where, depth);
    } else {
      // Each token from the file starts with an empty set, as no define is being expanded yet.
      std::set<std::string> expanding;
      Emit(lexer.Next(), expanding);
    }
  }
}

void SourceReader::HandleDirective(const std::string& name, std::vector<Token> args,
                                   const std::filesystem::path& current,
                                   const SourceLocation& where, int depth) {
  if (name == "include") {
    Include(args, current, where, depth);
  } else if (name == "define") {
    Define(std::move(args), where);
  } else if (name == "pragma" && !args.empty() && args[0].IsName("code_page")) {
    // The scripts are single-byte text; the bytes are kept as they are.
  } else {
    throw CompileError(where, "unsupported directive '#" + name + "'");
  }
}

void SourceReader::Include(const std::vector<Token>& args, const std::filesystem::path& current,
                           const SourceLocation& where, int depth) {
  if (args.size() != 1 || args[0].kind != TokenKind::String) {
    throw CompileError(where, "#include expects a file name");
  }
  const std::string& name = args[0].text;
  if (name.front() == '<') {
    std::string header = name.substr(1, name.size() - 2);
    if (kSystemHeaders.count(header) == 0) {
      throw CompileError(where, "unknown system header <" + header + ">");
    }
    return;  // the Win32 names are built into the compiler
  }
  if (depth >= kMaxIncludeDepth) throw CompileError(where, "#include nested too deeply");
  ReadFile(FindInclude(name, current, where), where, depth + 1);
}

std::filesystem::path SourceReader::FindInclude(const std::string& name,
                                                const std::filesystem::path& current,
                                                const SourceLocation& where) const {
  // The including file's own directory wins over includeDirs_, which are then tried in order.
  std::filesystem::path candidate = current.parent_path() / name;
  if (std::filesystem::exists(candidate)) return candidate;
  for (const auto& dir : includeDirs_) {
    if (std::filesystem::exists(dir / name)) return dir / name;
  }
  throw CompileError(where, "cannot find include file '" + name + "'");
}

void SourceReader::Define(std::vector<Token> args, const SourceLocation& where) {
  if (args.empty() || args[0].kind != TokenKind::Name) {
    throw CompileError(where, "#define expects a name");
  }
  std::string name = args[0].text;
  args.erase(args.begin());
  // The value is stored unexpanded and may be empty. A later #define of the same name replaces it
  // for the tokens that follow.
  defines_[name] = std::move(args);
}

// Expands recursively, with expanding holding the names currently being replaced. With A defined
// as B and B as A, the token A becomes B, then A again, which is emitted as it is because A is
// still in the set.
void SourceReader::Emit(const Token& token, std::set<std::string>& expanding) {
  if (token.kind == TokenKind::Name) {
    auto define = defines_.find(token.text);
    if (define != defines_.end() && expanding.count(token.text) == 0) {
      expanding.insert(token.text);
      for (Token replacement : define->second) {
        // Errors in a replaced value are reported where the name is used, not at its #define. The
        // loop works on a copy, so the stored define keeps its own location.
        replacement.where = token.where;
        Emit(replacement, expanding);
      }
      // Removed again so that a second use of the name beside this one, as in X | X within another
      // define, is expanded too.
      expanding.erase(token.text);
      return;
    }
  }
  tokens_.push_back(token);
}

}  // namespace fiorc
