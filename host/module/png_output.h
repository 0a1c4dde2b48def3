// A PNG file written by the module's tfDLLFileWrite from rows the host holds.
#pragma once

#include <string>

#include "host/images/host_rows.h"
#include "host/module/module_loader.h"

// Creates path ("-": standard output) and has the module write the image
// described by record into it. When the module refuses, the output keeps what
// it had and no partial file is left; throws with status 1, or 2 when the
// output would not take the bytes (a full disk, a file-size limit).
void WritePng(const CFioModule& module, const std::string& path, HGLOBAL record,
              const HostRows& rows);
