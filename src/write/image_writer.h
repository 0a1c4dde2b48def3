// Writing one of the host's images as a PNG file.
#pragma once

#include <cstdint>

#include "records/row_protocol.h"
#include "write/save_options.h"

// 1 written; -1 the host supplied no row; 0 any other failure. The last error
// is the system's reason when the file could not be written,
// ERROR_NOT_ENOUGH_MEMORY when the write could not have its memory on the
// host's thread alone, else NO_ERROR.
int32_t WritePngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                     WriteRowCallback writeRowProc, const PngSettings& settings);
