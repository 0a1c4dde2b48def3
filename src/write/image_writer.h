// Writing one of the host's images as a PNG file.
#pragma once

#include <cstdint>

#include "records/row_protocol.h"
#include "write/save_options.h"

// 1 written; -1 the host supplied no row; 0 any other failure.
int32_t WritePngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                     WriteRowCallback writeRowProc, const PngSettings& settings);
