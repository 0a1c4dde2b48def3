// Ids of the window layer's test dialogs.
#pragma once

// Numbers the test dialogs and their controls; RunDialog casts a dialog id to WORD and
// RecordingDialogProc takes LOWORD of a command, so ids must fit 16 bits.
#define IDD_CONTROLS 100
#define IDD_NO_DEFAULT 101
#define IDD_AT_OWNER 102
#define IDD_HUGE 103
#define IDD_UNKNOWN_CLASS 104
#define IDD_THREE_DEFAULTS 105
#define IDD_MISSING 199

#define IDC_NAME 1001
#define IDC_READ_ONLY 1002
#define IDC_CHECK 1003
#define IDC_SLOW 1004
#define IDC_FAST 1005
#define IDC_OTHER 1006
#define IDC_AMPERSAND 1007
#define IDC_SWATCH 1008
#define IDC_APPLY 1100
#define IDC_NOTE 1101
#define IDC_PREVIOUS 1102
#define IDC_FOLLOWING 1103
