// Why the module stopped a read short, when the system's last error says so:
// the module's temporary file could not be made or could not grow.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"

// The cause, in the words that follow "FILE: ", of a read that stopped with
// lastError; nothing for an error that names no cause the host can tell.
std::optional<std::string> DescribeStoppedRead(DWORD lastError);
