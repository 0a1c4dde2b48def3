// Win32's way of returning a string in a caller's buffer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../win32.h"

namespace fiowin {

// Copies text with its terminator when it fits and returns its length; when it
// does not, leaves buffer alone and returns the size it needs, terminator
// included (the GetTempPathA and GetWindowsDirectoryA convention).
DWORD CopyWholeString(std::string_view text, LPSTR buffer, DWORD size);

// Copies as much of text as fits before a terminator and returns the count
// copied (the profile string convention); nothing when size is 0.
DWORD CopyTruncatedString(std::string_view text, LPSTR buffer, DWORD size);

// Copies names, each with its terminator, and a final terminator; returns the
// count copied without the final one. When they do not fit, the last name that
// fits in part is cut and two terminators end the buffer: the result is then
// size - 2 (the profile list convention).
DWORD CopyStringList(const std::vector<std::string>& names, LPSTR buffer, DWORD size);

}  // namespace fiowin
