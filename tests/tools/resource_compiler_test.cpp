// fiorc's output read back through libfiowin: the module's own string table
// and version, and every construct of resource_features.rc.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/resource_format.h"
#include "platform/posix/resources.h"
#include "platform/posix/resources_dialog.h"
#include "platform/win32.h"

namespace {

// Frees a module on every way out of a test.
class LoadedModule {
 public:
  // Takes over the handle, even a null one, so that a test can construct the object first and
  // assert on get() afterwards.
  explicit LoadedModule(HMODULE module) : module_(module) {}
  ~LoadedModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Two copies would each pass the same handle to FreeLibrary.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

std::string LoadString(HINSTANCE instance, UINT id) {
  char buffer[1024];
  // With the buffer full of 'x', the strlen below finds a terminator only where LoadStringA wrote
  // one, directly after the characters it counted. A count that included the terminator, or a
  // missing terminator, shows up as a mismatch.
  std::memset(buffer, 'x', sizeof buffer);
  int length = LoadStringA(instance, id, buffer, sizeof buffer);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(length)) << "string " << id;
  // Built from the returned count rather than from the terminator, so the caller compares exactly
  // what LoadStringA reported.
  return std::string(buffer, static_cast<size_t>(length));
}

// One expected string. The module's table and the feature script's cases share this type.
struct StringCase {
  UINT id;
  const char* text;
};

// The module's string table, complete.
const StringCase kPng32Strings[] = {
    {101, "PNG"},
    {103, "Portable Network Graphics"},
    {105, "Yes"},
    {106, "No"},
    {110, "Black & White (1-bit)"},
    {112, "Indexed 16-Color (4-bit)"},
    {113, "Indexed 256-Color (8-bit)"},
    {114, "Grayscale (8-bit)"},
    {115, "RGB HiColor (16-bit)"},
    {116, "RGB True Color (24-bit)"},
    {118, "%d Pixels/Inch"},
    {119, "%d Pixels/Cm"},
    {120, "%s KB"},
    {121, "%d Pixels"},
    {122, "None"},
    {125, "%s Bytes"},
    {126, "ZIP Compression"},
    {130, "TAMSO32.INI"},
    {131, "TF_PNG"},
    {132, "Portable Network Graphics"},
    {140, "FIO.HLP>d"},
    {161, "RGB True Color (32-bit)"},
    {162, "CMYK True Color (32-bit)"},
    {163, "R:%i G:%i B:%i                      "},
    {6000, "The PNG Save Options dialog box is currently in use by another application."},
    {7015, "Insufficient global memory."},
    {7016, "Insufficient local memory."},
    {7017, "Unable to load string."},
    {7018, "Unable to create dialog box."},
    {7019, "Invalid parameter."},
    {7020, "Unknown file format."},
    {7021, "File reading error."},
    {7022, "File writing error."},
    {7023, "Unknown file format or file with unsupported characteristics."},
    {7024, "The table for multiple entry dialogs is full."},
    {7025, "Unable to create color palette."},
    {7026, "Unknown data type or file contains unsupported characteristics."},
};

TEST(Png32Resources, EveryStringOfTheTableLoads) {
  LoadedModule module(LoadLibraryExA(PNG32_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr);
  for (const StringCase& c : kPng32Strings) {
    EXPECT_EQ(LoadString(module.get(), c.id), c.text) << "string " << c.id;
  }
  // Checks the table above, not the module: entry 23 is id 163, whose text is 14 characters of
  // format followed by 22 trailing spaces, 36 in all. An editor that trims or retabs the literal
  // is caught here. A row inserted before it moves the index.
  EXPECT_EQ(std::string(kPng32Strings[23].text).size(), std::strlen("R:%i G:%i B:%i") + 22);
}

// The counterpart of the test above: that one proves the listed strings are present, this one that
// the module holds no others, by trying every 16-bit id and comparing the count with the table's
// 37 rows.
TEST(Png32Resources, NoStringBeyondTheTable) {
  LoadedModule module(LoadLibraryExA(PNG32_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr);
  size_t found = 0;
  char buffer[256];
  // The counter is wider than 16 bits so that the loop can pass 0xFFFF and end.
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    // Only the sign of the result matters, so a text cut to 256 bytes would still count as found.
    // An empty string returns 0 and is not counted.
    if (LoadStringA(module.get(), id, buffer, sizeof buffer) > 0) ++found;
  }
  EXPECT_EQ(found, std::size(kPng32Strings));
}

// The string values of the version resource, read from the file itself.
std::vector<std::pair<std::string, std::string>> ReadVersionStrings(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::pair<std::string, std::string>> strings;
  // The header's entry count drives the walk. Entries of kEntrySize bytes follow the header back
  // to back, and those that are not RES_VERSION are passed over.
  uint32_t count = fio::res::ReadU32(file.data() + fio::res::kHeaderEntryCount);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = file.data() + fio::res::kHeaderSize + i * fio::res::kEntrySize;
    if (fio::res::ReadU16(entry + fio::res::kEntryType) != fio::res::RES_VERSION) continue;
    // The data offset counts from the start of the file, not from the entry.
    size_t pos = fio::res::ReadU32(entry + fio::res::kEntryOffset);
    size_t end = pos + fio::res::ReadU32(entry + fio::res::kEntryDataSize);
    // Reads one string at pos and moves pos past it: a 16-bit length, then that many bytes with no
    // terminator. "FileVersion" takes 2 + 11 = 13 bytes.
    auto text = [&] {
      size_t length = fio::res::ReadU16(file.data() + pos);
      std::string s(reinterpret_cast<const char*>(file.data() + pos + 2), length);
      pos += 2 + length;
      return s;
    };
    while (pos < end) {
      // The name is read in a statement of its own because the order in which function arguments
      // are evaluated is unspecified. Two text() calls in one argument list could swap name and
      // value.
      std::string name = text();
      strings.emplace_back(name, text());
    }
  }
  return strings;
}

TEST(Png32Resources, VersionStrings) {
  // Compared as a vector, so the order in the file counts, and a pair too many fails as surely as
  // a missing one.
  std::vector<std::pair<std::string, std::string>> expected = {{"FileDescription", "PNG File I/O"},
                                                               {"FileVersion", "3.0.0.0"},
                                                               {"InternalName", "T32PNG"},
                                                               {"OriginalFilename", "T32PNG.FIO"}};
  EXPECT_EQ(ReadVersionStrings(PNG32_RES_PATH), expected);
}

TEST(ScriptFeatures, StringsWithEscapesDefinesAndIncludes) {
  LoadedModule module(LoadLibraryExA(FEATURES_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr);
  // Id 8 expects a length of 0 with the terminator at the start of the buffer. 0x20 is the value
  // that IDS_BASE_NESTED has in resource_features_base.h, and 0xFFFF is the largest id that 16
  // bits hold.
  const StringCase cases[] = {
      {1, "plain"},
      {2, "without comma"},
      {3, "quote \" doubled"},
      {4, "escapes \"\\\n\t\r\a end"},
      {5, "octal AB hex C"},
      {6, "joined from three"},
      {7, "tab\tkept, // not a comment"},
      {8, ""},
      {10, "from header"},
      {0x20, "from nested header"},
      {11, "from script define"},
      {0xFFFF, "largest id"},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(LoadString(module.get(), c.id), c.text) << "string " << c.id;
  }
}

TEST(ScriptFeatures, DialogTemplate) {
  LoadedModule module(LoadLibraryExA(FEATURES_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr);
  SIZE_T size = 0;
  // The lookup also reports the template's size, which the decoder needs as the limit of the bytes
  // it is given.
  const void* bytes = FioFindDialogTemplate(module.get(), 200, &size);
  ASSERT_NE(bytes, nullptr);
  std::optional<fio::res::DialogTemplate> dialog = fio::res::DecodeDialogTemplate(bytes, size);
  // Fatal, since every check below dereferences the optional.
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
  EXPECT_EQ(dialog->exStyle, WS_EX_CONTEXTHELP);
  EXPECT_EQ(dialog->rect.x, 10);
  EXPECT_EQ(dialog->rect.y, 20);
  EXPECT_EQ(dialog->rect.cx, 180);
  EXPECT_EQ(dialog->rect.cy, 90);
  EXPECT_EQ(dialog->caption, "Sample \"Dialog\"");
  EXPECT_EQ(dialog->fontName, "MS Sans Serif");
  EXPECT_EQ(dialog->fontSize, 8);
  EXPECT_EQ(dialog->fontWeight, 400);
  EXPECT_EQ(dialog->italic, 1);
  EXPECT_EQ(dialog->charset, 1);

  struct ItemCase {
    const char* className;
    const char* text;
    int32_t id;
    uint32_t style;
    uint32_t exStyle;
    uint32_t helpId;
    int16_t x, y, cx, cy;
  };
  // The style bits that all eight controls have in common. Each row adds only its own.
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  // In the order of the template, because items are matched by index and not by id. The label's id
  // is -1, so ids are compared as signed numbers. Only Cancel carries a help id, 77, and only
  // Owner an extended style.
  const ItemCase items[] = {
      {"Static", "&Name:", -1, kChild | WS_GROUP, 0, 0, 7, 9, 40, 8},
      {"Edit", "", 1001, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 50, 7, 120, 12},
      {"Button", "Check", 1002, kChild | BS_AUTOCHECKBOX, 0, 0, 7, 25, 60, 10},
      {"Button", "Owner", 1003, kChild | BS_OWNERDRAW | WS_TABSTOP, WS_EX_STATICEDGE, 0, 7, 40, 50,
       14},
      {"Button", "Plain", 1004, kChild, 0, 0, 60, 40, 50, 14},
      {"Button", "Group", 1005, kChild | BS_GROUPBOX, 0, 0, 5, 55, 170, 30},
      {"Button", "OK", 1, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 70, 70, 50, 14},
      {"Button", "Cancel", 2, kChild | WS_TABSTOP | WS_GROUP, 0, 77, 125, 70, 50, 14},
  };
  // Fatal, because the loop indexes dialog->items by the length of the expected table.
  ASSERT_EQ(dialog->items.size(), std::size(items));
  for (size_t i = 0; i < std::size(items); ++i) {
    const fio::res::DialogItem& item = dialog->items[i];
    const ItemCase& want = items[i];
    SCOPED_TRACE(want.text);
    EXPECT_EQ(item.className, want.className);
    EXPECT_EQ(item.text, want.text);
    EXPECT_EQ(item.id, want.id);
    EXPECT_EQ(item.style, want.style);
    EXPECT_EQ(item.exStyle, want.exStyle);
    EXPECT_EQ(item.helpId, want.helpId);
    EXPECT_EQ(item.rect.x, want.x);
    EXPECT_EQ(item.rect.y, want.y);
    EXPECT_EQ(item.rect.cx, want.cx);
    EXPECT_EQ(item.rect.cy, want.cy);
  }
}

TEST(ScriptFeatures, MissingDialogTemplate) {
  LoadedModule module(LoadLibraryExA(FEATURES_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr);
  // Starts at a value other than zero, so that the zero expected below proves that a failed lookup
  // writes the size.
  SIZE_T size = 12345;
  EXPECT_EQ(FioFindDialogTemplate(module.get(), 201, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // Id 1 does exist in this module, as the string "plain", so the lookup has to go by resource
  // type as well as by number.
  EXPECT_EQ(FioFindDialogTemplate(module.get(), 1, &size), nullptr);  // a string's id
}

TEST(ScriptFeatures, VersionStrings) {
  std::vector<std::pair<std::string, std::string>> expected = {
      {"FileDescription", "Feature sample"}, {"FileVersion", "1.2.3.4"}};
  EXPECT_EQ(ReadVersionStrings(FEATURES_RES_PATH), expected);
}

}  // namespace
