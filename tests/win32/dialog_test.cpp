// Both dialogs shown by the system's dialog manager, driven as a user would:
// a second thread finds each dialog, sets its controls, has the screen taken
// and presses its buttons. Needs a display; tools/run-win32-tests.sh runs it
// under a virtual one and takes the screenshots when asked.
#include <colordlg.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "frame/exports.h"
#include "records/host_records.h"
#include "resources/resource_ids.h"
#include "support/host_file.h"

namespace {

constexpr DWORD kPatienceMs = 20000;

// The first visible dialog with this caption, owned by this process or not.
HWND WaitForDialog(const char* caption) {
  for (DWORD waited = 0; waited < kPatienceMs; waited += 50) {
    HWND window = FindWindowA("#32770", caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(50);
  }
  return nullptr;
}

struct ForeignBox {
  HWND window = nullptr;
  DWORD process = 0;
};

BOOL CALLBACK FindForeignBox(HWND window, LPARAM found) {
  char className[16];
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() && IsWindowVisible(window) &&
      GetClassNameA(window, className, sizeof className) && std::string(className) == "#32770") {
    *reinterpret_cast<ForeignBox*>(found) = {window, process};
    return FALSE;
  }
  return TRUE;
}

// A message box of another process: the help engine's.
ForeignBox WaitForForeignBox() {
  for (DWORD waited = 0; waited < kPatienceMs; waited += 50) {
    ForeignBox box;
    EnumWindows(FindForeignBox, reinterpret_cast<LPARAM>(&box));
    if (box.window != nullptr) return box;
    Sleep(50);
  }
  return {};
}

// Asks the test run for a screenshot of the screen, and waits until it was taken.
bool HaveScreenTaken(const char* name, HWND window) {
  const char* directory = std::getenv("FIO_SCREENSHOT_REQUESTS");
  if (directory == nullptr) return false;
  RECT rect;
  GetWindowRect(window, &rect);
  const std::string base = std::string(directory) + "\\" + name;
  {
    std::ofstream request(base + ".request");
    request << (rect.right - rect.left) << "x" << (rect.bottom - rect.top) << "+" << rect.left
            << "+" << rect.top << "\n";
  }
  std::rename((base + ".request").c_str(), (base + ".ready").c_str());
  for (DWORD waited = 0; waited < kPatienceMs * 3; waited += 100) {
    if (GetFileAttributesA((base + ".done").c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(100);
  }
  return false;
}

template <class Function>
Function ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A FileDataRecord of a PngSuite file, inspected by the module, freed with its palette.
class CSuiteRecord {
 public:
  CSuiteRecord(HMODULE module, const char* name) {
    CHostFile file(std::string(FIO_PNGSUITE_DIR) + "/" + name);
    auto getFileData = ExportOf<decltype(&tfDLLGetFileData)>(module, "tfDLLGetFileData");
    m_record = GlobalFromValue(getFileData(file.Get(), 0, 0, 0));
    if (m_record == nullptr) return;
    // The host's own fields: where the file is and how long.
    char full[MAX_PATH];
    const std::string path = std::string(FIO_PNGSUITE_DIR) + "/" + name;
    if (GetFullPathNameA(path.c_str(), sizeof full, full, nullptr) == 0) return;
    CLockedBlock locked(m_record);
    locked.View().SetText<FileData::FilePath>(full);
    locked.View().Set<FileData::FileSize>(static_cast<uint32_t>(std::filesystem::file_size(path)));
  }
  ~CSuiteRecord() {
    if (m_record == nullptr) return;
    uint32_t palette = 0;
    {
      CLockedBlock locked(m_record);
      palette = locked.View().Get<FileData::Palette>();
    }
    if (palette != 0) DeleteObject(PaletteFromValue(palette));
    GlobalFree(m_record);
  }
  CSuiteRecord(const CSuiteRecord&) = delete;
  CSuiteRecord& operator=(const CSuiteRecord&) = delete;
  int32_t Value() const { return ValueFromGlobal(m_record); }

 private:
  HGLOBAL m_record = nullptr;
};

// Paints the dialog now, so that the screenshot shows all of it.
void PaintNow(HWND dialog) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
}

void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Chooses a colour in the system's colour chooser, which the colour button
// opens, through the chooser's red, green and blue boxes. True once the
// chooser has closed with its OK.
bool ChooseColorThroughButton(HWND dialog, int button, COLORREF color) {
  Press(dialog, button);
  HWND chooser = WaitForDialog("Color");
  if (chooser == nullptr) return false;
  SetDlgItemInt(chooser, COLOR_RED, GetRValue(color), FALSE);
  SetDlgItemInt(chooser, COLOR_GREEN, GetGValue(color), FALSE);
  SetDlgItemInt(chooser, COLOR_BLUE, GetBValue(color), FALSE);
  Press(chooser, IDOK);
  for (DWORD waited = 0; waited < kPatienceMs; waited += 50) {
    if (!IsWindow(chooser)) return true;
    Sleep(50);
  }
  return false;
}

std::string ControlText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void RemoveSettingsFile() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  DeleteFileA((std::string(windows) + "\\Tamso32.INI").c_str());
}

std::string SettingsValue(const char* key) {
  char buffer[300];
  GetPrivateProfileStringA("PNG", key, "<absent>", buffer, sizeof buffer, "Tamso32.INI");
  return buffer;
}

TEST(DialogTest, SaveOptionsAreSetHelpIsAnsweredAndOkKeepsThem) {
  struct {
    bool found = false;
    bool colorChosen = false;
    bool shot = false;
    bool helpBoxAnswered = false;
    bool helpEngineEnded = false;
  } seen;
  // From the defaults but speed: the clicks below then turn interlacing on and
  // choose the smaller file. The options are those of the README's screenshots.
  RemoveSettingsFile();
  WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI");
  {
    HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto showSaveOption =
        ExportOf<decltype(&tfDLLShowDlgSaveOption)>(module, "tfDLLShowDlgSaveOption");
    CSuiteRecord record(module, "basn2c08.png");
    std::thread user([&] {
      HWND dialog = WaitForDialog("PNG Save Options");
      if (dialog == nullptr) return;
      seen.found = true;
      SendDlgItemMessageA(dialog, IDC_INTERLACE, BM_CLICK, 0, 0);
      SetDlgItemTextA(dialog, IDC_DESCRIPTION, "Holiday pictures, 2024");
      SendDlgItemMessageA(dialog, IDC_COMPRESS_MORE, BM_CLICK, 0, 0);
      seen.colorChosen =
          ChooseColorThroughButton(dialog, IDC_BACKGROUND_COLOR, RGB(0x33, 0x66, 0xCC));
      PaintNow(dialog);
      seen.shot = HaveScreenTaken("save-options", dialog);
      // No FIO.HLP beside the module: the help engine says so and asks whether to look for it.
      Press(dialog, IDHELP);
      ForeignBox box = WaitForForeignBox();
      if (box.window != nullptr) {
        HANDLE engine = OpenProcess(SYNCHRONIZE, FALSE, box.process);
        PostMessageA(box.window, WM_COMMAND, IDNO, 0);
        seen.helpBoxAnswered = true;
        if (engine != nullptr) {
          seen.helpEngineEnded = WaitForSingleObject(engine, kPatienceMs) == WAIT_OBJECT_0;
          CloseHandle(engine);
        }
      }
      Press(dialog, IDOK);
    });
    EXPECT_EQ(showSaveOption(0, 0, record.Value(), 0, 0), 1);
    user.join();
    FreeLibrary(module);
  }
  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(seen.colorChosen);
  EXPECT_TRUE(seen.shot);
  EXPECT_TRUE(seen.helpBoxAnswered);
  EXPECT_TRUE(seen.helpEngineEnded);
  // Accepted options reach the settings file when the module is unloaded.
  EXPECT_EQ(SettingsValue("Interlace"), "1");
  EXPECT_EQ(SettingsValue("Speed"), "0");
  EXPECT_EQ(SettingsValue("Description"), "Holiday pictures, 2024");
  EXPECT_EQ(SettingsValue("BkgndRed"), "51");
  EXPECT_EQ(SettingsValue("BkgndGreen"), "102");
  EXPECT_EQ(SettingsValue("BkgndBlue"), "204");
  // Later programs in the prefix start from the defaults again.
  RemoveSettingsFile();
}

// Shows the Properties of a PngSuite file; user acts on the dialog from a
// second thread. The dialog's result, or -100 when the module cannot be loaded.
int32_t ShowProperties(const char* file, int32_t enablePrev, int32_t enableNext,
                       const std::function<void(HWND)>& user) {
  HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
  if (module == nullptr) return -100;
  auto showFileData = ExportOf<decltype(&tfDLLShowDlgFileData)>(module, "tfDLLShowDlgFileData");
  int32_t result;
  {
    CSuiteRecord record(module, file);
    std::thread second([&] {
      if (HWND dialog = WaitForDialog("Properties")) user(dialog);
    });
    result = showFileData(0, 0, record.Value(), 0, enablePrev, enableNext);
    second.join();
  }
  FreeLibrary(module);
  return result;
}

TEST(DialogTest, PropertiesShowTheFileAndNextEndsWithThree) {
  std::string width, format;
  bool shot = false;
  EXPECT_EQ(ShowProperties("tp1n3p08.png", 1, 1,
                           [&](HWND dialog) {
                             width = ControlText(dialog, IDC_WIDTH);
                             format = ControlText(dialog, IDC_FORMAT);
                             PaintNow(dialog);
                             shot = HaveScreenTaken("properties", dialog);
                             Press(dialog, IDC_NEXT);
                           }),
            3);
  EXPECT_EQ(width, "32 Pixels");
  EXPECT_EQ(format, "Portable Network Graphics");
  EXPECT_TRUE(shot);
}

// Grey of every depth, with alpha or without, is one data type; 1-bit grey is
// black and white.
TEST(DialogTest, PropertiesNameTheDataTypeOfGreyImages) {
  const struct {
    const char* name;
    const char* dataType;
  } cases[] = {
      {"basn0g01.png", "Black & White (1-bit)"},
      {"basn0g02.png", "Grayscale (8-bit)"},
      {"basn0g16.png", "Grayscale (8-bit)"},
      {"basn4a08.png", "Grayscale (8-bit)"},
  };
  for (const auto& c : cases) {
    std::string dataType = "<not shown>";
    EXPECT_EQ(ShowProperties(c.name, 0, 0,
                             [&](HWND dialog) {
                               dataType = ControlText(dialog, IDC_DATA_TYPE);
                               Press(dialog, IDOK);
                             }),
              1)
        << c.name;
    EXPECT_EQ(dataType, c.dataType) << c.name;
  }
}

// Wine draws the captions' buttons with the Marlett font; without it the close
// box of every dialog shows an "r".
TEST(DialogTest, TheCaptionButtonsFontIsInstalled) {
  LOGFONTA wanted = {};
  wanted.lfCharSet = SYMBOL_CHARSET;
  std::strcpy(wanted.lfFaceName, "Marlett");
  HFONT font = CreateFontIndirectA(&wanted);
  ASSERT_NE(font, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  char face[LF_FACESIZE] = "<none>";
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(font);
  EXPECT_STREQ(face, "Marlett");
}

// A value of the user's regional settings, set for the life of the object.
class CScopedRegionalValue {
 public:
  CScopedRegionalValue(const char* name, const char* value) : m_name(name) {
    RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                    KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
    char previous[80];
    DWORD size = sizeof previous;
    m_hadPrevious = RegQueryValueExA(m_key, name, nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(previous), &size) == ERROR_SUCCESS;
    if (m_hadPrevious) m_previous.assign(previous, size > 0 ? size - 1 : 0);
    Set(value);
  }
  ~CScopedRegionalValue() {
    if (m_hadPrevious) {
      Set(m_previous.c_str());
    } else {
      RegDeleteValueA(m_key, m_name);
    }
    RegCloseKey(m_key);
  }
  CScopedRegionalValue(const CScopedRegionalValue&) = delete;
  CScopedRegionalValue& operator=(const CScopedRegionalValue&) = delete;

 private:
  void Set(const char* value) {
    RegSetValueExA(m_key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
  }

  const char* m_name;
  HKEY m_key = nullptr;
  bool m_hadPrevious = false;
  std::string m_previous;
};

TEST(DialogTest, PropertiesFollowTheRegionalMeasureAndSeparator) {
  CScopedRegionalValue measure("iMeasure", "0");
  CScopedRegionalValue separator("sThousand", ".");
  std::string resolution, imageSize, fileSize;
  EXPECT_EQ(ShowProperties("basi3p08.png", 0, 0,
                           [&](HWND dialog) {
                             resolution = ControlText(dialog, IDC_RESOLUTION);
                             imageSize = ControlText(dialog, IDC_IMAGE_SIZE);
                             fileSize = ControlText(dialog, IDC_FILE_SIZE);
                             Press(dialog, IDOK);
                           }),
            1);
  // 96 pixels per inch from the display are 38 per centimetre.
  EXPECT_EQ(resolution, "38 Pixels/Cm");
  EXPECT_EQ(imageSize, "1.024 Bytes");
  EXPECT_EQ(fileSize, "1.527 Bytes");
}

// The template gives Prev, Next and OK the default style: the system's dialog
// manager makes the last, OK, the default and takes the style from the others;
// the focus goes to Prev, the first tab stop, and Enter presses OK.
TEST(DialogTest, PropertiesWithPrevAndNextTakeOkAsTheOneDefault) {
  LRESULT defId = 0;
  bool prevIsDefault = true, nextIsDefault = true, okIsDefault = false;
  HWND focus = nullptr, prev = nullptr;
  EXPECT_EQ(
      ShowProperties("basn0g08.png", 1, 1,
                     [&](HWND dialog) {
                       defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                       auto isDefault = [dialog](int id) {
                         return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) ==
                                BS_DEFPUSHBUTTON;
                       };
                       prevIsDefault = isDefault(IDC_PREV);
                       nextIsDefault = isDefault(IDC_NEXT);
                       okIsDefault = isDefault(IDOK);
                       GUITHREADINFO thread{};
                       thread.cbSize = sizeof thread;
                       if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread)) {
                         focus = thread.hwndFocus;
                       }
                       prev = GetDlgItem(dialog, IDC_PREV);
                       PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
                     }),
      1);
  EXPECT_EQ(defId, MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_FALSE(prevIsDefault);
  EXPECT_FALSE(nextIsDefault);
  EXPECT_TRUE(okIsDefault);
  EXPECT_EQ(focus, prev);
}

}  // namespace
