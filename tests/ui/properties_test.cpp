// The Properties dialog through tfDLLShowDlgFileData: the value fields of
// crafted records, the buttons and results, and the dialog's placement.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dialog_test_fixture.h"
#include "framework/exceptions.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "resources/resource_ids.h"

namespace {

// A FileDataRecord of the host's, with the fields a test sets.
class CHostRecord {
 public:
  // GHND gives a movable block filled with zeros, so a field that no test sets reads as 0:
  // Interlaced shows "No" and the transparent colour "None". The values set here are the ones
  // ShowsEveryFieldOfTheRecord expects to see.
  CHostRecord() : m_block(GlobalAlloc(GHND, FileData::kSize)) {
    Set<FileData::DataType>(HDT_RGB24);
    Set<FileData::BitsPerPixel>(24);
    Set<FileData::Width>(640);
    Set<FileData::Height>(480);
    // Resolutions are stored in units of 1/10000 pixel per inch, so this record shows 72
    // Pixels/Inch.
    Set<FileData::XResolution>(72 * 10000);
    Set<FileData::FileSize>(1005);
    Set<FileData::Readable>(1);
    SetPath("/pictures/x.png");
  }
  ~CHostRecord() { GlobalFree(m_block); }
  // Each copy would free the same block.
  CHostRecord(const CHostRecord&) = delete;
  CHostRecord& operator=(const CHostRecord&) = delete;

  // The type of value depends on F and cannot be used to deduce it, so a caller names the field,
  // as in Set<FileData::Width>(640), and the argument converts to that field's type.
  template <class F>
  void Set(typename F::Value value) {
    // The lock is confined to the setter. Show expects a lock count of zero after the call, which
    // a lock held on by the record would spoil.
    CLockedBlock locked(m_block);
    locked.View().Set<F>(value);
  }
  void SetPath(const char* path) {
    CLockedBlock locked(m_block);
    locked.View().SetText<FileData::FilePath>(path);
  }
  // The handle in the 32-bit form that the export takes as its record argument.
  int32_t Value() const { return ValueFromGlobal(m_block); }
  HGLOBAL Get() const { return m_block; }

 private:
  HGLOBAL m_block;
};

// What the dialog showed, read while it was open.
struct ShownDialog {
  std::map<int, std::string> text;
  std::map<int, bool> visible, enabled;
  std::map<int, RECT> rect;
  RECT window{};
  LONG dataTypeStyle = 0;
  // Lets QueueCall run the object itself as a step of the script, with the dialog's window as the
  // argument. The controls exist only while the dialog is open, so everything a test checks later
  // is copied out here.
  void operator()(HWND dialog) {
    for (int id : {IDC_DATA_TYPE, IDC_WIDTH, IDC_HEIGHT, IDC_RESOLUTION, IDC_IMAGE_SIZE,
                   IDC_FILE_NAME, IDC_FORMAT, IDC_COMPRESSION, IDC_PREVIEW, IDC_FILE_SIZE,
                   IDC_READABLE, IDC_TRANSPARENT_COLOR, IDC_INTERLACED}) {
      char buffer[300];
      GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
      text[id] = buffer;
    }
    for (int id : {IDC_PREV, IDC_NEXT, IDOK}) {
      HWND button = GetDlgItem(dialog, id);
      visible[id] = IsWindowVisible(button) != 0;
      enabled[id] = IsWindowEnabled(button) != 0;
      // Screen coordinates, which can be compared between two showings only if the dialog opens at
      // the same place.
      GetWindowRect(button, &rect[id]);
    }
    GetWindowRect(dialog, &window);
    dataTypeStyle = GetWindowLongA(GetDlgItem(dialog, IDC_DATA_TYPE), GWL_STYLE);
  }
};

class PropertiesTest : public DialogTest {
 protected:
  // Shows record, reads the dialog, then presses OK.
  ShownDialog Show(const CHostRecord& record, int32_t enablePrev = 0, int32_t enableNext = 0,
                   HWND owner = nullptr) {
    // QueueCall keeps only the address of shown. That is enough because the step runs inside
    // showDlgFileData, before this function returns.
    ShownDialog shown;
    // The reading step is queued ahead of the click, since OK closes the dialog and its controls
    // are gone afterwards.
    QueueCall(shown);
    FioScriptClick(IDOK);
    result_ = Module().showDlgFileData(0, static_cast<int32_t>(reinterpret_cast<UINT_PTR>(owner)),
                                       record.Value(), 0, enablePrev, enableNext);
    EXPECT_EQ(GlobalFlags(record.Get()) & GMEM_LOCKCOUNT, 0u) << "the record is unlocked again";
    return shown;
  }
  // Starts at a value that is none of the dialog's results 0 to 3, so a test cannot pass on a
  // result that was never assigned.
  int32_t result_ = -99;
};

TEST_F(PropertiesTest, ShowsEveryFieldOfTheRecord) {
  CHostRecord record;
  // Set here because the record's zero would show "No". The image size expected below is computed,
  // not stored: 640 * 480 * 3 = 921,600 bytes, which is 900 KB.
  record.Set<FileData::Interlaced>(1);
  const ShownDialog shown = Show(record);
  EXPECT_EQ(result_, 1);
  const std::map<int, std::string> expected = {
      {IDC_DATA_TYPE, "RGB True Color (24-bit)"},
      {IDC_WIDTH, "640 Pixels"},
      {IDC_HEIGHT, "480 Pixels"},
      {IDC_RESOLUTION, "72 Pixels/Inch"},
      {IDC_IMAGE_SIZE, "900 KB"},
      {IDC_FILE_NAME, "/pictures/x.png"},
      {IDC_FORMAT, "Portable Network Graphics"},
      {IDC_COMPRESSION, "ZIP Compression"},
      {IDC_PREVIEW, "None"},
      {IDC_FILE_SIZE, "1,005 Bytes"},
      {IDC_READABLE, "Yes"},
      {IDC_TRANSPARENT_COLOR, "None"},
      {IDC_INTERLACED, "Yes"},
  };
  EXPECT_EQ(shown.text, expected);
}

TEST_F(PropertiesTest, SizesAroundTheKilobyteThreshold) {
  // Up to 99 * 1024 = 101,376 bytes a size is shown in bytes, and from 101,377 on in KB rounded to
  // the nearest: 1,000,000 / 1024 = 976.6 gives 977. Rows are rounded up to whole bytes without
  // further padding: 100 pixels of 1 bit take 13 bytes, so 100 rows make 1,300. The 65535 by 65535
  // image has about 17 billion bytes, more than 32 bits hold, and a negative depth counts as no
  // bytes.
  const struct {
    int32_t bitsPerPixel, width, height;
    uint32_t fileSize;
    const char* imageSize;
    const char* shownFileSize;
  } cases[] = {
      {24, 640, 480, 0, "900 KB", "0 Bytes"},
      {1, 100, 100, 1005, "1,300 Bytes", "1,005 Bytes"},
      {8, 1024, 99, 99 * 1024, "101,376 Bytes", "101,376 Bytes"},
      {8, 99 * 1024 + 1, 1, 99 * 1024 + 1, "99 KB", "99 KB"},
      {8, 1024, 1024, 1024 * 1024, "1,024 KB", "1,024 KB"},
      {8, 1000, 1000, 1000000, "977 KB", "977 KB"},
      {4, 3, 2, 0x7FFFFFFF, "4 Bytes", "2,097,152 KB"},
      {32, 65535, 65535, 0xFFFFFFFF, "16,776,704 KB", "4,194,304 KB"},
      {-1, 10, 10, 0, "0 Bytes", "0 Bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " bits, " + std::to_string(c.width) + " by " +
                 std::to_string(c.height));
    CHostRecord record;
    record.Set<FileData::BitsPerPixel>(c.bitsPerPixel);
    record.Set<FileData::Width>(c.width);
    record.Set<FileData::Height>(c.height);
    record.Set<FileData::FileSize>(c.fileSize);
    const ShownDialog shown = Show(record);
    EXPECT_EQ(shown.text.at(IDC_IMAGE_SIZE), c.imageSize);
    EXPECT_EQ(shown.text.at(IDC_FILE_SIZE), c.shownFileSize);
  }
}

TEST_F(PropertiesTest, NumbersFollowTheRegionalSettings) {
  // One inch is 2.54 cm, so 72 per inch becomes 28.3, shown as 28. The metric rounding point is
  // half of 25,400, hence 12699 against 12700. In the wrapping rows 70000 - 65536 leaves 4464, and
  // -20000 is -2 per inch, which plus one half and cut toward zero is -1, or 65535 unsigned. Of a
  // longer thousands separator only the first character is used, and an empty one leaves the
  // digits unbroken.
  const struct {
    const char* intl;
    int32_t xResolution;
    const char* resolution;
    const char* fileSize;
  } cases[] = {
      {"", 72 * 10000, "72 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", 72 * 10000, "72 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=0\n", 72 * 10000, "28 Pixels/Cm", "1,234,567 KB"},
      {"iMeasure=1\n", 300 * 10000, "300 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=0\n", 300 * 10000, "118 Pixels/Cm", "1,234,567 KB"},
      // Rounded to the nearest whole unit, toward zero from there.
      {"iMeasure=1\n", 4999, "0 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", 5000, "1 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=0\n", 12699, "0 Pixels/Cm", "1,234,567 KB"},
      {"iMeasure=0\n", 12700, "1 Pixels/Cm", "1,234,567 KB"},
      // The number wraps as an unsigned 16-bit value.
      {"iMeasure=1\n", 65535 * 10000, "65535 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", 65536 * 10000, "0 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", 70000 * 10000, "4464 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", -20000, "65535 Pixels/Inch", "1,234,567 KB"},
      {"iMeasure=1\n", INT32_MAX, "18140 Pixels/Inch", "1,234,567 KB"},
      {"sThousand=.\n", 72 * 10000, "72 Pixels/Inch", "1.234.567 KB"},
      {"sThousand=ab\n", 72 * 10000, "72 Pixels/Inch", "1a234a567 KB"},
      {"sThousand=\n", 72 * 10000, "72 Pixels/Inch", "1234567 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.intl) + std::to_string(c.xResolution));
    // Module() keeps the module loaded from the first round on, so these cases also require that
    // changed regional settings take effect without a reload.
    WriteWinIni(std::string("[intl]\n") + c.intl);
    CHostRecord record;
    record.Set<FileData::XResolution>(c.xResolution);
    // 1,264,196,608 bytes fit the unsigned 32-bit field and divide evenly by 1024. The result has
    // seven digits, so the separator appears twice.
    record.Set<FileData::FileSize>(1234567u * 1024u);
    const ShownDialog shown = Show(record);
    EXPECT_EQ(shown.text.at(IDC_RESOLUTION), c.resolution);
    EXPECT_EQ(shown.text.at(IDC_FILE_SIZE), c.fileSize);
  }
}

TEST_F(PropertiesTest, NamesTheFileInLowerCaseShortenedTo30Characters) {
  // The limit applies to the shortened text as a whole. The second path has 32 characters, and
  // replacing its first directory with "..." leaves 29. The third has 37: dropping one directory
  // would still leave 34, so two are dropped, which gives 29. The first path has 23 and is only
  // put in lower case.
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/Pictures/Archive/X.PNG", "/pictures/archive/x.png"},
      {"/Images/Holiday/Beach/Sunset.png", "/.../holiday/beach/sunset.png"},
      {"/Photos/2024/Summer/Trip/IMG_0001.png", "/.../summer/trip/img_0001.png"},
      {"", ""},
  };
  for (const auto& c : cases) {
    CHostRecord record;
    record.SetPath(c.path);
    EXPECT_EQ(Show(record).text.at(IDC_FILE_NAME), c.shown) << c.path;
  }
}

TEST_F(PropertiesTest, NamesEachDataTypeAndShowsTheAmpersandAsItIs) {
  // Values without a name, such as 12345, leave the field empty and do not make the dialog fail.
  const struct {
    uint32_t dataType;
    const char* name;
  } cases[] = {
      {HDT_CMYK32, "CMYK True Color (32-bit)"},
      {HDT_RGB24, "RGB True Color (24-bit)"},
      {HDT_INDEX8, "Indexed 256-Color (8-bit)"},
      {HDT_INDEX4, "Indexed 16-Color (4-bit)"},
      {HDT_RGB16, "RGB HiColor (16-bit)"},
      {HDT_GRAY8, "Grayscale (8-bit)"},
      {HDT_BW1, "Black & White (1-bit)"},
      {HDT_RGB32, "RGB True Color (32-bit)"},
      {HDT_TYPE1024, ""},
      {12345, ""},
  };
  for (const auto& c : cases) {
    CHostRecord record;
    record.Set<FileData::DataType>(c.dataType);
    const ShownDialog shown = Show(record);
    EXPECT_EQ(shown.text.at(IDC_DATA_TYPE), c.name) << c.dataType;
    // Without SS_NOPREFIX a static control would take the "&" in "Black & White" as a mnemonic
    // prefix and not draw it.
    EXPECT_NE(shown.dataTypeStyle & SS_NOPREFIX, 0) << "the ampersand is no mnemonic";
  }
}

// The resource module's name for the type replaces the module's own.
TEST_F(PropertiesTest, AResourceModuleNamesTheGreyType) {
  // Copied beside the module before Show loads it for the first time. The module's own string for
  // this type is "Grayscale (8-bit)", so the text below can only come from the added file.
  AddResourceModule(FIO_TEST_PNGRES_GRAY);
  CHostRecord record;
  record.Set<FileData::DataType>(HDT_GRAY8);
  EXPECT_EQ(Show(record).text.at(IDC_DATA_TYPE), "Grey Scale (8-bit)");
  EXPECT_EQ(result_, 1);
}

TEST_F(PropertiesTest, AResourceModuleWithoutTheTemplateGivesZero) {
  AddResourceModule(FIO_TEST_PNGRES_STRINGS);
  CHostRecord record;
  // What Show returns is ignored, as there is no dialog to read. Steps still waiting in the script
  // are cleared by TearDown.
  Show(record);
  EXPECT_EQ(result_, 0);
}

TEST_F(PropertiesTest, AFailureRaisedInsideGivesZeroThroughTheGuard) {
  CHostRecord record;
  // Thrown from the script step, that is, while the dialog is open and the export is still
  // running. It needs a name because QueueCall takes its argument by non-const reference.
  auto raise = [](HWND) { AfxThrowUserException(); };
  QueueCall(raise);
  // Would end the dialog with result 1 if the exception were swallowed and the dialog carried on,
  // so the 0 below shows that the failure ended the call.
  FioScriptClick(IDOK);
  EXPECT_EQ(Module().showDlgFileData(0, 0, record.Value(), 0, 1, 1), 0);
  // The record has to be unlocked on the way out through the exception too, not only after a
  // normal close.
  EXPECT_EQ(GlobalFlags(record.Get()) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(PropertiesTest, ShowsTheTransparentColourOrNone) {
  // The flag alone decides: black with the flag set is a colour and not "None", any non-zero flag
  // such as 7 counts, and with 0 the colour bytes are ignored. The 22 trailing spaces belong to
  // the module's format string 163 and stay in the text.
  const struct {
    uint8_t valid, red, green, blue;
    const char* shown;
  } cases[] = {
      {1, 255, 0, 128, "R:255 G:0 B:128                      "},
      {1, 0, 0, 0, "R:0 G:0 B:0                      "},
      {7, 1, 2, 3, "R:1 G:2 B:3                      "},
      {0, 255, 0, 128, "None"},
  };
  for (const auto& c : cases) {
    CHostRecord record;
    record.Set<FileData::TransparentColorValid>(c.valid);
    record.Set<FileData::TransparentRed>(c.red);
    record.Set<FileData::TransparentGreen>(c.green);
    record.Set<FileData::TransparentBlue>(c.blue);
    EXPECT_EQ(Show(record).text.at(IDC_TRANSPARENT_COLOR), c.shown);
  }
}

TEST_F(PropertiesTest, ReadableAndInterlacedAreYesForAnyNonZeroValue) {
  // 256 has a zero low byte, so a test of that byte alone would wrongly say "No".
  const struct {
    int32_t value;
    const char* shown;
  } cases[] = {{0, "No"}, {1, "Yes"}, {-1, "Yes"}, {256, "Yes"}};
  for (const auto& c : cases) {
    CHostRecord record;
    record.Set<FileData::Readable>(c.value);
    record.Set<FileData::Interlaced>(c.value);
    const ShownDialog shown = Show(record);
    EXPECT_EQ(shown.text.at(IDC_READABLE), c.shown) << c.value;
    EXPECT_EQ(shown.text.at(IDC_INTERLACED), c.shown) << c.value;
  }
}

// RECT is a plain C struct without a comparison operator.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PropertiesTest, PrevAndNextFollowTheCallerAndOkTakesNextsPlaceWithoutThem) {
  // Any non-zero argument enables its button, as 5 and -1 show. Prev and Next disappear only when
  // both are zero. In that last row the two enabled flags are placeholders, since the loop
  // compares them only while the buttons are visible.
  const struct {
    int32_t prev, next;
    bool visible, prevEnabled, nextEnabled;
  } cases[] = {
      {1, 0, true, true, false}, {0, 1, true, false, true}, {1, 1, true, true, true},
      {5, -1, true, true, true}, {0, 0, false, true, true},
  };
  CHostRecord record;
  // The reference layout with both buttons shown. It supplies the usual place of OK and the place
  // of Next, which OK takes over when the other two are hidden.
  const ShownDialog both = Show(record, 1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.prev) + ", " + std::to_string(c.next));
    const ShownDialog shown = Show(record, c.prev, c.next);
    EXPECT_EQ(shown.visible.at(IDC_PREV), c.visible);
    EXPECT_EQ(shown.visible.at(IDC_NEXT), c.visible);
    EXPECT_TRUE(shown.visible.at(IDOK));
    if (c.visible) {
      EXPECT_EQ(shown.enabled.at(IDC_PREV), c.prevEnabled);
      EXPECT_EQ(shown.enabled.at(IDC_NEXT), c.nextEnabled);
      EXPECT_TRUE(SameRect(shown.rect.at(IDOK), both.rect.at(IDOK)));
    } else {
      EXPECT_TRUE(SameRect(shown.rect.at(IDOK), both.rect.at(IDC_NEXT)));
    }
  }
}

TEST_F(PropertiesTest, ResultsOfEveryWayOut) {
  // Escape and the close box count as OK and give 1. There is no separate result for cancelling.
  // Each press is a lambda without captures, so that it converts to a plain function pointer.
  const struct {
    const char* name;
    void (*press)();
    int32_t result;
  } cases[] = {
      {"OK", [] { FioScriptClick(IDOK); }, 1},
      {"Escape", [] { FioScriptPressKey(FIO_KEY_ESCAPE); }, 1},
      {"close box", [] { FioScriptClose(); }, 1},
      {"Prev", [] { FioScriptClick(IDC_PREV); }, 2},
      {"Next", [] { FioScriptClick(IDC_NEXT); }, 3},
      {"Enter", [] { FioScriptPressKey(FIO_KEY_ENTER); }, 1},
  };
  CHostRecord record;
  for (const auto& c : cases) {
    // Queued before the call, which returns only once the dialog has been closed.
    c.press();
    EXPECT_EQ(Module().showDlgFileData(0, 0, record.Value(), 0, 1, 1), c.result) << c.name;
    // A step left over would be played into the next case's dialog and falsify its result.
    EXPECT_EQ(FioScriptPending(), 0) << c.name;
  }
  EXPECT_EQ(FioScriptFailures(), 0);
}

// The template gives Prev, Next and OK the default style: OK, the last, is the
// dialog's default and the only one drawn so, and Enter presses it although
// the focus is on the first of the buttons.
TEST_F(PropertiesTest, OkIsTheOneDefaultButtonAndEnterPressesIt) {
  // The focus starts on the first button that can take it: Prev, or Next when Prev is disabled, or
  // OK when both are hidden.
  const struct {
    int32_t prev, next;
    int focus;
  } cases[] = {{1, 1, IDC_PREV}, {0, 1, IDC_NEXT}, {0, 0, IDOK}};
  CHostRecord record;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.prev) + ", " + std::to_string(c.next));
    LRESULT defId = 0;
    std::map<int, bool> isDefault;
    int focus = 0;
    // Captures by reference and is itself queued by address, so it and the variables it fills live
    // until the call below has returned.
    auto look = [&](HWND dialog) {
      defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
      for (int id : {IDC_PREV, IDC_NEXT, IDOK}) {
        // Button types are numbers in the low bits of the style, not separate flags, so the type
        // is masked out and compared whole.
        isDefault[id] =
            (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      }
      focus = GetDlgCtrlID(GetFocus());
    };
    QueueCall(look);
    FioScriptPressKey(FIO_KEY_ENTER);
    // Result 1 is that of OK. If Enter pressed the focused button, the first two cases would give
    // 2 and 3.
    EXPECT_EQ(Module().showDlgFileData(0, 0, record.Value(), 0, c.prev, c.next), 1);
    // DM_GETDEFID answers with the id in the low word and DC_HASDEFID in the high word when the
    // dialog has a default button.
    EXPECT_EQ(defId, MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(isDefault, (std::map<int, bool>{{IDC_PREV, false}, {IDC_NEXT, false}, {IDOK, true}}));
    EXPECT_EQ(focus, c.focus);
  }
  EXPECT_EQ(FioScriptFailures(), 0);
}

// A window of the host's that owns the dialog.
class COwnerWindow {
 public:
  // "Static" is a class the system provides, so no window class has to be registered. As a
  // WS_POPUP window it takes x and y as screen coordinates.
  COwnerWindow(int x, int y, int width, int height, bool visible)
      : m_window(CreateWindowExA(0, "Static", "owner", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y,
                                 width, height, nullptr, nullptr, nullptr, nullptr)) {
    // Non-fatal, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_NE(m_window, nullptr);
  }
  ~COwnerWindow() { DestroyWindow(m_window); }
  COwnerWindow(const COwnerWindow&) = delete;
  COwnerWindow& operator=(const COwnerWindow&) = delete;
  HWND Get() const { return m_window; }

 private:
  HWND m_window;
};

TEST_F(PropertiesTest, IsPlacedOverItsOwnerAndKeptOnTheScreen) {
  CHostRecord record;
  // The first showing only measures the dialog, so that the expected positions follow from its
  // real size.
  const RECT size = Show(record).window;
  const int w = size.right - size.left;
  const int h = size.bottom - size.top;
  ASSERT_GT(w, 0);
  // Below 800 the first case is free of the screen's edges horizontally: centred on 500, the
  // dialog stays between 100 and 900.
  ASSERT_LT(w, 800);
  constexpr int W = 1024, H = 768;
  // The first owner spans 300 to 700 and 200 to 500, so its centre is 500, 350. Owners near or
  // past an edge would put part of the dialog off the screen, and it is moved back until it
  // touches that edge. The halves are subtracted separately because integer division rounds: for a
  // width of 301, 512 - 150 is 362, while (1024 - 301) / 2 is 361.
  const struct {
    const char* name;
    int ownerX, ownerY, ownerW, ownerH;
    bool visible;
    int x, y;
  } cases[] = {
      {"centred over the owner", 300, 200, 400, 300, true, 500 - w / 2, 350 - h / 2},
      {"hidden owner: centred on the screen", 0, 0, 100, 100, false, W / 2 - w / 2, H / 2 - h / 2},
      {"near the left and top edges", 0, 0, 100, 100, true, 0, 0},
      {"partly left of the screen", -300, -200, 200, 100, true, 0, 0},
      {"near the right and bottom edges", W - 100, H - 100, 100, 100, true, W - w, H - h},
      {"past the right and bottom edges", W + 50, H + 50, 400, 400, true, W - w, H - h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round and is destroyed only after Show has closed the dialog it owns.
    COwnerWindow owner(c.ownerX, c.ownerY, c.ownerW, c.ownerH, c.visible);
    const RECT placed = Show(record, 0, 0, owner.Get()).window;
    EXPECT_EQ(placed.left, c.x);
    EXPECT_EQ(placed.top, c.y);
    EXPECT_EQ(placed.right - placed.left, w) << "the size stays";
  }
  const RECT alone = Show(record).window;
  EXPECT_EQ(alone.left, W / 2 - w / 2) << "no owner: centred on the screen";
  EXPECT_EQ(alone.top, H / 2 - h / 2);
}

TEST_F(PropertiesTest, LargerThanTheScreenItsRightAndBottomEdgesWin) {
  // Takes the place of the fixture's 1024x768 for this test and has to be set before the dialog
  // opens.
  fiowin_test::ScopedEnv screen("FIO_SCREEN", "200x150");
  CHostRecord record;
  const RECT placed = Show(record).window;
  // The right and bottom limits prevail over the left and top ones, so the surplus sticks out at
  // the upper left: a dialog 300 wide would start at -100.
  EXPECT_EQ(placed.right, 200);
  EXPECT_EQ(placed.bottom, 150);
  EXPECT_LT(placed.left, 0);
  EXPECT_LT(placed.top, 0);
}

}  // namespace
