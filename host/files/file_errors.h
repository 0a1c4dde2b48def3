// The words every message of the host uses for a system's file error.
#pragma once

#include <string>

#include "platform/win32.h"

// The system's reason for a file error, in lower case.
std::string DescribeFileError(DWORD error);
