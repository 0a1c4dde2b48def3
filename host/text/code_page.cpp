#include "host/text/code_page.h"

#include <cstdio>
#include <optional>

#include "frame/settings.h"
#include "host/host_failure.h"
#include "platform/code_page_1252.h"

namespace {

struct Decoded {
  char32_t character;
  size_t length;  // 0: the bytes at that place are not UTF-8
};

// The UTF-8 sequence at the start of text: shortest form, no surrogates.
Decoded DecodeUtf8(std::string_view text) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return {0, 0};
  char32_t character = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    character = (character << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < kSmallest[length] || character > 0x10FFFF || surrogate) return {0, 0};
  return {character, length};
}

std::string NameOfCharacter(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  std::string name = "'";
  AppendUtf8(name, character);
  return name + "' (" + code + ")";
}

std::string ByteName(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// Each character of the typed text through take(character, bytes); throws for
// bytes that are not text in the encoding.
template <class Take>
void ForEachTypedCharacter(std::string_view typed, TypedEncoding encoding, Take take) {
  for (size_t at = 0; at < typed.size();) {
    unsigned char byte = static_cast<unsigned char>(typed[at]);
    if (encoding == TypedEncoding::kWindows1252 || byte < 0x80) {
      take(std::optional<unsigned char>(byte), CharacterOfModuleByte(byte));
      ++at;
      continue;
    }
    if (encoding == TypedEncoding::kAscii) {
      throw CInputProblem("byte " + ByteName(byte) +
                          " is not ASCII, and the locale's encoding is neither UTF-8 nor "
                          "Latin-1; only ASCII text is taken");
    }
    Decoded decoded = DecodeUtf8(typed.substr(at));
    if (decoded.length == 0) {
      throw CInputProblem("byte " + ByteName(byte) + " at position " + std::to_string(at + 1) +
                          " is not UTF-8 text");
    }
    // The C1 controls have no place in a text; 1252 puts characters there.
    bool control = decoded.character >= 0x80 && decoded.character < 0xA0;
    take(control ? std::nullopt : cp1252::ByteOfCharacter(decoded.character), decoded.character);
    at += decoded.length;
  }
}

}  // namespace

char32_t CharacterOfModuleByte(unsigned char byte) { return cp1252::CharacterOfByte(byte); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ModuleTextFromTyped(std::string_view typed, TypedEncoding encoding) {
  std::string text;
  ForEachTypedCharacter(typed, encoding,
                        [&](std::optional<unsigned char> byte, char32_t character) {
                          if (!byte) {
                            throw CInputProblem(NameOfCharacter(character) +
                                                " has no code in the module's code page, "
                                                "Windows-1252");
                          }
                          text += static_cast<char>(*byte);
                        });
  return text;
}

std::string ModuleTextFromTyped(std::string_view typed) {
  return ModuleTextFromTyped(typed, TypedTextEncoding());
}

std::string DescriptionFromTyped(const std::string& what, std::string_view typed) {
  std::string text;
  try {
    text = ModuleTextFromTyped(typed);
  } catch (const CInputProblem& problem) {
    ThrowUsage(what + ": " + problem.what());
  }
  if (text.size() > kDescriptionChars) {
    ThrowUsage(what + " takes at most " + std::to_string(kDescriptionChars) + " characters");
  }
  if (text.find_first_of("\r\n") != std::string::npos) ThrowUsage(what + " takes a single line");
  return text;
}

std::string ModuleTextFromTypedOrMarked(std::string_view typed) {
  try {
    std::string text;
    ForEachTypedCharacter(typed, TypedTextEncoding(),
                          [&](std::optional<unsigned char> byte, char32_t) {
                            text += byte ? static_cast<char>(*byte) : '?';
                          });
    return text;
  } catch (const CInputProblem&) {
    // Bytes that are no text at all reach the record unchanged.
    return std::string(typed);
  }
}

bool IsUnshowableModuleByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f || CharacterOfModuleByte(byte) == 0;
}

std::string ShownModuleText(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (IsUnshowableModuleByte(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      AppendUtf8(out, CharacterOfModuleByte(c));
    }
  }
  return out;
}
