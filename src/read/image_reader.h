// Row-by-row reading of a PNG file into the host's callback.
#pragma once

#include <cstdint>

#include "image_data/image_data_reader.h"
#include "records/row_protocol.h"

// 1 when every row of every pass was delivered; the host's result when it
// stopped the transfer; after a failure the last callback's result, or 0.
// Afterwards the last error says why the read ended early where the system
// knows (ERROR_DISK_FULL: the row store's file could not grow;
// ERROR_NOT_ENOUGH_MEMORY: the rows cannot be held at once), else NO_ERROR.
// The module's Threads setting decides whether a worker may inflate ahead.
int32_t ReadPngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                    ReadRowCallback readRowProc);
// The same with options of the caller's own.
int32_t ReadPngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                    ReadRowCallback readRowProc, const ImageDataReadOptions& options);
