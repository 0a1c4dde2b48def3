/*
 * Looks up Win32 names in a fixed table that maps each one to its 32-bit value. The table is built
 * on the first lookup and is constant afterwards, so lookups depend on nothing but the name given.
 * Names from all groups, from window styles to languages, share one flat namespace, and the caller
 * is not told which group a name came from.
 */
#include "win32_constants.h"

#include <map>

namespace fiorc {
namespace {

// The table is a local static, so it is built once, on the first call, and is ready even if that
// call comes from another file's static initialization. Each name may appear only once, since the
// map keeps a single value per key, but values may repeat: WS_GROUP and WS_MINIMIZEBOX are both
// 0x00020000, their meaning depending on the kind of window. Some entries combine others:
// WS_CAPTION is WS_BORDER | WS_DLGFRAME, 0x00800000 + 0x00400000 = 0x00C00000. The values are
// unsigned because WS_POPUP, 0x80000000, uses the top bit.
const std::map<std::string, uint32_t>& Constants() {
  static const std::map<std::string, uint32_t> table = {
      // Window styles.
      {"WS_OVERLAPPED", 0x00000000},
      {"WS_POPUP", 0x80000000},
      {"WS_CHILD", 0x40000000},
      {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000},
      {"WS_DISABLED", 0x08000000},
      {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000},
      {"WS_MAXIMIZE", 0x01000000},
      {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000},
      {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000},
      {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000},
      {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      // Extended window styles.
      {"WS_EX_DLGMODALFRAME", 0x00000001},
      {"WS_EX_NOPARENTNOTIFY", 0x00000004},
      {"WS_EX_TOPMOST", 0x00000008},
      {"WS_EX_ACCEPTFILES", 0x00000010},
      {"WS_EX_TRANSPARENT", 0x00000020},
      {"WS_EX_TOOLWINDOW", 0x00000080},
      {"WS_EX_WINDOWEDGE", 0x00000100},
      {"WS_EX_CLIENTEDGE", 0x00000200},
      {"WS_EX_CONTEXTHELP", 0x00000400},
      {"WS_EX_CONTROLPARENT", 0x00010000},
      {"WS_EX_STATICEDGE", 0x00020000},
      // Dialog styles.
      {"DS_ABSALIGN", 0x0001},
      {"DS_SYSMODAL", 0x0002},
      {"DS_3DLOOK", 0x0004},
      {"DS_FIXEDSYS", 0x0008},
      {"DS_NOFAILCREATE", 0x0010},
      {"DS_LOCALEDIT", 0x0020},
      {"DS_SETFONT", 0x0040},
      {"DS_SHELLFONT", 0x0048},
      {"DS_MODALFRAME", 0x0080},
      {"DS_NOIDLEMSG", 0x0100},
      {"DS_SETFOREGROUND", 0x0200},
      {"DS_CONTROL", 0x0400},
      {"DS_CENTER", 0x0800},
      {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000},
      // Button styles.
      {"BS_PUSHBUTTON", 0x0000},
      {"BS_DEFPUSHBUTTON", 0x0001},
      {"BS_CHECKBOX", 0x0002},
      {"BS_AUTOCHECKBOX", 0x0003},
      {"BS_RADIOBUTTON", 0x0004},
      {"BS_3STATE", 0x0005},
      {"BS_AUTO3STATE", 0x0006},
      {"BS_GROUPBOX", 0x0007},
      {"BS_USERBUTTON", 0x0008},
      {"BS_AUTORADIOBUTTON", 0x0009},
      {"BS_OWNERDRAW", 0x000B},
      {"BS_LEFTTEXT", 0x0020},
      {"BS_TEXT", 0x0000},
      {"BS_LEFT", 0x0100},
      {"BS_RIGHT", 0x0200},
      {"BS_CENTER", 0x0300},
      {"BS_TOP", 0x0400},
      {"BS_BOTTOM", 0x0800},
      {"BS_VCENTER", 0x0C00},
      {"BS_MULTILINE", 0x2000},
      {"BS_NOTIFY", 0x4000},
      {"BS_FLAT", 0x8000},
      // Edit styles.
      {"ES_LEFT", 0x0000},
      {"ES_CENTER", 0x0001},
      {"ES_RIGHT", 0x0002},
      {"ES_MULTILINE", 0x0004},
      {"ES_UPPERCASE", 0x0008},
      {"ES_LOWERCASE", 0x0010},
      {"ES_PASSWORD", 0x0020},
      {"ES_AUTOVSCROLL", 0x0040},
      {"ES_AUTOHSCROLL", 0x0080},
      {"ES_NOHIDESEL", 0x0100},
      {"ES_OEMCONVERT", 0x0400},
      {"ES_READONLY", 0x0800},
      {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      // Static styles.
      {"SS_LEFT", 0x0000},
      {"SS_CENTER", 0x0001},
      {"SS_RIGHT", 0x0002},
      {"SS_ICON", 0x0003},
      {"SS_BLACKRECT", 0x0004},
      {"SS_GRAYRECT", 0x0005},
      {"SS_WHITERECT", 0x0006},
      {"SS_BLACKFRAME", 0x0007},
      {"SS_GRAYFRAME", 0x0008},
      {"SS_WHITEFRAME", 0x0009},
      {"SS_SIMPLE", 0x000B},
      {"SS_LEFTNOWORDWRAP", 0x000C},
      {"SS_OWNERDRAW", 0x000D},
      {"SS_BITMAP", 0x000E},
      {"SS_ETCHEDHORZ", 0x0010},
      {"SS_ETCHEDVERT", 0x0011},
      {"SS_ETCHEDFRAME", 0x0012},
      {"SS_NOPREFIX", 0x0080},
      {"SS_NOTIFY", 0x0100},
      {"SS_CENTERIMAGE", 0x0200},
      {"SS_RIGHTJUST", 0x0400},
      {"SS_SUNKEN", 0x1000},
      {"SS_ENDELLIPSIS", 0x4000},
      {"SS_PATHELLIPSIS", 0x8000},
      {"SS_WORDELLIPSIS", 0xC000},
      // Dialog command ids.
      {"IDOK", 1},
      {"IDCANCEL", 2},
      {"IDABORT", 3},
      {"IDRETRY", 4},
      {"IDIGNORE", 5},
      {"IDYES", 6},
      {"IDNO", 7},
      {"IDCLOSE", 8},
      {"IDHELP", 9},
      // Languages.
      {"LANG_NEUTRAL", 0x00},
      {"LANG_ENGLISH", 0x09},
      {"SUBLANG_NEUTRAL", 0x00},
      {"SUBLANG_DEFAULT", 0x01},
      {"SUBLANG_ENGLISH_US", 0x01},
  };
  return table;
}

}  // namespace

// The match is exact and case-sensitive, so ws_child is not found although WS_CHILD is.
std::optional<uint32_t> FindWin32Constant(const std::string& name) {
  auto it = Constants().find(name);
  // An unknown name gives nullopt and not 0, because 0 is a real value here: WS_OVERLAPPED,
  // ES_LEFT and LANG_NEUTRAL all have it. Callers must test whether there is a result, not whether
  // it is nonzero.
  if (it == Constants().end()) return std::nullopt;
  return it->second;
}

}  // namespace fiorc
