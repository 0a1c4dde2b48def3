// The host records as text: one table of fields per record, printed as
// "name: value" lines or as one JSON object from the same table.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host/images/logical_palette.h"
#include "records/host_records.h"

struct NumberValue {
  int64_t value;
  std::string note;  // shown after the number in plain text, e.g. the data type's name
};
struct TextValue {
  std::string bytes;  // single-byte characters up to the field's terminating zero
};
struct BytesValue {
  std::vector<uint8_t> bytes;
};
struct PaletteValue {
  bool present;  // the record has a palette handle
  std::vector<RgbColor> entries;
};
struct TransparencyEntry {
  uint32_t color;  // 0x00BBGGRR
  uint8_t opacity;
};
struct TransparencyValue {
  int32_t count;
  int32_t colorCount;
  std::vector<TransparencyEntry> entries;  // the first count entries
};
using FieldValue =
    std::variant<NumberValue, TextValue, BytesValue, PaletteValue, TransparencyValue>;

struct PrintedField {
  const char* name;  // as in the record
  FieldValue (*read)(const CRecordView& record);
};

// Every field of the FormatInfoRecord but its unused tail.
std::span<const PrintedField> FormatInfoFields();
// The fields of the FileDataRecord that the module fills, and the host's
// filePath and fileSize; palette and transparency read through to their contents.
std::span<const PrintedField> FileDataFields();

std::string FormatPlain(std::span<const PrintedField> fields, const CRecordView& record);
std::string FormatJson(std::span<const PrintedField> fields, const CRecordView& record);
