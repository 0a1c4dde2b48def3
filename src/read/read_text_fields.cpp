/*
 * Empties the record's text fields, then compares each text chunk's keyword with a table whose
 * entries pair a keyword with the function that stores into its field.
 */
#include "read/read_text_fields.h"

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

}  // namespace

void ReadTextFields(const CPngReadContext& codec, CRecordView& record) {
  for (const TextFieldEntry& field : kTextFields) field.store(record, "");
  png_const_textp texts = nullptr;
  const int count = codec.Texts(&texts);
  for (int i = 0; i < count; ++i) {
    // Uncompressed iTXt chunks are skipped too, since libpng marks them PNG_ITXT_COMPRESSION_NONE;
    // only tEXt chunks pass.
    if (texts[i].compression != PNG_TEXT_COMPRESSION_NONE) continue;
    for (const TextFieldEntry& field : kTextFields) {
      if (EqualsIgnoringAsciiCase(texts[i].key, field.keyword)) {
        field.store(record, texts[i].text != nullptr ? texts[i].text : "");
      }
    }
  }
}
