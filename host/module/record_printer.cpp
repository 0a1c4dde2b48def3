/*
 * Turns a record of the module into text, either plain lines or a JSON object. Each table pairs a
 * printed name with the function that reads that field into a FieldValue; the format functions
 * walk a table in its order, call the reader and hand the value to a formatter through std::visit.
 * Reading and wording are thus separate: a new field needs a table entry, while a new kind of
 * value needs an overload in both formatters before the code compiles. The plain form is shortened
 * and annotated for people, the JSON form carries the entries in full and leaves the notes out.
 */
#include "host/module/record_printer.h"

#include <algorithm>
#include <cstdio>

#include "host/text/code_page.h"
#include "records/host_data_type.h"
#include "records/host_types.h"

namespace {

// Widening to 64 bits lets signed and unsigned 32-bit fields share one kind of value: an unsigned
// 4294967295 prints as that and not as -1.
template <class F>
FieldValue ReadNumber(const CRecordView& record) {
  return NumberValue{static_cast<int64_t>(record.Get<F>()), ""};
}

// The extra byte leaves room for a terminator when the text fills its whole field.
template <class F>
FieldValue ReadText(const CRecordView& record) {
  char text[F::width + 1];
  record.GetText<F>(text, sizeof text);
  return TextValue{text};
}

// Copies the full width, zero bytes included, where text would end at the first zero.
template <class F>
FieldValue ReadBytes(const CRecordView& record) {
  std::vector<uint8_t> bytes(F::width);
  for (SIZE_T i = 0; i < F::width; ++i) bytes[i] = record.GetAt<uint8_t>(F::offset + i);
  return BytesValue{bytes};
}

struct DataTypeName {
  uint32_t code;
  const char* name;
};
constexpr DataTypeName kDataTypeNames[] = {
    {HDT_CMYK32, "HDT_CMYK32"}, {HDT_RGB24, "HDT_RGB24"}, {HDT_INDEX8, "HDT_INDEX8"},
    {HDT_INDEX4, "HDT_INDEX4"}, {HDT_RGB16, "HDT_RGB16"}, {HDT_GRAY8, "HDT_GRAY8"},
    {HDT_BW1, "HDT_BW1"},       {HDT_RGB32, "HDT_RGB32"}, {HDT_TYPE1024, "HDT_TYPE1024"},
};

FieldValue ReadDataType(const CRecordView& record) {
  uint32_t code = record.Get<FileData::DataType>();
  // A code missing from the table leaves known at the end, which must not be read; the number is
  // still printed, with "unknown" as its note.
  const DataTypeName* known =
      std::find_if(std::begin(kDataTypeNames), std::end(kDataTypeNames),
                   [code](const DataTypeName& n) { return n.code == code; });
  return NumberValue{code, known == std::end(kDataTypeNames) ? "unknown" : known->name};
}

// Resolutions are pixels per inch times 10000.
template <class F>
FieldValue ReadResolution(const CRecordView& record) {
  int32_t value = record.Get<F>();
  char note[32];
  // 720000 gives "72 ppi" and 720090 gives "72.0090 ppi". Four decimals show each step of 1/10000,
  // so the note loses nothing.
  if (value % 10000 == 0) {
    std::snprintf(note, sizeof note, "%d ppi", value / 10000);
  } else {
    std::snprintf(note, sizeof note, "%.4f ppi", value / 10000.0);
  }
  return NumberValue{value, note};
}

// Presence is taken from the handle and not from the entries, so a palette without entries differs
// from no palette: "0 entries" against "none", or [] against null.
FieldValue ReadPalette(const CRecordView& record) {
  uint32_t handle = record.Get<FileData::Palette>();
  return PaletteValue{handle != 0, ReadPaletteEntries(PaletteFromValue(handle))};
}

FieldValue ReadTransparency(const CRecordView& record) {
  TransparencyValue table{
      record.Get<TransparencyTable::Count>(), record.Get<TransparencyTable::ColorCount>(), {}};
  // The count comes from the record and may be negative or beyond the table, so the loop is held
  // to the entries that exist. The printed count stays as recorded: -1 shows as -1, with no
  // entries.
  int32_t shown = std::clamp(table.count, 0, TransparencyTable::kEntryCount);
  for (int32_t i = 0; i < shown; ++i) {
    table.entries.push_back({TransparencyTable::GetEntryColor(record, i),
                             TransparencyTable::GetEntryOpacity(record, i)});
  }
  return table;
}

namespace fi = FormatInfo;
// The order here is the order of the output, and the names serve as JSON keys, which FormatJson
// writes without escaping: a name must hold no quote or backslash.
constexpr PrintedField kFormatInfoFields[] = {
    {"infoVersion", ReadNumber<fi::InfoVersion>},   {"infoVersion2", ReadNumber<fi::InfoVersion2>},
    {"presetLong4", ReadNumber<fi::PresetLong4>},   {"presetLong8", ReadNumber<fi::PresetLong8>},
    {"presetLong12", ReadNumber<fi::PresetLong12>}, {"presetLong16", ReadNumber<fi::PresetLong16>},
    {"presetLong20", ReadNumber<fi::PresetLong20>}, {"presetLong24", ReadNumber<fi::PresetLong24>},
    {"extension", ReadText<fi::Extension>},         {"formatName", ReadText<fi::FormatName>},
    {"presetLong80", ReadNumber<fi::PresetLong80>}, {"presetLong84", ReadNumber<fi::PresetLong84>},
    {"presetLong88", ReadNumber<fi::PresetLong88>}, {"presetWord92", ReadNumber<fi::PresetWord92>},
};

namespace fd = FileData;
// Most fields print as plain numbers or text; resolutions, data type, palette and transparency
// have readers that add a note or gather entries.
constexpr PrintedField kFileDataFields[] = {
    {"filePath", ReadText<fd::FilePath>},
    {"authorText", ReadText<fd::AuthorText>},
    {"softwareText", ReadText<fd::SoftwareText>},
    {"descriptionText", ReadText<fd::DescriptionText>},
    {"presetWord560", ReadNumber<fd::PresetWord560>},
    {"presetWord562", ReadNumber<fd::PresetWord562>},
    {"presetLong564", ReadNumber<fd::PresetLong564>},
    {"fileSize", ReadNumber<fd::FileSize>},
    {"readable", ReadNumber<fd::Readable>},
    {"presetLong576", ReadNumber<fd::PresetLong576>},
    {"presetLong580", ReadNumber<fd::PresetLong580>},
    {"presetLong584", ReadNumber<fd::PresetLong584>},
    {"bitsPerPixel", ReadNumber<fd::BitsPerPixel>},
    {"width", ReadNumber<fd::Width>},
    {"height", ReadNumber<fd::Height>},
    {"xResolution", ReadResolution<fd::XResolution>},
    {"yResolution", ReadResolution<fd::YResolution>},
    {"dataType", ReadDataType},
    {"palette", ReadPalette},
    {"presetLong616", ReadNumber<fd::PresetLong616>},
    {"presetBlock648", ReadBytes<fd::PresetBlock648>},
    {"presetWord682", ReadNumber<fd::PresetWord682>},
    {"extensionSize", ReadNumber<fd::ExtensionSize>},
    {"presetLong692", ReadNumber<fd::PresetLong692>},
    {"presetLong696", ReadNumber<fd::PresetLong696>},
    {"presetLong704", ReadNumber<fd::PresetLong704>},
    {"presetLong708", ReadNumber<fd::PresetLong708>},
    {"hasAlpha", ReadNumber<fd::HasAlpha>},
    {"transparentColorValid", ReadNumber<fd::TransparentColorValid>},
    {"transparentRed", ReadNumber<fd::TransparentRed>},
    {"transparentGreen", ReadNumber<fd::TransparentGreen>},
    {"transparentBlue", ReadNumber<fd::TransparentBlue>},
    {"transparency", ReadTransparency},
    {"interlaced", ReadNumber<fd::Interlaced>},
};

// Plain text shows at most this many palette or table entries.
constexpr size_t kPlainEntryLimit = 16;

// Takes bytes in the module's code page and returns a quoted UTF-8 string. The loop variable is
// unsigned so that bytes above 127 do not turn negative, which would spoil the four-digit escape.
std::string TextForJson(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsUnshowableModuleByte(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      AppendUtf8(out, CharacterOfModuleByte(c));
    }
  }
  return out + "\"";
}

// The seven characters and the terminator fill the buffer exactly; 255, 128, 0 gives #ff8000.
std::string HexColor(RgbColor c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// A colour reference keeps red in its lowest byte: 0x000080FF is red 255, green 128, blue 0.
RgbColor ColorOfReference(uint32_t color) {
  return {GetRValue(color), GetGValue(color), GetBValue(color)};
}

// " (N more)" when items were left out.
std::string MoreSuffix(size_t total) {
  // With a limit of 16, 20 entries end in " ... (4 more)" and 16 add nothing.
  return total > kPlainEntryLimit ? " ... (" + std::to_string(total - kPlainEntryLimit) + " more)"
                                  : "";
}

// Words each kind of value for one line of plain text. A note follows its number in brackets, as
// in "720000 (72 ppi)".
struct PlainFormatter {
  std::string operator()(const NumberValue& v) const {
    return std::to_string(v.value) + (v.note.empty() ? "" : " (" + v.note + ")");
  }
  std::string operator()(const TextValue& v) const { return ShownModuleText(v.bytes); }
  std::string operator()(const BytesValue& v) const {
    std::string hex;
    char digits[4];
    for (uint8_t b : v.bytes) {
      // Two digits for each byte keep the run readable without separators: 1 and 171 give "01ab".
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    return hex;
  }
  std::string operator()(const PaletteValue& v) const {
    if (!v.present) return "none";
    std::string text = std::to_string(v.entries.size()) + " entries";
    for (size_t i = 0; i < v.entries.size() && i < kPlainEntryLimit; ++i) {
      text += (i == 0 ? ": " : " ") + HexColor(v.entries[i]);
    }
    return text + MoreSuffix(v.entries.size());
  }
  std::string operator()(const TransparencyValue& v) const {
    std::string text =
        "count " + std::to_string(v.count) + ", colorCount " + std::to_string(v.colorCount);
    for (size_t i = 0; i < v.entries.size() && i < kPlainEntryLimit; ++i) {
      // An entry reads as colour/opacity, such as #ff0000/128. The number left out is counted from
      // the entries gathered, not from the record's own count.
      text += (i == 0 ? ", entries: " : " ") + HexColor(ColorOfReference(v.entries[i].color)) +
              "/" + std::to_string(v.entries[i].opacity);
    }
    return text + MoreSuffix(v.entries.size());
  }
};

// Words the same values as JSON, with no limit on entries. Palette colours become [red, green,
// blue], while a transparency colour stays the raw number of its reference, 33023 for #ff8000.
struct JsonFormatter {
  std::string operator()(const NumberValue& v) const { return std::to_string(v.value); }
  std::string operator()(const TextValue& v) const { return TextForJson(v.bytes); }
  std::string operator()(const BytesValue& v) const {
    std::string list = "[";
    for (size_t i = 0; i < v.bytes.size(); ++i) {
      list += (i ? ", " : "") + std::to_string(v.bytes[i]);
    }
    return list + "]";
  }
  std::string operator()(const PaletteValue& v) const {
    if (!v.present) return "null";
    std::string list = "[";
    for (size_t i = 0; i < v.entries.size(); ++i) {
      const RgbColor& c = v.entries[i];
      list += (i ? ", [" : "[") + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
              std::to_string(c.blue) + "]";
    }
    return list + "]";
  }
  std::string operator()(const TransparencyValue& v) const {
    std::string text = "{\"count\": " + std::to_string(v.count) +
                       ", \"colorCount\": " + std::to_string(v.colorCount) + ", \"entries\": [";
    for (size_t i = 0; i < v.entries.size(); ++i) {
      // The std::string is needed because two character pointers cannot be added.
      text += (i ? ", " : "") + std::string("{\"color\": ") + std::to_string(v.entries[i].color) +
              ", \"opacity\": " + std::to_string(v.entries[i].opacity) + "}";
    }
    return text + "]}";
  }
};

}  // namespace

// The spans point at constant tables that last as long as the program, so callers may keep them.
std::span<const PrintedField> FormatInfoFields() { return kFormatInfoFields; }
std::span<const PrintedField> FileDataFields() { return kFileDataFields; }

std::string FormatPlain(std::span<const PrintedField> fields, const CRecordView& record) {
  std::string text;
  for (const PrintedField& field : fields) {
    std::string value = std::visit(PlainFormatter{}, field.read(record));
    // An empty value leaves out the space too, so the line ends right after the colon.
    text += std::string(field.name) + ":" + (value.empty() ? "" : " " + value) + "\n";
  }
  return text;
}

std::string FormatJson(std::span<const PrintedField> fields, const CRecordView& record) {
  std::string text = "{";
  for (size_t i = 0; i < fields.size(); ++i) {
    // The comma goes before each field but the first, so none trails the last one, and an empty
    // list of fields gives "{}".
    text += (i ? ", \"" : "\"") + std::string(fields[i].name) +
            "\": " + std::visit(JsonFormatter{}, fields[i].read(record));
  }
  return text + "}\n";
}
