/*
 * Runs a modal dialog that shows one record as text. ShowPropertiesDialog stores its arguments in
 * the static parameter block and passes the block's address through the dialog manager to
 * PropertiesDialogProc. On WM_INITDIALOG that procedure has FillPropertiesDialog lock the record,
 * set the fields and arrange the buttons, then places the window. After that the record is not
 * read again; the buttons only end the dialog with a code that tells the caller which way it was
 * left.
 */
#include "ui/properties_dialog.h"

#include <cstdio>
#include <cstring>

#include "resources/resource_ids.h"
#include "framework/checked_size.h"
#include "frame/resource_module.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "ui/number_text.h"
#include "ui/place_window.h"
#include "ui/resource_text.h"
#include "ui/shorten_path.h"

namespace {

constexpr int kShownPathChars = 30;
constexpr size_t kFieldTextSize = 256;

// One Properties dialog at a time: the module's single parameter block.
PropertiesDialogParams propertiesDialogParams;

void SetStringField(HWND dialog, int id, UINT stringId) {
  char text[kFieldTextSize];
  LoadModuleString(stringId, text, sizeof text);
  SetDlgItemTextA(dialog, id, text);
}

void SetNumberField(HWND dialog, int id, UINT formatId, long long number) {
  char digits[kNumberTextSize];
  std::snprintf(digits, sizeof digits, "%lld", number);
  char text[kFieldTextSize];
  FormatModuleString(formatId, {digits}, text, sizeof text);
  SetDlgItemTextA(dialog, id, text);
}

void SetByteSizeField(HWND dialog, int id, uint64_t count) {
  char text[kFieldTextSize];
  FormatByteSize(count, text, sizeof text);
  SetDlgItemTextA(dialog, id, text);
}

void SetNameField(HWND dialog, const CRecordView& record) {
  char path[MAX_PATH];
  record.GetText<FileData::FilePath>(path, sizeof path);
  // The whole path is put in lower case first; ShortenPath then cuts the same buffer in place.
  CharLowerBuffA(path, static_cast<DWORD>(std::strlen(path)));
  ShortenPath(path, kShownPathChars);
  SetDlgItemTextA(dialog, IDC_FILE_NAME, path);
}

void SetDataTypeField(HWND dialog, uint32_t dataType) {
  const UINT nameId = DataTypeNameId(dataType);
  if (nameId != 0) {
    SetStringField(dialog, IDC_DATA_TYPE, nameId);
  } else {
    // A type without a name clears the field, so no text of the template remains in it.
    SetDlgItemTextA(dialog, IDC_DATA_TYPE, "");
  }
}

// The resolution rounded to whole pixels per inch, or per centimetre in metric
// units; the number wraps as an unsigned 16-bit value.
void SetResolutionField(HWND dialog, int32_t xResolution) {
  const bool inches = GetProfileIntA("intl", "iMeasure", 1) != 0;
  // Widened to 64 bits so that adding the rounding half cannot overflow near the int32_t limit.
  const int64_t resolution = xResolution;
  // The record holds pixels per inch times 10000, and an inch is 2.54 cm, hence 25400. Half the
  // divisor is added to round: 720000 gives 725000 / 10000 = 72 per inch, or 732700 / 25400 = 28
  // per centimetre.
  const int64_t rounded = inches ? (resolution + 5000) / 10000 : (resolution + 12700) / 25400;
  SetNumberField(dialog, IDC_RESOLUTION, inches ? IDS_PIXELS_PER_INCH : IDS_PIXELS_PER_CM,
                 static_cast<uint16_t>(rounded));
}

// Whole bytes per row without padding, times the rows. A record with negative
// factors shows 0; one whose size does not fit in 64 bits shows the largest.
uint64_t UncompressedSize(int32_t bitsPerPixel, int32_t width, int32_t height) {
  if (bitsPerPixel < 0 || width < 0 || height < 0) return 0;
  // Both factors are below 2^31, so this product cannot wrap and only the multiplication by the
  // rows needs a check. Adding 7 rounds up to a whole byte: 5 pixels of 4 bits give 27 / 8 = 3
  // bytes.
  const uint64_t rowBytes = (static_cast<uint64_t>(bitsPerPixel) * width + 7) / 8;
  uint64_t size = 0;
  if (!CheckedMultiply(rowBytes, static_cast<uint64_t>(height), &size)) return UINT64_MAX;
  return size;
}

void SetTransparentColorField(HWND dialog, const CRecordView& record) {
  if (record.Get<FileData::TransparentColorValid>() == 0) {
    SetStringField(dialog, IDC_TRANSPARENT_COLOR, IDS_NONE);
    return;
  }
  // Each buffer holds three digits and the terminator, enough for a component up to 255.
  char red[4], green[4], blue[4];
  std::snprintf(red, sizeof red, "%u", record.Get<FileData::TransparentRed>());
  std::snprintf(green, sizeof green, "%u", record.Get<FileData::TransparentGreen>());
  std::snprintf(blue, sizeof blue, "%u", record.Get<FileData::TransparentBlue>());
  char text[kFieldTextSize];
  FormatModuleString(IDS_COLOR_COMPONENTS, {red, green, blue}, text, sizeof text);
  SetDlgItemTextA(dialog, IDC_TRANSPARENT_COLOR, text);
}

// With Prev or Next asked for, both stay and are enabled as asked; otherwise
// both go and OK takes the place of Next.
void ArrangeButtons(HWND dialog, int32_t enablePrev, int32_t enableNext) {
  if (enablePrev != 0 || enableNext != 0) {
    EnableWindow(GetDlgItem(dialog, IDC_PREV), enablePrev != 0);
    EnableWindow(GetDlgItem(dialog, IDC_NEXT), enableNext != 0);
    return;
  }
  HWND next = GetDlgItem(dialog, IDC_NEXT);
  RECT rect;
  GetWindowRect(next, &rect);
  // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's client
  // area, so the rectangle is converted as two points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&rect), 2);
  ShowWindow(GetDlgItem(dialog, IDC_PREV), SW_HIDE);
  ShowWindow(next, SW_HIDE);
  MoveWindow(GetDlgItem(dialog, IDOK), rect.left, rect.top, rect.right - rect.left,
             rect.bottom - rect.top, TRUE);
}

}  // namespace

int32_t ShowPropertiesDialog(HWND owner, HGLOBAL hFileData, int32_t enablePrev,
                             int32_t enableNext) {
  propertiesDialogParams = {hFileData, enablePrev, enableNext};
  const INT_PTR result =
      DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_PROPERTIES), owner,
                      PropertiesDialogProc, reinterpret_cast<LPARAM>(&propertiesDialogParams));
  // DialogBoxParamA returns -1 on failure and 0 for an invalid owner; both reach the caller as 0,
  // which is none of the end codes.
  return result == -1 ? 0 : static_cast<int32_t>(result);
}

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* params = reinterpret_cast<const PropertiesDialogParams*>(lParam);
    FillPropertiesDialog(dialog, params->hFileData, params->enablePrev, params->enableNext);
    PlaceWindow(dialog, GetWindow(dialog, GW_OWNER));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
    // The default dialog handling turns Escape and the close box into IDCANCEL, so they need no
    // case of their own.
    case IDCANCEL:
      EndDialog(dialog, PROPERTIES_CLOSED);
      return TRUE;
    case IDC_PREV:
      EndDialog(dialog, PROPERTIES_PREV);
      return TRUE;
    case IDC_NEXT:
      EndDialog(dialog, PROPERTIES_NEXT);
      return TRUE;
    default:
      return FALSE;
  }
}

void FillPropertiesDialog(HWND dialog, HGLOBAL hFileData, int32_t enablePrev, int32_t enableNext) {
  CLockedBlock locked(hFileData);
  // The view refers to the locked block, so the lock has to last until the final field is read.
  const CRecordView record = locked.View();
  SetNameField(dialog, record);
  SetStringField(dialog, IDC_FORMAT, IDS_FORMAT_NAME);
  SetDataTypeField(dialog, record.Get<FileData::DataType>());
  SetStringField(dialog, IDC_COMPRESSION, IDS_COMPRESSION);
  SetNumberField(dialog, IDC_WIDTH, IDS_PIXELS, record.Get<FileData::Width>());
  SetNumberField(dialog, IDC_HEIGHT, IDS_PIXELS, record.Get<FileData::Height>());
  SetResolutionField(dialog, record.Get<FileData::XResolution>());
  SetByteSizeField(dialog, IDC_IMAGE_SIZE,
                   UncompressedSize(record.Get<FileData::BitsPerPixel>(),
                                    record.Get<FileData::Width>(), record.Get<FileData::Height>()));
  SetByteSizeField(dialog, IDC_FILE_SIZE, record.Get<FileData::FileSize>());
  // Preview, like format and compression above, is a fixed string and does not depend on the
  // record.
  SetStringField(dialog, IDC_PREVIEW, IDS_NONE);
  SetStringField(dialog, IDC_READABLE, record.Get<FileData::Readable>() != 0 ? IDS_YES : IDS_NO);
  SetTransparentColorField(dialog, record);
  SetStringField(dialog, IDC_INTERLACED,
                 record.Get<FileData::Interlaced>() != 0 ? IDS_YES : IDS_NO);
  ArrangeButtons(dialog, enablePrev, enableNext);
}
