// Row-by-row reading of a PNG file into the host's callback.
#pragma once

#include <cstdint>

#include "records/row_protocol.h"

// 1 when every row of every pass was delivered; the host's result when it
// stopped the transfer; after a failure the last callback's result, or 0.
int32_t ReadPngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                    ReadRowCallback readRowProc);
