// Scripted input, screenshots and read-back for libfiowin's headless window
// layer (POSIX only; not part of Win32).
//
// Nobody sits in front of a modal dialog on POSIX, so what a user would do is
// queued beforehand. Every modal loop (DialogBoxParamA, ChooseColorA) takes the
// actions from the front of one process-wide queue, one at a time, and applies
// each to the topmost modal window, as that user would:
//
//   FioScriptSetText   selects all of a control's text and types the new one, so
//                      an edit keeps only what its input limit lets in and a
//                      read-only or disabled edit keeps its text (EN_CHANGE goes
//                      to the dialog when the text changed)
//   FioScriptClick     clicks a control: a push or owner-drawn button sends
//                      BN_CLICKED, an automatic check box toggles, an automatic
//                      radio button checks itself and unchecks its group; the
//                      control takes the focus; a disabled or hidden one ignores it
//   FioScriptPressKey  Enter presses the focused push button, else the default
//                      one (IDOK when there is none); Escape sends IDCANCEL
//   FioScriptClose     the close box: WM_CLOSE, which the dialog manager turns
//                      into IDCANCEL unless the dialog procedure handles it
//   FioScriptChooseColor / FioScriptCancelColor
//                      confirm the colour chooser with a colour, or cancel it; a
//                      colour outside the basic ones is added to the custom colours
//   FioScriptScreenshot
//                      draws the topmost modal window (with the modal windows it
//                      sits on) as a person sees it, into a PNG file
//   FioScriptCall      runs a function while the dialog is open, with the topmost
//                      modal window, e.g. to read control texts and states
//
// A modal loop whose queue runs out while its window is still open closes it as
// the close box would (and ends it with IDCANCEL if even that does not end it),
// so nothing ever waits for input that cannot come. An action that does not fit
// the window at the front (a colour for a dialog, a click on a missing control)
// is dropped with one line on standard error and counted in FioScriptFailures.
//
// Environment (read when asked for):
//   FIO_SCREEN          "WIDTHxHEIGHT" of the screen in pixels, default "1024x768"
//   FIO_WORK_AREA       "LEFT,TOP,RIGHT,BOTTOM" of the work area, default the
//                       screen without a 30-pixel task bar along its bottom
//   FIO_WINDOWS_VERSION "MAJOR.MINOR" that GetVersion reports, default "6.2"
//   FIO_FONT            the TrueType file that stands for the dialogs' font, default
//                       Liberation Sans, else DejaVu Sans, from /usr/share/fonts
#pragma once

#ifndef _WIN32

#include "win32.h"

extern "C" {

enum FioScriptKey {
  FIO_KEY_ENTER = 1,
  FIO_KEY_ESCAPE = 2,
};

typedef void (*FioScriptCallback)(HWND window, void* context);

// Queue one user action (see above). The text and path are copied.
void FioScriptSetText(int controlId, const char* text);
void FioScriptClick(int controlId);
void FioScriptPressKey(int key);
void FioScriptClose(void);
void FioScriptChooseColor(COLORREF color);
void FioScriptCancelColor(void);
void FioScriptScreenshot(const char* path);
void FioScriptCall(FioScriptCallback callback, void* context);

// Drops every queued action and resets the failure count.
void FioScriptClear(void);
// Actions still queued.
int FioScriptPending(void);
// Actions dropped or failed (a screenshot not written) since FioScriptClear.
int FioScriptFailures(void);

// Takes a screenshot's PNG bytes in order; FALSE refuses them and ends the picture.
typedef BOOL (*FioScreenshotSink)(void* context, const void* bytes, size_t size);

// Draws window (a dialog, with the modal windows under it) as a PNG into sink
// now. FALSE when it cannot: problem (problemSize bytes, may be null) then says
// why, and is empty when it was the sink that refused.
BOOL FioDrawScreenshot(HWND window, FioScreenshotSink sink, void* context, char* problem,
                       int problemSize);

// Draws window into a PNG file now; FALSE with one line on standard error
// naming the file when it cannot, and no file left.
BOOL FioSaveScreenshot(HWND window, const char* path);

// One pixel of a window's surface, in its client coordinates; CLR_INVALID
// outside it or for a bad window. Owner-drawn controls paint there.
COLORREF FioGetWindowPixel(HWND window, int x, int y);

// WinHelpA's requests, in order, since the last FioClearHelpRequests.
typedef struct FioHelpRequest {
  HWND window;
  char file[MAX_PATH];  // as asked for, e.g. "FIO.HLP>d"
  char path[MAX_PATH];  // the help file looked for: the name before '>', made absolute
  UINT command;
  ULONG_PTR data;
  BOOL fileFound;
} FioHelpRequest;
int FioHelpRequestCount(void);
BOOL FioGetHelpRequest(int index, FioHelpRequest* request);
void FioClearHelpRequests(void);

}  // extern "C"

#endif  // _WIN32
