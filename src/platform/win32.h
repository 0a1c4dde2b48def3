// The Win32 API subset the module, the host and the tests are written against.
// On Windows this is <windows.h>; elsewhere it declares the subset that
// src/platform/posix/ implements in libfiowin, with Win32 names, argument orders
// and results, so that every caller compiles unchanged for both targets.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// The integer types have Windows' widths, not those of the C names: LONG and DWORD stay 32 bits
// even where long has 64. Structure layouts and wrap-around arithmetic depend on it.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int INT;
typedef size_t SIZE_T;
// The _PTR types are as wide as a pointer. A pointer or handle stored in a DWORD or LONG instead
// loses its upper half on a 64-bit target.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* LPCCH;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef DWORD COLORREF;
// LPARAM and LRESULT are signed and WPARAM is unsigned, so a stored -1 reads back as -1 from an
// LPARAM but as the largest value from a WPARAM.
typedef INT_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LRESULT;

// Handles are opaque pointers whose values fit in 32 bits, as on Windows.
typedef void* HANDLE;
typedef HANDLE HGLOBAL;
// Each of these handles points to its own undefined structure, so the compiler rejects an HWND
// where an HDC is expected. HANDLE, HGLOBAL and HGDIOBJ are void*, so they accept any object
// pointer unchecked.
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HPALETTE__* HPALETTE;
typedef struct HDC__* HDC;
typedef struct HWND__* HWND;
typedef void* HGDIOBJ;
// A plain int, not a HANDLE: the two file families have separate error values, HFILE_ERROR and
// INVALID_HANDLE_VALUE, and their calls cannot be mixed.
typedef int HFILE;
// A placeholder signature: cast the pointer to the function's real type before calling it.
typedef INT_PTR (*FARPROC)();
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;
typedef struct HMONITOR__* HMONITOR;
typedef unsigned short USHORT;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;

#define WINAPI
#define CALLBACK
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// The result is unsigned, so a negative coordinate packed into a word must be cast to a signed
// 16-bit type. LOWORD(0x12345678) is 0x5678.
inline WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
// The mask drops bits 32 and up of a 64-bit value; HIWORD(0x12345678) is 0x1234.
inline WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline BYTE LOBYTE(DWORD_PTR value) { return static_cast<BYTE>(value & 0xFF); }
inline BYTE HIBYTE(DWORD_PTR value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
// Both words are widened to DWORD first: a WORD promotes to int, and shifting 0x8000 left by 16
// there would reach the sign bit. MAKEWPARAM(1, 0x8000) is 0x80000001.
inline WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// The DWORD is zero-extended on a 64-bit target, so a high word of 0x8000 or more still gives a
// positive LPARAM there.
inline LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Unlike MAKELPARAM the result has 32 bits, so a high word of 0x8000 or more makes it negative.
// MAKELONG(8, 16) is 0x00100008.
inline LONG MAKELONG(WORD low, WORD high) {
  return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// A resource named by number: its id in the low word of the name pointer.
inline LPSTR MAKEINTRESOURCEA(WORD id) {
  // The result is a number in pointer form and must not be dereferenced; code that takes a
  // resource name tests IS_INTRESOURCE before reading it as a string.
  return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id));
}
// True when nothing is set above the low 16 bits: id 100 becomes the pointer 0x64, and 0x64 >> 16
// is 0. NULL passes too, as id 0.
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// Movable global memory.
#define GMEM_FIXED 0x0000
// A movable block's handle is not its address: GlobalLock gives the address, which holds until the
// matching GlobalUnlock.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
// This mask and the two values below it are for reading the result of GlobalFlags, not for passing
// to GlobalAlloc.
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The flags come last here but first in GlobalAlloc; both are integers, so swapped arguments
// compile. Keep the old handle until the result is known, since under Win32 rules a NULL result
// leaves the old block allocated.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
// FALSE is also the normal result when the last lock is released; GetLastError then tells NO_ERROR
// from a real failure.
BOOL GlobalUnlock(HGLOBAL mem);
// Success is NULL; a failure returns the handle that was passed in.
HGLOBAL GlobalFree(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);

// The ordinary heap.
#define HEAP_ZERO_MEMORY 0x00000008
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);

// Error codes.
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_NOT_LOCKED 158
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_INVALID 1006
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_INDEX 1413
#define ERROR_CONTROL_ID_NOT_FOUND 1421
// Read it directly after the failing call, because a later call may replace the code.
DWORD GetLastError(void);
void SetLastError(DWORD code);

// Files by HFILE (the host's image files).
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attributes);
// The result is unsigned, so a failure shows as (UINT)HFILE_ERROR, 0xFFFFFFFF, and a test for a
// value below zero never succeeds.
UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
UINT _lwrite(HFILE file, LPCCH buffer, UINT bytes);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// Files by HANDLE (the row store's temporary file).
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
// CREATE_NEW fails when the name exists, which makes creation exclusive; CREATE_ALWAYS empties an
// existing file instead.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// With a high half in use this can also be the low half of a valid position, such as 0x1FFFFFFFF.
// Clear the last error before the call and check it afterwards.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
// Compare with this before testing attribute bits: it has all bits set, so a failed query would
// otherwise look like a directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Reading at the end of a file succeeds with *bytesRead 0, so a loop must test the count as well
// as the result.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, void* overlapped);
// distanceHigh carries the upper 32 bits of the distance in and of the new position out. When it
// is NULL, distance alone is a signed 32-bit offset.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);

// Threads, their synchronization objects and the waits on them. Objects are
// unnamed; CloseHandle closes them as it closes files.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
// The same number as WAIT_FAILED, but this one is a timeout passed in and the other a result
// handed back.
#define INFINITE 0xFFFFFFFFu
// A wait for one of several objects returns WAIT_OBJECT_0 plus the index of the object that ended
// it.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
// A thread that itself returns 259 looks as if it were still running, so wait on its handle to
// learn whether it has ended.
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define ERROR_TOO_MANY_POSTS 298
HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// With manualReset FALSE a satisfied wait resets the event and so releases one thread; with TRUE
// it stays set until ResetEvent.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateSemaphoreA(void* security, LONG initialCount, LONG maximumCount, LPCSTR name);
// A release that would pass the maximum fails as a whole and leaves the count unchanged.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
void Sleep(DWORD milliseconds);

// A critical section is a recursive mutex of the thread library.
typedef struct _RTL_CRITICAL_SECTION {
  // The mutex is stored in place, so an initialized section must not be copied or moved, and
  // DeleteCriticalSection must run before its memory goes away. A thread leaves as many times as
  // it entered.
  pthread_mutex_t mutex;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// The machine.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;
void GetSystemInfo(LPSYSTEM_INFO info);

// Temporary names: GetTempFileNameA with unique 0 creates the file exclusively.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// Under Win32 rules name must hold MAX_PATH characters, and 0 reports failure.
UINT GetTempFileNameA(LPCSTR directory, LPCSTR prefix, UINT unique, LPSTR name);

// Profiles: private INI files and WIN.INI in the Windows directory.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// size counts the terminator but the result does not, so a result of size - 1 can mean that the
// value was cut off.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file);
// A NULL value deletes the key, and a NULL key deletes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// Modules, resources and the module's own file name.
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
HMODULE LoadLibraryA(LPCSTR path);
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// Lower case in place by the system's single-byte character set.
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// Module entry: the shared object's load and unload call DllMain with these reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_DETACH 3

// GDI: the display information context and logical palettes.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
// The top byte is set, which no RGB() result has, so this cannot be mistaken for a colour.
#define CLR_INVALID 0xFFFFFFFFu
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;
// palPalEntry is the start of palNumEntries entries, so the caller allocates beyond
// sizeof(LOGPALETTE). For 256 entries that is 8 + 255 * 4 = 1028 bytes.
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);
int GetDeviceCaps(HDC dc, int index);
BOOL DeleteDC(HDC dc);
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// Takes palettes and brushes alike, since both convert to HGDIOBJ; a DC from CreateICA goes to
// DeleteDC instead.
BOOL DeleteObject(HGDIOBJ object);

// Time and debug output.
typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME;
void GetLocalTime(SYSTEMTIME* time);
void OutputDebugStringA(LPCSTR text);

}  // extern "C"

// ---- Windows, dialogs and controls ----------------------------------------------

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;
// right and bottom lie just outside the rectangle, so the width is right - left without adding 1.
// The four LONGs are laid out like two POINTs, which lets MapWindowPoints convert a rectangle.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Not interchangeable with WNDPROC despite equal parameters: a dialog procedure returns whether it
// handled the message, and usually passes the message's own result through DWLP_MSGRESULT.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// Numbers from here on belong to the window's class, so DM_GETDEFID means what it says only when
// sent to a dialog.
#define WM_USER 0x0400

#define SC_CLOSE 0xF060

// Dialog messages and results.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// The high word of DM_GETDEFID's result when there is a default button, with the id in the low
// word: 0x534B0001 for IDOK.
#define DC_HASDEFID 0x534B
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Virtual keys the dialog manager acts on.
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// This is the top bit of the 32-bit style, so a popup's style read through GetWindowLongA is a
// negative LONG; convert it to DWORD before widening it.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_BORDER and WS_DLGFRAME together, so a caption test must compare (style & WS_CAPTION) with
// WS_CAPTION; a nonzero result may be a border alone.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L

// Dialog styles.
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_CENTER 0x0800L

// Button styles, states, notifications and messages.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
// The types under this mask are numbers, not flags. BS_AUTOCHECKBOX (3) contains the bit of
// BS_DEFPUSHBUTTON (1), so mask the style and compare for equality.
#define BS_TYPEMASK 0x000FL
#define BS_LEFTTEXT 0x0020L
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// A flag that BM_GETSTATE combines with the check state, while the three values above exclude one
// another.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// WM_COMMAND carries the notification in the high word of wParam and the control's id in the low
// word, so a click on IDOK arrives as wParam 1.
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

// Edit styles, notifications and messages.
#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LIMITTEXT 0x00C5
// The same number under a second name; a switch with a case for both does not compile.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// Static styles.
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_TYPEMASK 0x001FL
#define SS_NOPREFIX 0x0080L

// Owner drawing.
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  // A combination of ODS_ flags, whereas CtlType holds one ODT_ value.
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// Window longs.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// The DWLP_ offsets are not negative, unlike the GWL ones, and count bytes in a dialog's own data.
// With 8-byte pointers the three are 0, 8 and 16, with 4-byte ones 0, 4 and 8, so use the names.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))

// ShowWindow, GetWindow and SetWindowPos.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// These NO flags switch parts of SetWindowPos off: without SWP_NOSIZE and SWP_NOMOVE, the size and
// position arguments are applied even when they are 0.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// The screen, its work area and its monitor.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SPI_GETWORKAREA 0x0030
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
typedef struct tagMONITORINFO {
  // The caller sets this before GetMonitorInfoA, which fails with ERROR_INVALID_PARAMETER when it
  // is below sizeof(MONITORINFO), 40 bytes.
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// Text output used for opaque fills (ExtTextOutA with ETO_OPAQUE and no text).
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// The colour chooser.
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  // Goes both ways: the starting colour when CC_RGBINIT is set, and the chosen one after
  // ChooseColorA succeeds.
  COLORREF rgbResult;
  // Points to the caller's array of 16 colours, which the dialog may change.
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA;
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002

// Help.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002

extern "C" {

// Modal dialogs and the dialog manager.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam);
// Under Win32 rules this marks the dialog as ended and returns to the caller; DialogBoxParamA
// comes back with result once the dialog procedure has returned.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Converts dialog units in place: horizontal values are multiplied by the base unit and divided by
// 4, vertical ones divided by 8. With base units 6 and 13, 40 across becomes 60 pixels and 16 down
// becomes 26.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits(void);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Windows: creation, messages, procedures and subclassing.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A subclass procedure hands the messages it does not handle to the procedure that
// SetWindowLongPtrA(GWLP_WNDPROC) returned when it was installed.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Returns the previous value, which may itself be 0; clear the last error first to tell that from
// a failure.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);

// Texts.
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);

// States, relations and focus.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT relation);
HWND GetDesktopWindow(void);
HWND SetFocus(HWND window);
HWND GetFocus(void);
HWND GetActiveWindow(void);

// Rectangles and placement.
BOOL GetWindowRect(HWND window, LPRECT rect);
// Left and top are 0 here, as the rectangle is in the window's own client coordinates;
// GetWindowRect uses the screen's.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
// A NULL window stands for the screen, and count is in points, so a RECT is passed with 2.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL IsRectEmpty(LPCRECT rect);
// The right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 10).
BOOL PtInRect(LPCRECT rect, POINT point);

// Painting: the window's surface.
BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);

// The screen, its work area and its monitor.
int GetSystemMetrics(int index);
// SPI_GETWORKAREA is the one action implemented; it writes a RECT through pvParam, and any other
// action or a NULL pvParam fails with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);

// GDI: system colours, brushes and fills on a window's surface.
DWORD GetSysColor(int index);
// The system keeps ownership of this brush, while one from CreateSolidBrush is the caller's to
// release with DeleteObject.
HBRUSH GetSysColorBrush(int index);
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Returns the previous colour, so a caller can restore it after an ETO_OPAQUE fill, which paints
// with the background colour.
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// The system's version: major in the low byte, minor in the next.
DWORD GetVersion(void);

// The colour chooser.
BOOL ChooseColorA(LPCHOOSECOLORA chooser);
// ChooseColorA returns FALSE for a cancelled dialog as well as for an error; 0 here means that the
// user cancelled.
DWORD CommDlgExtendedError(void);

// Help.
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

}  // extern "C"

// Red goes into the lowest byte, the reverse of the usual hexadecimal notation: RGB(255, 128, 0)
// is 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
// The casts to BYTE in these three discard the higher bytes, so no mask is needed:
// GetGValue(0x000080FF) shifts to 0x80.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

#endif  // _WIN32
