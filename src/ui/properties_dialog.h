// The Properties dialog (template 103): a read-only description of one file's
// FileDataRecord, with optional Prev and Next buttons. A plain modal dialog of
// the dialog manager; no class object stands behind it.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// What the dialog reads once, while it initialises.
struct PropertiesDialogParams {
  HGLOBAL hFileData;
  int32_t enablePrev;
  int32_t enableNext;
};

// The dialog's end codes.
enum : int32_t {
  PROPERTIES_CLOSED = 1,  // OK, Escape or the close box
  PROPERTIES_PREV = 2,
  PROPERTIES_NEXT = 3,
};

// Runs the dialog from the resource instance; its end code, or 0 when it
// cannot be created.
int32_t ShowPropertiesDialog(HWND owner, HGLOBAL hFileData, int32_t enablePrev, int32_t enableNext);

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets every value field from the record and arranges the buttons.
void FillPropertiesDialog(HWND dialog, HGLOBAL hFileData, int32_t enablePrev, int32_t enableNext);
