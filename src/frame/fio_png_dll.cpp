/*
 * Connects the host's operations to the PNG code. The overrides convert between 32-bit values and
 * window or memory handles, drop the arguments they have no use for, and pass the rest to the
 * reader, the writer, a dialog or the transparency escape. The settings outlive the single calls:
 * InitInstance loads them, FileWrite hands the current ones to the writer, and ExitInstance saves
 * them.
 */
#include "frame/fio_png_dll.h"

#include "frame/format_info.h"
#include "frame/settings.h"
#include "read/file_inspection.h"
#include "read/image_reader.h"
#include "records/escape.h"
#include "records/record_view.h"
#include "ui/properties_dialog.h"
#include "ui/save_options_dialog.h"
#include "write/image_writer.h"

// The base class allocates the zeroed block and this override fills it; when the allocation gave 0
// there is nothing to fill, and 0 goes straight back.
int32_t CFioPngDLL::GetFormatInfo() {
  const int32_t block = CFioDLL::GetFormatInfo();
  if (block != 0) FillPngFormatInfo(GlobalFromValue(block));
  return block;
}

int32_t CFioPngDLL::GetFileData(int32_t hFile, int32_t, int32_t, int32_t) {
  return ValueFromGlobal(GetPngFileData(hFile));
}

int32_t CFioPngDLL::ShowDlgFileData(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                    int32_t enablePrev, int32_t enableNext) {
  return ShowPropertiesDialog(WindowFromValue(hWndParent), GlobalFromValue(hFileData), enablePrev,
                              enableNext);
}

// The host's record stays locked while the dialog runs; the dialog does not read it.
int32_t CFioPngDLL::ShowDlgSaveOption(int32_t, int32_t hWndParent, int32_t hFileData, int32_t,
                                      int32_t) {
  // This has to be a named local: a temporary would be destroyed at the semicolon, before the
  // dialog opens.
  CLockedBlock locked(GlobalFromValue(hFileData));
  return ShowSaveOptionsDialog(WindowFromValue(hWndParent));
}

int32_t CFioPngDLL::FileRead(int32_t hFile, int32_t, int32_t hFileData,
                             HostTransferContext* context, ReadRowCallback readRowProc, int32_t) {
  return ReadPngFile(hFile, GlobalFromValue(hFileData), context, readRowProc);
}

int32_t CFioPngDLL::FileWrite(int32_t hFile, int32_t hFileData, HostTransferContext* context,
                              WriteRowCallback writeRowProc) {
  return WritePngFile(hFile, GlobalFromValue(hFileData), context, writeRowProc,
                      CurrentPngSettings());
}

// The cast turns a negative operation into a large unsigned code: -1 arrives as 4294967295.
int32_t CFioPngDLL::Escape(int32_t, int32_t hFileData, int32_t operation, INT_PTR value1,
                           INT_PTR value2, INT_PTR value3) {
  return EscapeTransparency(GlobalFromValue(hFileData), static_cast<uint32_t>(operation), value1,
                            value2, value3);
}

// The base class's result can be dropped because it is TRUE in every case.
BOOL CFioPngDLL::InitInstance() {
  LoadSettings();
  CFioDLL::InitInstance();
  return TRUE;
}

// Saving relies on the copy LoadSettings took at the start: a key is written only if its value
// differs from that copy or the file lacks it.
int CFioPngDLL::ExitInstance() {
  SaveSettings();
  return CFioDLL::ExitInstance();
}
