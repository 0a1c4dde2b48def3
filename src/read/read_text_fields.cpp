#include "read/read_text_fields.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/code_page_1252.h"
#include "records/host_records.h"

namespace {

template <class Field>
void StoreText(CRecordView& record, const char* text) {
  record.SetText<Field>(text);
}

struct TextFieldEntry {
  const char* keyword;
  void (*store)(CRecordView& record, const char* text);
};

// Each field keeps at most its width less the terminator: 3, 250 and 40 characters.
constexpr TextFieldEntry kTextFields[] = {
    {"Author", StoreText<FileData::AuthorText>},
    {"Description", StoreText<FileData::DescriptionText>},
    {"Software", StoreText<FileData::SoftwareText>},
};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The loop stops at the first terminator, so the last comparison holds only when both strings end
// together: "author" matches "Author", but "Authors" does not.
bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  return *a == *b;
}

// The longest field, Description, and its terminator.
constexpr SIZE_T kMaxFieldText = FileData::DescriptionText::width;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes that start a character in UTF-8, the length of its form, the bits
// the first byte carries and the least character that form may stand for.
struct Utf8Lead {
  unsigned char first, last;
  int length;
  unsigned char bits;
  char32_t least;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7F, 1, 0x7F, 0},
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

// The next character of UTF-8 text at *text, which moves past it; 0xFFFD for
// a byte that starts no well-formed character, which is passed alone. The
// text's terminator ends any form it cuts short.
char32_t NextCharacter(const unsigned char** text) {
  const unsigned char* at = *text;
  *text = at + 1;
  const Utf8Lead* lead =
      std::find_if(std::begin(kUtf8Leads), std::end(kUtf8Leads),
                   [&](const Utf8Lead& l) { return at[0] >= l.first && at[0] <= l.last; });
  if (lead == std::end(kUtf8Leads)) return 0xFFFD;
  char32_t c = at[0] & lead->bits;
  for (int i = 1; i < lead->length; ++i) {
    if (!IsContinuation(at[i])) return 0xFFFD;
    c = (c << 6) | (at[i] & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are not characters.
  if (c < lead->least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0xFFFD;
  *text = at + lead->length;
  return c;
}

// The code page's byte of a character: the five bytes it leaves unassigned
// stand for the characters of their own numbers, as Windows converts them.
char ByteOfCharacter(char32_t c) {
  if (std::optional<unsigned char> byte = cp1252::ByteOfCharacter(c))
    return static_cast<char>(*byte);
  if (c >= 0x80 && c < 0xA0 && cp1252::CharacterOfByte(static_cast<unsigned char>(c)) == 0) {
    return static_cast<char>(c);
  }
  return '?';
}

// UTF-8 text in the code page, as much as the longest field holds.
void CodePageFromUtf8(const char* utf8, char (&out)[kMaxFieldText]) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
  SIZE_T n = 0;
  while (*text != '\0' && n + 1 < kMaxFieldText) out[n++] = ByteOfCharacter(NextCharacter(&text));
  out[n] = '\0';
}

bool IsInternational(const png_text& entry) {
  return entry.compression == PNG_ITXT_COMPRESSION_NONE ||
         entry.compression == PNG_ITXT_COMPRESSION_zTXt;
}

}  // namespace

void ReadTextFields(const CPngReadContext& codec, CRecordView& record) {
  for (const TextFieldEntry& field : kTextFields) field.store(record, "");
  png_const_textp texts = nullptr;
  const int count = codec.Texts(&texts);
  for (int i = 0; i < count; ++i) {
    const char* text = texts[i].text != nullptr ? texts[i].text : "";
    char converted[kMaxFieldText];
    if (IsInternational(texts[i])) {
      CodePageFromUtf8(text, converted);
      text = converted;
    }
    for (const TextFieldEntry& field : kTextFields) {
      if (EqualsIgnoringAsciiCase(texts[i].key, field.keyword)) field.store(record, text);
    }
  }
}
