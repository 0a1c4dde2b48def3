/*
 * Fills records in memory, prints them as plain lines and as JSON from one list of fields, and
 * compares the text. Most tests set a few fields through a view over zeroed bytes, then search the
 * output for the parts those fields should give. The plain form may add notes for a reader, while
 * the JSON form keeps bare values. Counts and handles are also tried at their limits: zero,
 * negative, too large and unset.
 */
#include "host/module/record_printer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "records/host_data_type.h"
#include "records/host_types.h"

namespace {

class FileDataRecord {
 public:
  // The view is built on the buffer's address, so m_bytes must stay declared before m_view:
  // members are initialised in that order.
  FileDataRecord() : m_bytes(FileData::kSize, 0), m_view(m_bytes.data(), m_bytes.size()) {}
  CRecordView& View() { return m_view; }

 private:
  std::vector<BYTE> m_bytes;
  CRecordView m_view;
};

// The plain line of the field name.
std::string PlainValue(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Searching backwards from position 0 can match only at the start of the line, and the colon
    // keeps a name from matching a longer one that begins with it.
    if (line.rfind(name + ":", 0) == 0) return line;
  }
  return "";
}

TEST(RecordPrinter, PrintsEveryFormatInfoFieldInRecordOrder) {
  std::vector<BYTE> bytes(FormatInfo::kSize, 0);
  CRecordView record(bytes.data(), bytes.size());
  // All 16 bits set must print as 65535, not -1, whereas the -5 below must keep its sign.
  record.Set<FormatInfo::InfoVersion>(0xFFFF);
  record.Set<FormatInfo::PresetLong20>(-5);
  record.SetText<FormatInfo::Extension>("ABC");
  record.SetText<FormatInfo::FormatName>("Name");
  record.Set<FormatInfo::PresetWord92>(40);
  EXPECT_EQ(FormatPlain(FormatInfoFields(), record),
            "infoVersion: 65535\ninfoVersion2: 0\npresetLong4: 0\npresetLong8: 0\n"
            "presetLong12: 0\npresetLong16: 0\npresetLong20: -5\npresetLong24: 0\n"
            "extension: ABC\nformatName: Name\npresetLong80: 0\npresetLong84: 0\n"
            "presetLong88: 0\npresetWord92: 40\n");
}

TEST(RecordPrinter, PlainAndJsonComeFromTheSameFields) {
  FileDataRecord record;
  std::string plain = FormatPlain(FileDataFields(), record.View());
  std::string json = FormatJson(FileDataFields(), record.View());
  for (const PrintedField& field : FileDataFields()) {
    EXPECT_NE(plain.find(std::string(field.name) + ":"), std::string::npos) << field.name;
    EXPECT_NE(json.find(std::string("\"") + field.name + "\": "), std::string::npos) << field.name;
  }
  // The host's own areas are not the module's to fill.
  for (const char* unused : {"hostLong0", "hostArea620", "hostArea720"}) {
    EXPECT_EQ(json.find(unused), std::string::npos) << unused;
  }
}

TEST(RecordPrinter, NotesDataTypeAndResolution) {
  FileDataRecord record;
  record.View().Set<FileData::DataType>(HDT_INDEX4);
  // Resolutions count ten-thousandths of a pixel per inch: 720000 / 10000 prints as 72 without
  // trailing zeros, and 961234 keeps its four decimals as 96.1234.
  record.View().Set<FileData::XResolution>(720000);
  record.View().Set<FileData::YResolution>(961234);
  std::string plain = FormatPlain(FileDataFields(), record.View());
  EXPECT_EQ(PlainValue(plain, "dataType"), "dataType: 8 (HDT_INDEX4)");
  EXPECT_EQ(PlainValue(plain, "xResolution"), "xResolution: 720000 (72 ppi)");
  EXPECT_EQ(PlainValue(plain, "yResolution"), "yResolution: 961234 (96.1234 ppi)");
  std::string json = FormatJson(FileDataFields(), record.View());
  // The comma right after the 8 shows that the constant's name stays out of the JSON.
  EXPECT_NE(json.find("\"dataType\": 8,"), std::string::npos);
}

TEST(RecordPrinter, EscapesTextsInBothForms) {
  FileDataRecord record;
  record.View().SetText<FileData::DescriptionText>("a\"b\\c\nd\xe9");
  std::string plain = FormatPlain(FileDataFields(), record.View());
  // Plain text shows a backslash as it is, JSON escapes it.
  EXPECT_EQ(PlainValue(plain, "descriptionText"), "descriptionText: a\"b\\c\\x0ad\xc3\xa9");
  std::string json = FormatJson(FileDataFields(), record.View());
  EXPECT_NE(json.find("\"descriptionText\": \"a\\\"b\\\\c\\u000ad\xc3\xa9\""), std::string::npos)
      << json;
}

TEST(RecordPrinter, ShowsTheTransparencyTableUpToCount) {
  struct Case {
    int32_t count;
    std::string json;
  };
  // A count of 0 or -1 is printed as stored but lists no entries. Colours are single numbers with
  // red in the low byte, so RGB(0, 0, 255) is 255 * 65536 = 16711680.
  const Case cases[] = {
      {0, "{\"count\": 0, \"colorCount\": 3, \"entries\": []}"},
      {-1, "{\"count\": -1, \"colorCount\": 3, \"entries\": []}"},
      {2,
       "{\"count\": 2, \"colorCount\": 3, \"entries\": [{\"color\": 255, \"opacity\": 0}, "
       "{\"color\": 16711680, \"opacity\": 128}]}"},
  };
  for (const Case& c : cases) {
    FileDataRecord record;
    record.View().Set<TransparencyTable::Count>(c.count);
    record.View().Set<TransparencyTable::ColorCount>(3);
    TransparencyTable::SetEntry(record.View(), 0, RGB(255, 0, 0), 0);
    TransparencyTable::SetEntry(record.View(), 1, RGB(0, 0, 255), 128);
    TransparencyTable::SetEntry(record.View(), 2, RGB(1, 1, 1), 7);  // beyond count: not shown
    std::string json = FormatJson(FileDataFields(), record.View());
    EXPECT_NE(json.find("\"transparency\": " + c.json), std::string::npos) << json;
  }
  FileDataRecord record;
  record.View().Set<TransparencyTable::Count>(100000);  // more than the table holds
  std::string json = FormatJson(FileDataFields(), record.View());
  size_t entries = 0;
  // Each entry holds one "opacity" key, so counting the keys counts the entries.
  for (size_t at = json.find("\"opacity\""); at != std::string::npos;
       at = json.find("\"opacity\"", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, size_t(TransparencyTable::kEntryCount));
  std::string plain = FormatPlain(FileDataFields(), record.View());
  // The plain line cuts the list short, and the rest it reports is counted from the table's
  // capacity, not from the 100000 stored.
  EXPECT_NE(PlainValue(plain, "transparency").find("... (240 more)"), std::string::npos);
}

TEST(RecordPrinter, ReadsThePaletteThroughItsHandle) {
  // The record stores only the handle's value, so the palette must outlive both format calls.
  COwnedPalette palette = CreateLogicalPalette({{1, 2, 3}, {250, 251, 252}});
  ASSERT_TRUE(palette.IsValid());
  FileDataRecord record;
  record.View().Set<FileData::Palette>(ValueFromPalette(palette.Get()));
  std::string plain = FormatPlain(FileDataFields(), record.View());
  EXPECT_EQ(PlainValue(plain, "palette"), "palette: 2 entries: #010203 #fafbfc");
  std::string json = FormatJson(FileDataFields(), record.View());
  EXPECT_NE(json.find("\"palette\": [[1, 2, 3], [250, 251, 252]]"), std::string::npos);

  // A zeroed handle field means no palette, which prints as "none" in plain text and null in JSON.
  FileDataRecord none;
  EXPECT_EQ(PlainValue(FormatPlain(FileDataFields(), none.View()), "palette"), "palette: none");
  EXPECT_NE(FormatJson(FileDataFields(), none.View()).find("\"palette\": null"), std::string::npos);
}

}  // namespace
