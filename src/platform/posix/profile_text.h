// The text of a profile (INI) file, as lines kept byte for byte, with the
// lookups and edits of the profile functions. Section and key names compare
// without regard to case; the first section of a name is the section, and the
// first key of a name within it is the key. Lines that are neither a section
// header nor "key=value" (blank lines, comments starting with ';' or '#') are
// only ever carried along.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fiowin {

class ProfileText {
 public:
  explicit ProfileText(std::string_view text);

  // The key's value, trimmed and without surrounding double quotes.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Replaces the key's value in place, or adds the key at the end of its
  // section, or the section at the end of the text.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  // Deletes every section of that name with everything in it.
  void DeleteSection(std::string_view section);

  std::string Text() const;

 private:
  struct Line {
    std::string text;
    std::string ending;  // "\n", "\r\n", or empty on a last line without one
  };

  size_t FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  size_t FindKey(size_t header, std::string_view key) const;
  void InsertLine(size_t index, std::string text);

  std::string byteOrderMark_;
  std::vector<Line> lines_;
  std::string newline_;  // for added lines: the text's own line ending
};

// Trims the characters Windows treats as blanks around names and values.
std::string_view TrimBlanks(std::string_view text);

// Whether two section or key names are the same, ASCII letters compared
// without regard to case.
bool NamesMatch(std::string_view a, std::string_view b);

}  // namespace fiowin
