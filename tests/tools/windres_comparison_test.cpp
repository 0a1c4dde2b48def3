// One dialog on both targets: the module's script compiled by windres for
// Windows and by fiorc for POSIX gives the same templates, control by control.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/posix/resources.h"
#include "platform/posix/resources_dialog.h"
#include "platform/win32.h"
#include "support/win32_res_file.h"

namespace {

using fio::res::DialogItem;
using fio::res::DialogRect;
using fio::res::DialogTemplate;

// unique_ptr skips the deleter for null, so a failed load needs no check here.
struct ModuleCloser {
  void operator()(HINSTANCE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<HINSTANCE__, ModuleCloser>;

// Gives "x,y,cx,cy", for example "7,9,40,8", so one comparison covers the rectangle and a failure
// prints all four numbers.
std::string Describe(const DialogRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.cx) + "," +
         std::to_string(r.cy);
}

// Looks up and decodes in one step. Nothing comes back both when the module has no such template
// and when its record does not decode.
std::optional<DialogTemplate> FiorcDialog(HINSTANCE module, uint16_t id) {
  SIZE_T size = 0;
  const void* bytes = FioFindDialogTemplate(module, id, &size);
  if (bytes == nullptr) return std::nullopt;
  return fio::res::DecodeDialogTemplate(bytes, size);
}

// Window class names compare without regard to case, as the system finds classes;
// windres writes "BUTTON" where fiorc keeps "Button".
std::string ClassKey(std::string name) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void ExpectSameControl(const DialogItem& windres, const DialogItem& fiorc) {
  EXPECT_EQ(ClassKey(fiorc.className), ClassKey(windres.className));
  // Only the low 16 bits count: an id of -1 on one side and 65535 on the other are both 0xFFFF and
  // match.
  EXPECT_EQ(static_cast<uint16_t>(fiorc.id), static_cast<uint16_t>(windres.id));
  EXPECT_EQ(fiorc.text, windres.text);
  EXPECT_EQ(fiorc.style, windres.style)
      << std::hex << "fiorc 0x" << fiorc.style << ", windres 0x" << windres.style;
  EXPECT_EQ(fiorc.exStyle, windres.exStyle);
  EXPECT_EQ(Describe(fiorc.rect), Describe(windres.rect));
  EXPECT_EQ(fiorc.helpId, windres.helpId);
}

// Compares the dialog's own fields first and then the controls pairwise by position, so a changed
// control order fails as well.
void ExpectSameDialog(const DialogTemplate& windres, const DialogTemplate& fiorc) {
  EXPECT_EQ(fiorc.style, windres.style)
      << std::hex << "fiorc 0x" << fiorc.style << ", windres 0x" << windres.style;
  EXPECT_EQ(fiorc.exStyle, windres.exStyle);
  EXPECT_EQ(Describe(fiorc.rect), Describe(windres.rect));
  EXPECT_EQ(fiorc.caption, windres.caption);
  EXPECT_EQ(fiorc.fontSize, windres.fontSize);
  EXPECT_EQ(fiorc.fontName, windres.fontName);
  // Returns from this function before the loop could index past the shorter list; the caller still
  // goes on to its next template.
  ASSERT_EQ(fiorc.items.size(), windres.items.size());
  for (size_t i = 0; i < windres.items.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(windres.items[i].id) +
                 ", \"" + windres.items[i].text + "\")");
    ExpectSameControl(windres.items[i], fiorc.items[i]);
  }
}

TEST(WindresComparison, EveryTemplateIsTheSameControlByControl) {
  const std::map<uint16_t, DialogTemplate> windres = fio::test::ReadResDialogs(PNG32_WINDRES_PATH);
  // With an empty map the loop below would check nothing and the test would pass.
  ASSERT_FALSE(windres.empty());
  UniqueModule module(LoadLibraryExA(PNG32_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module, nullptr) << PNG32_RES_PATH;
  // The windres output drives the loop, so this finds templates that fiorc lost or changed. Extra
  // ones are the concern of the next test.
  for (const auto& [id, dialog] : windres) {
    SCOPED_TRACE("template " + std::to_string(id));
    const std::optional<DialogTemplate> fiorc = FiorcDialog(module.get(), id);
    ASSERT_TRUE(fiorc.has_value());
    ExpectSameDialog(dialog, *fiorc);
  }
}

TEST(WindresComparison, TheModuleHasBothDialogsAndNoOthers) {
  const std::map<uint16_t, DialogTemplate> windres = fio::test::ReadResDialogs(PNG32_WINDRES_PATH);
  std::set<uint16_t> ids;
  for (const auto& entry : windres) ids.insert(entry.first);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ids, (std::set<uint16_t>{102, 103}));
  UniqueModule module(LoadLibraryExA(PNG32_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module, nullptr);
  // Probes ids rather than listing the module's templates; 101 and 104 are the direct neighbours
  // of the two real ones.
  for (uint16_t id : {101, 104, 114, 1}) EXPECT_FALSE(FiorcDialog(module.get(), id)) << id;
}

}  // namespace
