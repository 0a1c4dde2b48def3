/*
 * Splits a profile's text into lines with their endings, edits those lines and joins them again,
 * so untouched lines come back byte for byte. No index of sections or keys is kept: each lookup
 * runs ParseLine over the stored lines, which leaves nothing to update after an edit. A lookup
 * finds the header with FindSection, then the key with FindKey between that header and SectionEnd.
 * Both finders return lines_.size() for "not found", and callers must test for it before using the
 * index.
 */
#include "profile_text.h"

#include <algorithm>

namespace fiowin {
namespace {

// A line feed is absent because the constructor splits there; a carriage return can remain inside
// a line, so it counts as a blank.
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCommentStarts = ";#";

enum class LineKind { kSection, kKey, kOther };

struct LineParts {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::string_view value;
  size_t valueStart = 0;  // where the value begins in the line, for a key
};

// The returned views point into the given text, so they hold only while that line stays unchanged.
LineParts ParseLine(std::string_view text) {
  LineParts parts;
  std::string_view trimmed = TrimBlanks(text);
  // Only a marker at the start of a line makes a comment: ";a=1" is no key, while "a=1 ;x" has the
  // value "1 ;x".
  if (trimmed.empty() || kCommentStarts.find(trimmed.front()) != std::string_view::npos) {
    return parts;
  }
  // Tested before the '=' search, so "[a=b]" is a section header and not a key.
  if (trimmed.front() == '[') {
    std::string_view inside = trimmed.substr(1);
    parts.kind = LineKind::kSection;
    // Without a ']' the name runs to the end of the line, so "[intl" also names "intl"; text after
    // the ']' is ignored.
    parts.name = TrimBlanks(inside.substr(0, inside.find(']')));
    return parts;
  }
  // Searches the untrimmed text so that valueStart is an offset into the stored line, as SetValue
  // needs. In "key = 5" the '=' is at 4 and the value starts at 6.
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return parts;
  parts.kind = LineKind::kKey;
  parts.name = TrimBlanks(text.substr(0, equals));
  size_t valueStart = text.find_first_not_of(kBlanks, equals + 1);
  parts.valueStart = valueStart == std::string_view::npos ? text.size() : valueStart;
  parts.value = TrimBlanks(text.substr(parts.valueStart));
  return parts;
}

std::string_view WithoutQuotes(std::string_view value) {
  // The size check keeps a lone quote as it is. One pair is removed at most.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

void AddUniqueName(std::vector<std::string>& names, std::string_view name) {
  auto same = [&](const std::string& known) { return NamesMatch(known, name); };
  if (std::none_of(names.begin(), names.end(), same)) names.emplace_back(name);
}

}  // namespace

bool NamesMatch(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The four-iterator form also compares lengths, so a prefix does not match. Bytes outside A-Z
  // must be identical.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

ProfileText::ProfileText(std::string_view text) {
  // The mark is set apart because a first line still carrying it would not begin with '[' and its
  // section would be lost; Text puts it back.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    byteOrderMark_ = kByteOrderMark;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    std::string_view ending = newline == std::string_view::npos ? "" : "\n";
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Only a line ended by a line feed gives up its carriage return. A last line "a\r" without one
    // keeps it in its text.
    if (!ending.empty() && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      ending = "\r\n";
    }
    lines_.push_back(Line{std::string(line), std::string(ending)});
  }
  // The first line that has an ending decides for added lines, even in a text with mixed endings.
  auto ended = std::find_if(lines_.begin(), lines_.end(),
                            [](const Line& line) { return !line.ending.empty(); });
  newline_ = ended == lines_.end() ? "\n" : ended->ending;
}

std::optional<std::string> ProfileText::Value(std::string_view section,
                                              std::string_view key) const {
  size_t header = FindSection(section);
  if (header == lines_.size()) return std::nullopt;
  size_t line = FindKey(header, key);
  if (line == lines_.size()) return std::nullopt;
  return std::string(WithoutQuotes(ParseLine(lines_[line].text).value));
}

std::vector<std::string> ProfileText::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    LineParts parts = ParseLine(line.text);
    if (parts.kind == LineKind::kSection) AddUniqueName(names, parts.name);
  }
  return names;
}

std::vector<std::string> ProfileText::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  size_t header = FindSection(section);
  if (header == lines_.size()) return names;
  for (size_t i = header + 1; i < SectionEnd(header); ++i) {
    LineParts parts = ParseLine(lines_[i].text);
    if (parts.kind == LineKind::kKey) AddUniqueName(names, parts.name);
  }
  return names;
}

void ProfileText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string entry = std::string(key) + "=" + std::string(value);
  size_t header = FindSection(section);
  if (header == lines_.size()) {
    std::string heading = "[";
    heading.append(section).append("]");
    InsertLine(lines_.size(), heading);
    InsertLine(lines_.size(), entry);
    return;
  }
  size_t line = FindKey(header, key);
  if (line != lines_.size()) {
    std::string& text = lines_[line].text;
    // Cuts from the value to the end of the line, so the key's spelling and spacing stay: "Key =
    // old" becomes "Key = new". Old quotes and trailing blanks go.
    text.replace(ParseLine(text).valueStart, std::string::npos, value);
    return;
  }
  // Adds after the last key, so blank lines and comments that close the section stay below it. A
  // section without keys gets the entry right after its header.
  size_t last = header;
  for (size_t i = header + 1; i < SectionEnd(header); ++i) {
    if (ParseLine(lines_[i].text).kind == LineKind::kKey) last = i;
  }
  InsertLine(last + 1, entry);
}

void ProfileText::DeleteKey(std::string_view section, std::string_view key) {
  size_t header = FindSection(section);
  if (header == lines_.size()) return;
  // Searches again after each removal because the indices shift; the header lies before them and
  // stays valid. Repeated keys in this section all go.
  for (size_t line = FindKey(header, key); line != lines_.size(); line = FindKey(header, key)) {
    lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(line));
  }
}

void ProfileText::DeleteSection(std::string_view section) {
  // Each pass removes at least the header line, so the loop ends.
  for (size_t header = FindSection(section); header != lines_.size();
       header = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(header),
                 lines_.begin() + static_cast<ptrdiff_t>(SectionEnd(header)));
  }
}

std::string ProfileText::Text() const {
  std::string text = byteOrderMark_;
  for (const Line& line : lines_) text += line.text + line.ending;
  return text;
}

size_t ProfileText::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    LineParts parts = ParseLine(lines_[i].text);
    if (parts.kind == LineKind::kSection && NamesMatch(parts.name, section)) return i;
  }
  return lines_.size();
}

size_t ProfileText::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && ParseLine(lines_[i].text).kind != LineKind::kSection) ++i;
  return i;
}

size_t ProfileText::FindKey(size_t header, std::string_view key) const {
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    LineParts parts = ParseLine(lines_[i].text);
    if (parts.kind == LineKind::kKey && NamesMatch(parts.name, key)) return i;
  }
  return lines_.size();
}

void ProfileText::InsertLine(size_t index, std::string text) {
  // A last line without an ending gets one first; otherwise adding "b=2" after "a=1" would give
  // "a=1b=2".
  if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = newline_;
  lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(index), Line{std::move(text), newline_});
}

}  // namespace fiowin
