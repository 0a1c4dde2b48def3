// The host's own look at a PNG file: what is wrong with one that the module
// refused, and whether its image data can hold the rows its header promises.
// The file is walked as PNG lays it out (the signature, each chunk's length,
// type and CRC, the image header's values, the image data inflated row by
// row and no further than a byte past the last row, to the stream's end),
// streamed, so that a file of any size costs a few buffers and never more
// inflation than the module's own read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32.h"

// Each look takes the file open (read from its start, its position left
// anywhere), or its path.

// The first fault in the file's order, in the words that follow "FILE: ", or
// nothing when the walk finds none (or cannot open the file).
std::optional<std::string> FindPngFileFault(HFILE file);
std::optional<std::string> FindPngFileFault(const std::string& path);

// Whether the image data chunks that the file holds can carry the rows its
// header promises: their first row inflates whole, and they are long enough
// for every row at the most that deflate compresses. Costs a row's inflation
// and a walk over the chunk headers. True when the file cannot be walked, so
// that the module's read says what is wrong.
bool ImageDataCanHoldRows(HFILE file);
bool ImageDataCanHoldRows(const std::string& path);
